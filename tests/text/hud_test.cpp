// The HUD bar through the recording GL: its set-up, the bar and separator, the text and the
// state it leaves behind.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/gl_expect.h"
#include "tests/text/text_decode.h"
#include "text/hud.h"

namespace {

// Records one HUD.
void recordHud(int32_t width, int32_t height, int32_t ballCount, int32_t lostCount, bool gameOver,
               int32_t winner) {
  clearGlCalls();
  drawHud(width, height, ballCount, lostCount, gameOver, winner);
}

// The batches after the bar and the separator: the text's cells.
std::vector<GlBatch> textBatches() {
  std::vector<GlBatch> batches = glBatches();
  batches.erase(batches.begin(), batches.begin() + std::min<size_t>(2, batches.size()));
  return batches;
}

TEST(Hud, TextReadsBackFromTheDrawnCells) {
  struct Case {
    int32_t ballCount;
    int32_t lostCount;
    bool gameOver;
    int32_t winner;
    const char* expected;
  };
  const Case cases[] = {
      {4, 0, false, 0, "BALLS:4  LOST:0"},
      {0, 5, true, 2, "BALLS:0  LOST:5  FENSTER 3 GEWINNT"},
      {0, 61, true, 0, "BALLS:0  LOST:61  FENSTER 1 GEWINNT"},
      {64, 12, false, 3, "BALLS:64  LOST:12"},  // no winner while the game runs
  };
  for (const Case& c : cases) {
    recordHud(900, 700, c.ballCount, c.lostCount, c.gameOver, c.winner);
    const std::vector<GlBatch> batches = textBatches();
    // Cells are 3 pixels from (16, 11) and land on whole pixels.
    const DecodedText decoded = decodeText(batches, TextPlane::kScreen, {16.0, 11.0}, 3.0, 0.0);
    EXPECT_EQ(decoded.problem, "") << "expected \"" << c.expected << "\"";
    EXPECT_EQ(decoded.text, c.expected) << "balls " << c.ballCount << ", lost " << c.lostCount
                                        << ", gameOver " << c.gameOver << ", winner " << c.winner;
    for (size_t i = 0; i < batches.size(); ++i) {
      ASSERT_EQ(batches[i].colors.size(), 0u) << "colour set inside a batch";
    }
  }
}

TEST(Hud, BarAndSeparatorSpanTheWidth) {
  for (const int32_t width : {900, 123}) {
    recordHud(width, 700, 4, 0, false, 0);
    const std::vector<GlBatch> batches = glBatches();
    ASSERT_GE(batches.size(), 2u);
    const double w = width;
    EXPECT_EQ(batches[0].mode, static_cast<unsigned>(GL_QUADS));
    EXPECT_EQ(batches[0].vertices, (std::vector<Values>{{0, 0}, {w, 0}, {w, 40}, {0, 40}}))
        << "bar at width " << width;
    EXPECT_EQ(batches[1].mode, static_cast<unsigned>(GL_QUADS));
    EXPECT_EQ(batches[1].vertices, (std::vector<Values>{{0, 39}, {w, 39}, {w, 40}, {0, 40}}))
        << "separator at width " << width;
  }
  // Each rectangle's colour is the last one set before its glBegin.
  TrackedGlState state;
  std::vector<Values> colorsAtBegin;
  for (const GlCall& call : glCalls()) {
    if (call.name == "glBegin") colorsAtBegin.push_back(state.color);
    applyCall(state, call);
  }
  ASSERT_GE(colorsAtBegin.size(), 3u);
  EXPECT_EQ(colorsAtBegin[0], (Values{0.0, 0.0, 0.0}));
  EXPECT_EQ(colorsAtBegin[1], (Values{0.12f, 0.12f, 0.22f}));
  EXPECT_EQ(colorsAtBegin[2], (Values{0.72f, 1.0f, 0.72f}));
}

TEST(Hud, SetsUpWindowPixelsWithYDown) {
  recordHud(640, 480, 4, 0, false, 0);
  const std::vector<GlCall>& calls = glCalls();
  const std::vector<std::string> names = glCallNames();
  const std::vector<std::string> setUp = {"glDisable",      "glDisable", "glMatrixMode",
                                          "glLoadIdentity", "glOrtho",   "glMatrixMode",
                                          "glLoadIdentity"};
  ASSERT_GE(names.size(), setUp.size() + 2);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + setUp.size()), setUp);
  EXPECT_EQ(calls[0].args, (Values{GL_LIGHTING}));
  EXPECT_EQ(calls[1].args, (Values{GL_DEPTH_TEST}));
  EXPECT_EQ(calls[2].args, (Values{GL_PROJECTION}));
  EXPECT_EQ(calls[4].args, (Values{0, 640, 480, 0, -1, 1}));  // bottom = height, top = 0
  EXPECT_EQ(calls[5].args, (Values{GL_MODELVIEW}));
  // Nothing but these two and the drawing itself: no other state is touched.
  EXPECT_EQ(glCallsNamed("glOrtho").size(), 1u);
  EXPECT_EQ(glCallsNamed("glEnable").size(), 2u);
  EXPECT_EQ(glCallsNamed("glDisable").size(), 2u);
}

TEST(Hud, DrawsUnlitWithoutDepthAndRestoresBoth) {
  recordHud(900, 700, 0, 5, true, 2);
  TrackedGlState state;
  size_t drawnBatches = 0;
  for (const GlCall& call : glCalls()) {
    if (call.name == "glBegin") {
      ++drawnBatches;
      EXPECT_FALSE(state.lighting) << "batch " << drawnBatches << " drawn lit";
      EXPECT_FALSE(state.depthTest) << "batch " << drawnBatches << " drawn with depth test";
    }
    applyCall(state, call);
  }
  EXPECT_GT(drawnBatches, 2u);
  // On return: lighting and depth test on, model-view current, the text colour left set.
  EXPECT_TRUE(state.lighting);
  EXPECT_TRUE(state.depthTest);
  EXPECT_EQ(state.matrixMode, GL_MODELVIEW);
  EXPECT_EQ(state.color, (Values{0.72f, 1.0f, 0.72f}));
  const std::vector<GlCall>& calls = glCalls();
  ASSERT_GE(calls.size(), 2u);
  // Depth test first, then lighting: the reverse of how they were turned off.
  EXPECT_EQ(calls[calls.size() - 2].name, "glEnable");
  EXPECT_EQ(calls[calls.size() - 2].args, (Values{GL_DEPTH_TEST}));
  EXPECT_EQ(calls.back().name, "glEnable");
  EXPECT_EQ(calls.back().args, (Values{GL_LIGHTING}));
}

}  // namespace
