// The exit counters on the walls through the recording GL: which wall gets which count,
// the text planes, the centring and the exact quads.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "sim/state.h"
#include "tests/support/gl_recorder.h"
#include "tests/text/text_decode.h"
#include "text/wall_counters.h"

namespace {

using Values = std::vector<double>;
constexpr double kTolerance = 1e-5;  // world units; the drawing works in single precision

// The batches drawn between one glDisable(GL_LIGHTING) and the next glEnable(GL_LIGHTING):
// one wall text each.
std::vector<std::vector<GlBatch>> litBrackets() {
  std::vector<std::vector<GlBatch>> brackets;
  for (const GlCall& call : glCalls()) {
    if (call.name == "glDisable" && call.args[0] == GL_LIGHTING) {
      brackets.emplace_back();
    } else if (call.name == "glBegin") {
      brackets.back().push_back(GlBatch{static_cast<unsigned>(call.args[0]), {}, {}, {}});
    } else if (call.name == "glVertex3f") {
      brackets.back().back().vertices.push_back(call.args);
    }
  }
  return brackets;
}

// Checks that every vertex lies on the plane `axisIndex` (0 = x, 2 = z) = `plane`.
void expectOnPlane(const std::vector<GlBatch>& batches, int32_t axisIndex, double plane,
                   const std::string& label) {
  for (size_t b = 0; b < batches.size(); ++b) {
    for (const Values& vertex : batches[b].vertices) {
      ASSERT_NEAR(vertex[axisIndex], plane, kTolerance) << label << ", batch " << b;
    }
  }
}

// Checks one quad's four corners against the expected ones.
void expectQuad(const GlBatch& batch, const std::vector<Values>& corners) {
  ASSERT_EQ(batch.mode, static_cast<unsigned>(GL_QUADS));
  ASSERT_EQ(batch.vertices.size(), corners.size());
  for (size_t v = 0; v < corners.size(); ++v) {
    for (size_t axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(batch.vertices[v][axis], corners[v][axis], kTolerance)
          << "corner " << v << " axis " << axis;
    }
  }
}

TEST(WallCounters, CountSevenOnTheZMaxWall) {
  clearGlCalls();
  drawWindowCounters(kRoom.xMin, kRoom.xMax, kRoom.zMin, kRoom.zMax, kRoom.windowHalf,
                     {0, 0, 0, 7});
  const std::vector<std::vector<GlBatch>> brackets = litBrackets();
  ASSERT_EQ(brackets.size(), 4u);
  ASSERT_FALSE(brackets[3].empty());
  // Row 0, column 0 of "7": xStart -0.285, topY 1.4625, on the plane z = 3.375.
  expectQuad(brackets[3][0], {{-0.285, 1.4625, 3.375},
                              {-0.19, 1.4625, 3.375},
                              {-0.19, 1.3675, 3.375},
                              {-0.285, 1.3675, 3.375}});
  const DecodedText decoded =
      decodeText(brackets[3], TextPlane::kWallZ, {-0.285, -1.4625}, 0.095, kTolerance);
  EXPECT_EQ(decoded.problem, "");
  EXPECT_EQ(decoded.text, "7");
}

TEST(WallCounters, EachCountReadsOnItsOwnWall) {
  clearGlCalls();
  drawWindowCounters(kRoom.xMin, kRoom.xMax, kRoom.zMin, kRoom.zMax, kRoom.windowHalf,
                     {40, 4, 1234, 905});
  const std::vector<std::vector<GlBatch>> brackets = litBrackets();
  ASSERT_EQ(brackets.size(), 4u);
  struct Expected {
    const char* wall;
    TextPlane plane;
    int32_t planeAxis;
    double planePosition;
    const char* text;
    double start;  // along the wall from its middle: 0.285 further back per digit
  };
  const Expected expected[] = {
      {"x min", TextPlane::kWallX, 0, -4.175, "40", -0.57},
      {"x max", TextPlane::kWallX, 0, 4.175, "4", -0.285},
      {"z min", TextPlane::kWallZ, 2, -3.375, "1234", -1.14},
      {"z max", TextPlane::kWallZ, 2, 3.375, "905", -0.855},
  };
  for (size_t wall = 0; wall < 4; ++wall) {
    const Expected& e = expected[wall];
    expectOnPlane(brackets[wall], e.planeAxis, e.planePosition, e.wall);
    // Rows run down from 1.4625 and characters toward +z or +x on every wall.
    const DecodedText decoded =
        decodeText(brackets[wall], e.plane, {e.start, -1.4625}, 0.095, kTolerance);
    EXPECT_EQ(decoded.problem, "") << e.wall;
    EXPECT_EQ(decoded.text, e.text) << e.wall << " wall, start " << e.start;
  }
}

TEST(WallCounters, WallTextLandsOnItsPlaneCentred) {
  struct Case {
    const char* label;
    bool xWall;
    float wall;
    float centreAlong;
    float centreY;
    const char* text;
    float cell;
    double plane;
    double start;  // along-coordinate of the first glyph's left edge
    double topY;
  };
  const Case cases[] = {
      {"x min wall", true, -4.2f, 0.0f, 1.13f, "8", 0.095f, -4.175, -0.285, 1.4625},
      {"x max wall, off centre", true, 4.2f, 0.5f, 1.13f, "8", 0.095f, 4.175, 0.215, 1.4625},
      {"z min wall, two digits", false, -3.4f, 0.0f, 1.13f, "10", 0.095f, -3.375, -0.57, 1.4625},
      {"z max wall, low and off centre", false, 3.4f, -1.0f, 0.0f, "2", 0.1f, 3.375, -1.3, 0.35},
      {"x wall at 0 is not below 0", true, 0.0f, 0.0f, 1.13f, "5", 0.095f, -0.025, -0.285, 1.4625},
      {"z wall at 0 is not below 0", false, 0.0f, 0.0f, 1.13f, "5", 0.095f, -0.025, -0.285, 1.4625},
  };
  for (const Case& c : cases) {
    clearGlCalls();
    if (c.xWall) {
      drawWallTextX(c.wall, c.centreY, c.centreAlong, c.text, c.cell);
    } else {
      drawWallTextZ(c.wall, c.centreAlong, c.centreY, c.text, c.cell);
    }
    const std::vector<std::vector<GlBatch>> brackets = litBrackets();
    ASSERT_EQ(brackets.size(), 1u) << c.label;
    ASSERT_FALSE(brackets[0].empty()) << c.label;
    expectOnPlane(brackets[0], c.xWall ? 0 : 2, c.plane, c.label);
    const DecodedText decoded =
        decodeText(brackets[0], c.xWall ? TextPlane::kWallX : TextPlane::kWallZ, {c.start, -c.topY},
                   c.cell, kTolerance);
    EXPECT_EQ(decoded.problem, "") << c.label;
    EXPECT_EQ(decoded.text, c.text) << c.label;
  }
}

TEST(WallCounters, EachTextIsUnlitAndTouchesNothingElse) {
  // Lighting goes off and on again around every text, the empty one included; each cell
  // sets the counter colour right before its batch.
  for (const char* text : {"", "3", "77"}) {
    clearGlCalls();
    drawWallTextZ(3.4f, 0.0f, 1.13f, text, 0.095f);
    const std::vector<GlCall>& calls = glCalls();
    ASSERT_GE(calls.size(), 2u) << "text \"" << text << "\"";
    EXPECT_EQ(calls.front().name, "glDisable");
    EXPECT_EQ(calls.front().args, (Values{GL_LIGHTING}));
    EXPECT_EQ(calls.back().name, "glEnable");
    EXPECT_EQ(calls.back().args, (Values{GL_LIGHTING}));
    for (size_t i = 1; i + 1 < calls.size(); ++i) {
      const std::string& name = calls[i].name;
      EXPECT_TRUE(name == "glColor3f" || name == "glBegin" || name == "glVertex3f" ||
                  name == "glEnd")
          << "text \"" << text << "\" call " << i << " is " << name;
      if (name == "glBegin") {
        EXPECT_EQ(calls[i - 1].name, "glColor3f");
        EXPECT_EQ(calls[i - 1].args, (Values{0.65f, 1.0f, 0.65f}));
      }
    }
  }
  clearGlCalls();
  drawWallTextX(-4.2f, 1.13f, 0.0f, "", 0.095f);
  EXPECT_EQ(glCallNames(), (std::vector<std::string>{"glDisable", "glEnable"}));
}

}  // namespace
