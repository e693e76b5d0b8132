// The room wireframe through the recording GL: the one line batch of box edges and floor
// grid in its order, the unlit set-up around it, and the four window frames.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "render/room.h"
#include "tests/support/gl_expect.h"
#include "tests/support/gl_recorder.h"

namespace {

constexpr size_t kRoomBatchVertices = 60;
// The set-up calls before the batch's first vertex and the two calls after its last.
constexpr size_t kRoomBatchStart = 4;
constexpr size_t kRoomBatchEnd = kRoomBatchStart + kRoomBatchVertices;
constexpr size_t kFrameCalls = 10;  // lighting, width, colour, begin, 4 corners, end, lighting

// A lopsided room, so that swapped or reused bounds show up in the vertices.
struct Bounds {
  float xMin, xMax, yMin, yMax, zMin, zMax, windowHalf;
};
constexpr Bounds kLopsided{-1.5f, 3.25f, -2.0f, 5.0f, -4.0f, 6.5f, 0.4f};
constexpr Bounds kGameRoom{-4.2f, 4.2f, -2.7f, 2.7f, -3.4f, 3.4f, 0.58f};

std::vector<GlCall> recordRoom(const Bounds& b) {
  return recordCalls(
      [&] { drawRoom(b.xMin, b.xMax, b.yMin, b.yMax, b.zMin, b.zMax, b.windowHalf); });
}

// One line of the batch: its two ends.
struct Segment {
  float x0, y0, z0, x1, y1, z1;
};

// The 30 lines of the lopsided room, written out: the end rectangles at zMin and zMax
// (bottom, right, top, left), the four edges along z, then for each grid step a line across
// z followed by one across x. Its bounds make every grid coordinate exact in float.
constexpr Segment kLopsidedLines[] = {
    {-1.5f, -2.0f, -4.0f, 3.25f, -2.0f, -4.0f},
    {3.25f, -2.0f, -4.0f, 3.25f, 5.0f, -4.0f},
    {3.25f, 5.0f, -4.0f, -1.5f, 5.0f, -4.0f},
    {-1.5f, 5.0f, -4.0f, -1.5f, -2.0f, -4.0f},
    {-1.5f, -2.0f, 6.5f, 3.25f, -2.0f, 6.5f},
    {3.25f, -2.0f, 6.5f, 3.25f, 5.0f, 6.5f},
    {3.25f, 5.0f, 6.5f, -1.5f, 5.0f, 6.5f},
    {-1.5f, 5.0f, 6.5f, -1.5f, -2.0f, 6.5f},
    {-1.5f, -2.0f, -4.0f, -1.5f, -2.0f, 6.5f},
    {3.25f, -2.0f, -4.0f, 3.25f, -2.0f, 6.5f},
    {3.25f, 5.0f, -4.0f, 3.25f, 5.0f, 6.5f},
    {-1.5f, 5.0f, -4.0f, -1.5f, 5.0f, 6.5f},
    {-1.5f, -2.0f, -4.0f, -1.5f, -2.0f, 6.5f},
    {-1.5f, -2.0f, -4.0f, 3.25f, -2.0f, -4.0f},
    {-0.90625f, -2.0f, -4.0f, -0.90625f, -2.0f, 6.5f},
    {-1.5f, -2.0f, -2.6875f, 3.25f, -2.0f, -2.6875f},
    {-0.3125f, -2.0f, -4.0f, -0.3125f, -2.0f, 6.5f},
    {-1.5f, -2.0f, -1.375f, 3.25f, -2.0f, -1.375f},
    {0.28125f, -2.0f, -4.0f, 0.28125f, -2.0f, 6.5f},
    {-1.5f, -2.0f, -0.0625f, 3.25f, -2.0f, -0.0625f},
    {0.875f, -2.0f, -4.0f, 0.875f, -2.0f, 6.5f},
    {-1.5f, -2.0f, 1.25f, 3.25f, -2.0f, 1.25f},
    {1.46875f, -2.0f, -4.0f, 1.46875f, -2.0f, 6.5f},
    {-1.5f, -2.0f, 2.5625f, 3.25f, -2.0f, 2.5625f},
    {2.0625f, -2.0f, -4.0f, 2.0625f, -2.0f, 6.5f},
    {-1.5f, -2.0f, 3.875f, 3.25f, -2.0f, 3.875f},
    {2.65625f, -2.0f, -4.0f, 2.65625f, -2.0f, 6.5f},
    {-1.5f, -2.0f, 5.1875f, 3.25f, -2.0f, 5.1875f},
    {3.25f, -2.0f, -4.0f, 3.25f, -2.0f, 6.5f},
    {-1.5f, -2.0f, 6.5f, 3.25f, -2.0f, 6.5f},
};

// The twelve box edges of the game's room, the first lines of its batch; its grid is
// checked on its own below.
constexpr Segment kGameRoomBoxEdges[] = {
    {-4.2f, -2.7f, -3.4f, 4.2f, -2.7f, -3.4f}, {4.2f, -2.7f, -3.4f, 4.2f, 2.7f, -3.4f},
    {4.2f, 2.7f, -3.4f, -4.2f, 2.7f, -3.4f},   {-4.2f, 2.7f, -3.4f, -4.2f, -2.7f, -3.4f},
    {-4.2f, -2.7f, 3.4f, 4.2f, -2.7f, 3.4f},   {4.2f, -2.7f, 3.4f, 4.2f, 2.7f, 3.4f},
    {4.2f, 2.7f, 3.4f, -4.2f, 2.7f, 3.4f},     {-4.2f, 2.7f, 3.4f, -4.2f, -2.7f, 3.4f},
    {-4.2f, -2.7f, -3.4f, -4.2f, -2.7f, 3.4f}, {4.2f, -2.7f, -3.4f, 4.2f, -2.7f, 3.4f},
    {4.2f, 2.7f, -3.4f, 4.2f, 2.7f, 3.4f},     {-4.2f, 2.7f, -3.4f, -4.2f, 2.7f, 3.4f},
};

// The vertices of `segments`, two per line.
template <size_t kCount>
std::vector<Values> vertices(const Segment (&segments)[kCount]) {
  std::vector<Values> points;
  for (const Segment& s : segments) {
    points.push_back({s.x0, s.y0, s.z0});
    points.push_back({s.x1, s.y1, s.z1});
  }
  return points;
}

// Checks one window frame's ten calls from `first` on: unlit, 3 pixels, green, one line loop
// through `corners` in order.
void expectFrame(const std::vector<GlCall>& calls, size_t first, const std::vector<Values>& corners,
                 const std::string& label) {
  ASSERT_GE(calls.size(), first + kFrameCalls) << label;
  expectCall(calls[first], "glDisable", {GL_LIGHTING}, label);
  expectCall(calls[first + 1], "glLineWidth", {3.0f}, label);
  expectCall(calls[first + 2], "glColor3f", {0.1f, 1.0f, 0.25f}, label);
  expectCall(calls[first + 3], "glBegin", {GL_LINE_LOOP}, label);
  for (size_t c = 0; c < corners.size(); ++c) {
    expectCall(calls[first + 4 + c], "glVertex3f", corners[c],
               label + ", corner " + std::to_string(c));
  }
  expectCall(calls[first + 8], "glEnd", {}, label);
  expectCall(calls[first + 9], "glEnable", {GL_LIGHTING}, label);
}

// The corners of the frame in the wall x = wall (X) or z = wall, in their drawing order.
std::vector<Values> frameCornersX(float wall, float h) {
  return {{wall, -h, -h}, {wall, h, -h}, {wall, h, h}, {wall, -h, h}};
}
std::vector<Values> frameCornersZ(float wall, float h) {
  return {{-h, -h, wall}, {h, -h, wall}, {h, h, wall}, {-h, h, wall}};
}

TEST(RoomLines, OneUnlitBatchOfSixtyVerticesInOrder) {
  struct Case {
    const char* name;
    Bounds bounds;
    std::vector<Values> expected;  // the batch's vertices from its first on
  };
  const Case cases[] = {{"lopsided room", kLopsided, vertices(kLopsidedLines)},
                        {"game room", kGameRoom, vertices(kGameRoomBoxEdges)}};
  ASSERT_EQ(cases[0].expected.size(), kRoomBatchVertices);
  for (const Case& c : cases) {
    const std::vector<GlCall> calls = recordRoom(c.bounds);
    ASSERT_GE(calls.size(), kRoomBatchEnd + 2) << c.name;
    expectCall(calls[0], "glDisable", {GL_LIGHTING}, "before the batch");
    expectCall(calls[1], "glLineWidth", {1.0f}, "before the batch");
    expectCall(calls[2], "glColor3f", {0.32f, 0.32f, 0.42f}, "before the batch");
    expectCall(calls[3], "glBegin", {GL_LINES}, "the batch");
    for (size_t v = 0; v < c.expected.size(); ++v) {
      expectCall(calls[kRoomBatchStart + v], "glVertex3f", c.expected[v],
                 std::string(c.name) + ", vertex " + std::to_string(v) + " (segment " +
                     std::to_string(v / 2) + ")");
    }
    expectCall(calls[kRoomBatchEnd], "glEnd", {}, "after the batch");
    expectCall(calls[kRoomBatchEnd + 1], "glEnable", {GL_LIGHTING}, "after the batch");
    // Exactly one GL_LINES batch: everything else is a window frame.
    size_t lineBatches = 0;
    for (const GlBatch& batch : glBatches()) lineBatches += batch.mode == GL_LINES;
    EXPECT_EQ(lineBatches, 1u) << c.name;
  }
}

TEST(RoomLines, GridCoversTheFloorFromWallToWall) {
  recordRoom(kGameRoom);
  const GlBatch room = glBatches().at(0);
  ASSERT_EQ(room.vertices.size(), kRoomBatchVertices);
  // The grid is the last 18 segments: alternately a line across z at some x, then one
  // across x at some z.
  constexpr size_t kGridFirstVertex = 24;
  std::vector<double> xs, zs;
  for (size_t v = kGridFirstVertex; v < kRoomBatchVertices; v += 4) {
    const Values& a = room.vertices[v];
    const Values& b = room.vertices[v + 1];
    const Values& c = room.vertices[v + 2];
    const Values& d = room.vertices[v + 3];
    for (const Values* p : {&a, &b, &c, &d}) {
      EXPECT_EQ((*p)[1], -2.7f) << "grid vertex " << v << " off the floor";
    }
    EXPECT_TRUE(a[0] == b[0] && a[2] == -3.4f && b[2] == 3.4f) << "line across z at vertex " << v;
    EXPECT_TRUE(c[2] == d[2] && c[0] == -4.2f && d[0] == 4.2f) << "line across x at vertex " << v;
    xs.push_back(a[0]);
    zs.push_back(c[2]);
  }
  ASSERT_EQ(xs.size(), 9u);
  EXPECT_EQ(xs.front(), -4.2f);
  EXPECT_EQ(xs.back(), 4.2f);
  EXPECT_EQ(zs.front(), -3.4f);
  EXPECT_EQ(zs.back(), 3.4f);
  for (size_t i = 1; i < xs.size(); ++i) {
    EXPECT_NEAR(xs[i] - xs[i - 1], 1.05, 1e-5) << "x step " << i;
    EXPECT_NEAR(zs[i] - zs[i - 1], 0.85, 1e-5) << "z step " << i;
  }
}

TEST(WindowFrames, FourFramesInWindowIdOrderAfterTheRoom) {
  for (const Bounds& b : {kLopsided, kGameRoom}) {
    const std::vector<GlCall> calls = recordRoom(b);
    ASSERT_EQ(calls.size(), kRoomBatchEnd + 2 + 4 * kFrameCalls);
    const std::vector<Values> corners[4] = {
        frameCornersX(b.xMin, b.windowHalf), frameCornersX(b.xMax, b.windowHalf),
        frameCornersZ(b.zMin, b.windowHalf), frameCornersZ(b.zMax, b.windowHalf)};
    for (size_t id = 0; id < 4; ++id) {
      expectFrame(calls, kRoomBatchEnd + 2 + id * kFrameCalls, corners[id],
                  "frame of WindowId " + std::to_string(id));
    }
    const TrackedGlState after = trackCalls(calls);
    EXPECT_TRUE(after.lighting);
  }
}

TEST(WindowFrames, EachFrameIsASquareCentredInItsWallPlane) {
  struct Case {
    bool xWall;
    float wall;
    float half;
  };
  const Case cases[] = {
      {true, -4.2f, 0.58f}, {true, 2.5f, 0.3f}, {false, 3.4f, 0.58f}, {false, -1.25f, 1.0f}};
  for (const Case& c : cases) {
    const std::string label = std::string(c.xWall ? "x" : "z") + " wall at " +
                              std::to_string(c.wall) + ", half " + std::to_string(c.half);
    const std::vector<GlCall> calls = recordCalls([&] {
      if (c.xWall)
        drawWindowFrameX(c.wall, c.half);
      else
        drawWindowFrameZ(c.wall, c.half);
    });
    ASSERT_EQ(calls.size(), kFrameCalls) << label;
    expectFrame(calls, 0, c.xWall ? frameCornersX(c.wall, c.half) : frameCornersZ(c.wall, c.half),
                label);
    // Consecutive corners are one side (2 x half) apart, including the closing side.
    const GlBatch frame = glBatches().at(0);
    for (size_t i = 0; i < 4; ++i) {
      const Values& a = frame.vertices[i];
      const Values& b = frame.vertices[(i + 1) % 4];
      const double side = std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
      EXPECT_NEAR(side, 2.0 * c.half, 1e-6) << label << ", side " << i;
    }
  }
}

}  // namespace
