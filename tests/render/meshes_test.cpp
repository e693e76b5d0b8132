// The cube and ball meshes through the recording GL: face colours, normals and winding, the
// twelve edges, the halo and sphere strips, and the GL state around each.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "render/meshes.h"
#include "sim/state.h"
#include "tests/render/dvec3.h"
#include "tests/support/gl_expect.h"
#include "tests/support/gl_recorder.h"

namespace {

// Distance between two recorded points.
double distance(const Values& a, const Values& b) {
  // Needs at least three values in each argument, because toDVec3 reads the first three without
  // checking the size.
  return length(subtract(toDVec3(a), toDVec3(b)));
}

// ---- Cube faces ---------------------------------------------------------------------------

TEST(CubeFaces, OneLitQuadBatchWithColourAndNormalBeforeEachFace) {
  const std::vector<GlCall> calls = recordCalls([] { drawCubeFaces(); });
  // One glBegin, one glEnd and six calls for each face (colour, normal, four corners) make 38.
  // Checking the size first keeps the indexing below in range.
  ASSERT_EQ(calls.size(), 2u + 6u * 6u);
  expectCall(calls.front(), "glBegin", {GL_QUADS}, "first call");
  expectCall(calls.back(), "glEnd", {}, "last call");
  for (size_t face = 0; face < 6; ++face) {
    // The 1 skips glBegin, so face index 2 starts at call 13: colour at 13, normal at 14, corners
    // at 15 to 18.
    const size_t first = 1 + face * 6;
    const std::string label = "face " + std::to_string(face + 1);
    EXPECT_EQ(calls[first].name, "glColor3f") << label;
    EXPECT_EQ(calls[first + 1].name, "glNormal3f") << label;
    for (size_t c = 0; c < 4; ++c) EXPECT_EQ(calls[first + 2 + c].name, "glVertex3f") << label;
  }
}

TEST(CubeFaces, ColoursAndOutwardNormalsInTableOrder) {
  struct Case {
    Values normal;
    Values color;
  };
  // Row order is part of the check: +z, -z, -x, +x, +y, -y. The colours are float literals because
  // a float widened to double is not the same number as the double literal 0.05.
  const Case cases[] = {
      {{0, 0, 1}, {1.0f, 0.05f, 0.05f}},  {{0, 0, -1}, {0.0f, 0.9f, 0.15f}},
      {{-1, 0, 0}, {0.05f, 0.25f, 1.0f}}, {{1, 0, 0}, {1.0f, 1.0f, 0.05f}},
      {{0, 1, 0}, {0.0f, 0.9f, 1.0f}},    {{0, -1, 0}, {1.0f, 0.0f, 1.0f}},
  };
  const std::vector<GlCall> calls = recordCalls([] { drawCubeFaces(); });
  ASSERT_EQ(calls.size(), 38u);
  for (size_t face = 0; face < 6; ++face) {
    const std::string label = "face " + std::to_string(face + 1);
    const size_t first = 1 + face * 6;
    expectCall(calls[first], "glColor3f", cases[face].color, label + " colour");
    expectCall(calls[first + 1], "glNormal3f", cases[face].normal, label + " normal");
    // Every corner lies on the face the normal points out of.
    const DVec3 normal = toDVec3(cases[face].normal);
    // Exact comparison works because each normal is a signed unit axis, so the dot product just
    // picks out one coordinate: for normal (-1, 0, 0) a corner with x = -1 gives 1.
    for (size_t c = 0; c < 4; ++c) {
      EXPECT_EQ(dot(toDVec3(calls[first + 2 + c].args), normal), 1.0) << label << " corner " << c;
    }
  }
}

TEST(CubeFaces, EveryFaceWindsCounterClockwiseSeenFromOutside) {
  // The returned calls are not needed here; glBatches reads the same recording grouped by glBegin
  // and glEnd, so it has to follow this line.
  recordCalls([] { drawCubeFaces(); });
  const GlBatch quads = glBatches().at(0);
  ASSERT_EQ(quads.vertices.size(), 24u);
  // A face sends one normal for its four corners, so normals are indexed by face and vertices by
  // face * 4 + c.
  ASSERT_EQ(quads.normals.size(), 6u);
  std::set<std::vector<double>> corners;
  for (size_t face = 0; face < 6; ++face) {
    const DVec3 normal = toDVec3(quads.normals[face]);
    DVec3 corner[4];
    for (size_t c = 0; c < 4; ++c) {
      corner[c] = toDVec3(quads.vertices[face * 4 + c]);
      corners.insert(quads.vertices[face * 4 + c]);
    }
    // Each turn of the outline, corner c -> c+1 -> c+2, bends to the left of a viewer on the
    // normal's side: the cross product of the two edges points along the normal.
    for (size_t c = 0; c < 4; ++c) {
      // The indices wrap, so c = 3 tests the turn at corner 0. For corners (-1,-1,1), (1,-1,1),
      // (1,1,1) the edges are (2,0,0) and (0,2,0), and their cross product (0,0,4) points along
      // +z.
      const DVec3 in = subtract(corner[(c + 1) % 4], corner[c]);
      const DVec3 out = subtract(corner[(c + 2) % 4], corner[(c + 1) % 4]);
      const DVec3 turn = cross(in, out);
      EXPECT_GT(dot(turn, normal), 0.0)
          << "face " << face + 1 << " turns clockwise at corner " << (c + 1) % 4;
      // Two edges of length 2 at a right angle give a cross product of length 2 * 2 = 4.
      EXPECT_NEAR(length(turn), 4.0, 1e-12) << "face " << face + 1 << " is not a square";
    }
  }
  // The set merges equal points by exact comparison, so 24 vertices shrink to 8 only if
  // neighbouring faces send identical coordinates for a shared corner.
  EXPECT_EQ(corners.size(), 8u) << "the six faces share the cube's eight corners";
}

// ---- Cube edges ---------------------------------------------------------------------------

TEST(CubeEdges, TwelveUnlitWhiteEdgesInOrder) {
  // Corner signs, times the half-size: the square at +z, the square at -z, the edges along z.
  const int kSigns[12][2][3] = {
      {{-1, -1, 1}, {1, -1, 1}}, {{1, -1, 1}, {1, 1, 1}},     {{1, 1, 1}, {-1, 1, 1}},
      {{-1, 1, 1}, {-1, -1, 1}}, {{-1, -1, -1}, {1, -1, -1}}, {{1, -1, -1}, {1, 1, -1}},
      {{1, 1, -1}, {-1, 1, -1}}, {{-1, 1, -1}, {-1, -1, -1}}, {{-1, -1, 1}, {-1, -1, -1}},
      {{1, -1, 1}, {1, -1, -1}}, {{1, 1, 1}, {1, 1, -1}},     {{-1, 1, 1}, {-1, 1, -1}},
  };
  // 1.01 is the half-size the frame uses; the second size shows that the corners follow the
  // argument.
  for (float half : {1.01f, 0.5f}) {
    const std::string label = "half " + std::to_string(half);
    const std::vector<GlCall> calls = recordCalls([&] { drawCubeEdges(half); });
    // Four set-up calls, two vertices for each of twelve edges, then glEnd and glEnable: 30 calls,
    // with the vertices at indices 4 to 27.
    ASSERT_EQ(calls.size(), 4u + 24u + 2u) << label;
    expectCall(calls[0], "glDisable", {GL_LIGHTING}, label);
    expectCall(calls[1], "glLineWidth", {2.0f}, label);
    expectCall(calls[2], "glColor3f", {1.0f, 1.0f, 1.0f}, label);
    expectCall(calls[3], "glBegin", {GL_LINES}, label);
    std::set<std::vector<double>> edges;
    for (size_t e = 0; e < 12; ++e) {
      Values ends[2];
      for (size_t end = 0; end < 2; ++end) {
        const int* s = kSigns[e][end];
        // The product is taken in float and then widened to double, which matches a coordinate
        // that was passed to GL as a float.
        ends[end] = {s[0] * half, s[1] * half, s[2] * half};
        expectCall(calls[4 + 2 * e + end], "glVertex3f", ends[end],
                   label + ", edge " + std::to_string(e + 1));
      }
      // A real edge joins two corners that differ along one axis only.
      int differing = 0;
      // Each comparison adds 0 or 1. From (-1,-1,1) to (1,-1,1) only x differs, giving 1; a
      // diagonal across a face would give 2.
      for (size_t axis = 0; axis < 3; ++axis) differing += ends[0][axis] != ends[1][axis];
      EXPECT_EQ(differing, 1) << label << ", edge " << e + 1;
      // The smaller end goes first, so an edge gets the same six-number key whichever way it is
      // drawn, and a repeat in the opposite direction still shows up as a duplicate.
      Values key = ends[0] < ends[1] ? ends[0] : ends[1];
      const Values& other = ends[0] < ends[1] ? ends[1] : ends[0];
      key.insert(key.end(), other.begin(), other.end());
      edges.insert(key);
    }
    EXPECT_EQ(edges.size(), 12u) << label << ": some edge is drawn twice";
    expectCall(calls[28], "glEnd", {}, label);
    expectCall(calls[29], "glEnable", {GL_LIGHTING}, label);
  }
}

// ---- Balls --------------------------------------------------------------------------------

constexpr size_t kHaloStrips = 10;
// Two vertices for each of 19 columns: 18 around the ball plus the first one repeated to close the
// strip.
constexpr size_t kHaloStripVertices = 2 * 19;
constexpr size_t kSphereStrips = 12;
// Built like the halo's strips, with 20 columns plus the closing one.
constexpr size_t kSphereStripVertices = 2 * 21;

// Only the glow varies between tests. The three position values all differ, so swapped axes would
// show in the translation.
Ball makeBall(float glow) {
  Ball ball;
  ball.position = {0.5f, -1.25f, 2.0f};
  ball.radius = 0.17f;
  ball.color = {0.2f, 1.0f, 0.2f};
  ball.glow = glow;
  return ball;
}

// Index of the first call named `name` at or after `from`, or calls.size().
size_t findCall(const std::vector<GlCall>& calls, const std::string& name, size_t from = 0) {
  while (from < calls.size() && calls[from].name != name) ++from;
  return from;
}

// The range first to first + count must lie inside batches; callers assert the batch count
// beforehand.
size_t countVertices(const std::vector<GlBatch>& batches, size_t first, size_t count) {
  size_t total = 0;
  for (size_t b = first; b < first + count; ++b) total += batches[b].vertices.size();
  return total;
}

TEST(Ball, GlowingBallSendsHaloThenSphereInsideItsTranslation) {
  const Ball ball = makeBall(0.1f);
  const std::vector<GlCall> calls = recordCalls([&] { drawBall(ball); });
  ASSERT_GE(calls.size(), 3u);
  expectCall(calls[0], "glPushMatrix", {}, "first call");
  expectCall(calls[1], "glTranslatef", {0.5f, -1.25f, 2.0f}, "second call");
  expectCall(calls.back(), "glPopMatrix", {}, "last call");

  // Halo set-up, then its first strip.
  const float alpha = 0.4f;
  // Order matters here: the halo lies outside the sphere and is drawn first, so with depth writes
  // on it could hide the sphere that follows. GL_SRC_ALPHA with GL_ONE adds the halo's light to
  // what is already in the picture.
  expectCall(calls[2], "glDisable", {GL_LIGHTING}, "halo set-up");
  expectCall(calls[3], "glEnable", {GL_BLEND}, "halo set-up");
  expectCall(calls[4], "glBlendFunc", {GL_SRC_ALPHA, GL_ONE}, "halo set-up");
  expectCall(calls[5], "glDepthMask", {GL_FALSE}, "halo set-up");
  ASSERT_EQ(calls[6].name, "glColor4f");
  EXPECT_NEAR(calls[6].args[3], alpha, 1e-6);
  // The recorded alpha is passed back as its own expectation, since the line above already checked
  // it with a tolerance; this call compares the name and the other three components.
  expectCall(calls[6], "glColor4f", {0.1f, 0.55f, 1.0f, calls[6].args[3]}, "halo colour");
  expectCall(calls[7], "glBegin", {GL_QUAD_STRIP}, "first halo strip");

  // After the halo's last strip the state comes back before the sphere's colour.
  size_t end = 7;
  // Starts at the first glBegin and moves on one glEnd per strip, ending at the tenth. If one is
  // missing, the index reaches calls.size() or beyond and the next assertion stops the test.
  for (size_t strip = 0; strip < kHaloStrips; ++strip) end = findCall(calls, "glEnd", end + 1);
  ASSERT_LT(end + 5, calls.size());
  expectCall(calls[end + 1], "glDepthMask", {GL_TRUE}, "after the halo");
  expectCall(calls[end + 2], "glDisable", {GL_BLEND}, "after the halo");
  expectCall(calls[end + 3], "glEnable", {GL_LIGHTING}, "after the halo");
  expectCall(calls[end + 4], "glColor3f", {0.2f, 1.0f, 0.2f}, "sphere colour");
  expectCall(calls[end + 5], "glBegin", {GL_QUAD_STRIP}, "first sphere strip");

  const std::vector<GlBatch> batches = glBatches();
  ASSERT_EQ(batches.size(), kHaloStrips + kSphereStrips);
  // Batches come in drawing order, so indices 0 to 9 are halo strips and 10 to 21 sphere strips.
  for (size_t b = 0; b < batches.size(); ++b) {
    const bool halo = b < kHaloStrips;
    EXPECT_EQ(batches[b].mode, static_cast<unsigned>(GL_QUAD_STRIP)) << "strip " << b;
    EXPECT_EQ(batches[b].vertices.size(), halo ? kHaloStripVertices : kSphereStripVertices)
        << "strip " << b;
    // The halo is drawn unlit and sends no normals; the sphere sends one for each vertex.
    EXPECT_EQ(batches[b].normals.size(), halo ? 0u : kSphereStripVertices) << "strip " << b;
    EXPECT_TRUE(batches[b].colors.empty()) << "colour set inside strip " << b;
  }
  // 10 strips of 38 vertices give 380, and 12 strips of 42 give 504.
  EXPECT_EQ(countVertices(batches, 0, kHaloStrips), 380u);
  EXPECT_EQ(countVertices(batches, kHaloStrips, kSphereStrips), 504u);

  // A final depth of 0 alone would also accept a pop followed by a push, so the lowest depth is
  // checked as well.
  const TrackedGlState after = trackCalls(calls);
  EXPECT_TRUE(after.lighting && !after.blend && after.depthMask && after.matrixDepth == 0 &&
              after.lowestMatrixDepth == 0);
}

TEST(Ball, ShellsHaveTheirRadiiAndSphereNormalsAreUnit) {
  const Ball ball = makeBall(0.1f);
  recordCalls([&] { drawBall(ball); });
  const std::vector<GlBatch> batches = glBatches();
  ASSERT_EQ(batches.size(), kHaloStrips + kSphereStrips);
  // Recorded vertices are relative to the ball's centre, because its position is applied by
  // glTranslatef and not added to them.
  const Values origin = {0.0, 0.0, 0.0};
  for (size_t b = 0; b < batches.size(); ++b) {
    const bool halo = b < kHaloStrips;
    const double radius = halo ? 0.195 : 0.17;
    for (size_t v = 0; v < batches[b].vertices.size(); ++v) {
      const Values& vertex = batches[b].vertices[v];
      ASSERT_NEAR(distance(vertex, origin), radius, 1e-6) << "strip " << b << " vertex " << v;
      // Halo batches have an empty normal list, so going on would index past its end.
      if (halo) continue;
      // The vertex is its own unit normal times the radius: normals point straight out.
      const Values& normal = batches[b].normals[v];
      ASSERT_NEAR(distance(normal, origin), 1.0, 1e-6) << "strip " << b << " normal " << v;
      for (size_t axis = 0; axis < 3; ++axis) {
        ASSERT_NEAR(vertex[axis], normal[axis] * 0.17, 1e-7) << "strip " << b << " vertex " << v;
      }
    }
  }
  // Normals are sent before their vertices, one each.
  const std::vector<GlCall> calls = glCalls();
  size_t normalsBeforeVertices = 0;
  for (size_t i = 1; i < calls.size(); ++i) {
    // Adds 1 for each vertex whose preceding call is a normal. Halo vertices have none, so the
    // total must equal the sphere's 504 vertices.
    normalsBeforeVertices += calls[i].name == "glVertex3f" && calls[i - 1].name == "glNormal3f";
  }
  EXPECT_EQ(normalsBeforeVertices, 504u);
}

TEST(Ball, WithoutGlowNoHaloAndNoBlendOrDepthMask) {
  // Zero and a negative value cover both sides of the limit: a halo needs a glow above 0.
  for (float glow : {0.0f, -0.02f}) {
    const Ball ball = makeBall(glow);
    const std::vector<GlCall> calls = recordCalls([&] { drawBall(ball); });
    for (const GlCall& call : calls) {
      const bool touchesHaloState = call.name == "glBlendFunc" || call.name == "glDepthMask" ||
                                    call.name == "glColor4f" ||
                                    ((call.name == "glEnable" || call.name == "glDisable") &&
                                     (call.args[0] == GL_BLEND || call.args[0] == GL_LIGHTING));
      EXPECT_FALSE(touchesHaloState) << "glow " << glow << ": " << describeCall(call);
    }
    // Push, translate and colour, then 12 strips of glBegin, glEnd, 42 normals and 42 vertices,
    // then the pop: 3 + 12 * 86 + 1 = 1036.
    ASSERT_EQ(calls.size(), 3u + 12u * (2u + 84u) + 1u) << "glow " << glow;
    expectCall(calls[2], "glColor3f", {0.2f, 1.0f, 0.2f}, "sphere colour");
    const std::vector<GlBatch> batches = glBatches();
    ASSERT_EQ(batches.size(), kSphereStrips) << "glow " << glow;
    EXPECT_EQ(countVertices(batches, 0, kSphereStrips), 504u);
  }
}

TEST(Ball, HaloAlphaFollowsTheGlowUnclamped) {
  struct Case {
    float glow;
    double alpha;
  };
  // The expected values follow 0.12 + 2.8 * glow: 0.05 gives 0.26, and 0.5 gives 1.52, which must
  // be sent as it is although it exceeds 1.
  const Case cases[] = {{0.1f, 0.4}, {0.05f, 0.26}, {0.001f, 0.1228}, {0.5f, 1.52}};
  for (const Case& c : cases) {
    const Ball ball = makeBall(c.glow);
    recordCalls([&] { drawBall(ball); });
    const std::vector<GlCall> colours = glCallsNamed("glColor4f");
    // One colour call serves all ten halo strips.
    ASSERT_EQ(colours.size(), 1u) << "glow " << c.glow;
    EXPECT_NEAR(colours[0].args[3], c.alpha, 1e-6)
        << "glow " << c.glow << ": expected alpha " << c.alpha << ", got " << colours[0].args[3];
  }
}

// Checks one mesh's strips: each closes on itself, neighbours share their rows exactly, the
// first starts and the last ends at a pole, and longitude 0 and a quarter turn lie on +x, +z.
void expectClosedPoleToPole(const std::vector<GlBatch>& strips, double radius, size_t columns,
                            const std::string& label) {
  const double tolerance = 1e-6;
  for (size_t s = 0; s < strips.size(); ++s) {
    const std::vector<Values>& v = strips[s].vertices;
    // Column j has its lower vertex at 2 * j and its upper one at 2 * j + 1. A failed assertion
    // leaves only this helper, so the caller still checks its other mesh.
    ASSERT_EQ(v.size(), 2 * (columns + 1)) << label;
    EXPECT_LT(distance(v[0], v[v.size() - 2]), tolerance) << label << " strip " << s << " lower";
    EXPECT_LT(distance(v[1], v[v.size() - 1]), tolerance) << label << " strip " << s << " upper";
    if (s + 1 < strips.size()) {
      for (size_t j = 0; j <= columns; ++j) {
        // Compared exactly, without the tolerance: even a last-bit difference between shared rows
        // can leave pixel gaps between the strips.
        EXPECT_EQ(v[2 * j + 1], strips[s + 1].vertices[2 * j])
            << label << ": crack between strips " << s << " and " << s + 1 << " at column " << j;
      }
    }
  }
  for (size_t j = 0; j <= columns; ++j) {
    // At a pole the whole row collapses to one point, so every column must land there.
    EXPECT_LT(distance(strips.front().vertices[2 * j], {0.0, -radius, 0.0}), tolerance)
        << label << ": first strip's lower row, column " << j;
    EXPECT_LT(distance(strips.back().vertices[2 * j + 1], {0.0, radius, 0.0}), tolerance)
        << label << ": last strip's upper row, column " << j;
  }
  // On the equator (the lower row of the middle band) column 0 points to +x and, where the
  // columns divide by four, a quarter of them on points to +z.
  const Values& lonZero = strips[strips.size() / 2].vertices[0];
  // This relies on an even strip count, where a row boundary falls on the equator: index 5 of the
  // halo's 10 strips, 6 of the sphere's 12.
  EXPECT_TRUE(lonZero[0] > 0.99 * radius && std::fabs(lonZero[2]) < tolerance) << label;
  // The sphere's 20 columns put the quarter turn at column 5, vertex 10. The halo's 18 do not
  // divide by four, so it skips this check.
  if (columns % 4 == 0) {
    const Values& quarterTurn = strips[strips.size() / 2].vertices[2 * (columns / 4)];
    EXPECT_TRUE(quarterTurn[2] > 0.99 * radius && std::fabs(quarterTurn[0]) < tolerance) << label;
  }
}

TEST(Ball, StripsCloseOnThemselvesAndRunFromPoleToPole) {
  const Ball ball = makeBall(0.1f);
  recordCalls([&] { drawBall(ball); });
  const std::vector<GlBatch> batches = glBatches();
  ASSERT_EQ(batches.size(), kHaloStrips + kSphereStrips);
  // The split relies on the halo being drawn before the sphere, and on the batch count asserted
  // above.
  const std::vector<GlBatch> halo(batches.begin(), batches.begin() + kHaloStrips);
  const std::vector<GlBatch> sphere(batches.begin() + kHaloStrips, batches.end());
  expectClosedPoleToPole(halo, 0.195, 18, "halo");
  expectClosedPoleToPole(sphere, 0.17, 20, "sphere");
}

}  // namespace
