// The scene frame through the recording GL and SDL: the size query, the set-up calls and
// every drawn part in their order with their arguments, the projection for several window
// sizes, and the state it leaves.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "render/frame.h"
#include "render/meshes.h"
#include "render/room.h"
#include "sim/state.h"
#include "testbed/states.h"
#include "tests/support/gl_expect.h"
#include "tests/support/gl_recorder.h"
#include "text/hud.h"
#include "text/wall_counters.h"

namespace {

// What the stand-in size query reports.
struct ReportedSize {
  bool writes;
  int width;
  int height;
};

std::vector<GlCall> recordFrame(const SimState& state, const ReportedSize& size) {
  setReportedWindowSize(size.writes, size.width, size.height);
  std::vector<GlCall> calls = recordCalls([&] { renderFrame(nullptr, state); });
  setReportedWindowSize(true, 900, 700);
  return calls;
}

// The frame expected for a window of width x height after the clamp: the set-up calls with
// their arguments written out, and for each drawn part what its draw function sends alone.
std::vector<GlCall> expectedFrame(const SimState& state, int width, int height) {
  std::vector<GlCall> frame;
  const auto add = [&](const char* name, const Values& args) { frame.push_back({name, args}); };
  const auto addPart = [&](const std::function<void()>& draw) {
    const std::vector<GlCall> part = recordCalls(draw);
    frame.insert(frame.end(), part.begin(), part.end());
  };
  add("SDL_GetWindowSize", {});
  add("SDL_GetWindowSizeInPixels", {});
  add("glViewport", {0, 0, double(width), double(height)});
  add("glMatrixMode", {GL_PROJECTION});
  add("glLoadIdentity", {});
  const float top = tanf(0.5235988f) * 0.1f;
  const float right = (static_cast<float>(width) / static_cast<float>(height)) * top;
  add("glFrustum", {-right, right, -top, top, 0.1f, 100.0});
  add("glMatrixMode", {GL_MODELVIEW});
  add("glLoadIdentity", {});
  add("glClearColor", {0, 0, 0, 1});
  add("glClear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT});
  add("glTranslatef", {0.0f, -0.15f, -8.9f});
  add("glRotatef", {13, 1, 0, 0});
  add("glRotatef", {state.viewYaw, 0, 1, 0});
  add("glLightfv", {GL_LIGHT0, GL_POSITION, 3.5, 5, 6, 1});
  addPart([] { drawRoom(-4.2f, 4.2f, -2.7f, 2.7f, -3.4f, 3.4f, 0.58f); });
  addPart([&] { drawWindowCounters(-4.2f, 4.2f, -3.4f, 3.4f, 0.58f, state.windowExits); });
  add("glPushMatrix", {});
  add("glRotatef", {state.cubeAngles.x, 1, 0, 0});
  add("glRotatef", {state.cubeAngles.y, 0, 1, 0});
  add("glRotatef", {state.cubeAngles.z, 0, 0, 1});
  add("glScalef", {1.05f, 1.05f, 1.05f});
  addPart([] { drawCubeFaces(); });
  addPart([] { drawCubeEdges(1.01f); });
  add("glPopMatrix", {});
  for (const Ball& ball : state.balls) addPart([&] { drawBall(ball); });
  addPart([&] {
    drawHud(width, height, static_cast<int32_t>(state.balls.size()), state.lostCount,
            state.gameOver, state.winner);
  });
  add("SDL_GL_SwapWindow", {});
  return frame;
}

SimState gameOverState() {
  SimState state;
  state.balls.clear();
  state.windowExits = {1, 0, 3, 1};
  state.lostCount = 5;
  state.spawnCount = 1;
  state.gameOver = true;
  state.winner = 2;
  state.viewYaw = 211.5f;
  state.cubeAngles = {100.0f, 5.0f, 359.0f};
  return state;
}

SimState midGameState() {
  SimState state;
  state.viewYaw = 90.0f;
  state.cubeAngles = {30.0f, 45.0f, 60.0f};
  state.balls[0].glow = 0.1f;
  state.balls[2].glow = 0.05f;
  state.windowExits = {0, 12, 0, 7};
  state.lostCount = 19;
  state.paused = true;
  return state;
}

TEST(Frame, SetUpAndPartsInOrder) {
  struct Case {
    const char* label;
    SimState state;
    ReportedSize reported;
    int width;  // after the size query and the clamp
    int height;
  };
  const Case cases[] = {
      {"starting state", SimState{}, {true, 900, 700}, 900, 700},
      {"game over, no balls", gameOverState(), {true, 1280, 720}, 1280, 720},
      {"glowing balls, turned camera and cube", midGameState(), {true, 1024, 768}, 1024, 768},
      {"reported height 0", midGameState(), {true, 640, 0}, 640, 1},
      {"size query writes nothing", SimState{}, {false, 1234, 567}, 900, 700},
  };
  for (const Case& c : cases) {
    const std::vector<GlCall> expected = expectedFrame(c.state, c.width, c.height);
    expectSameCalls(recordFrame(c.state, c.reported), expected, c.label);
    // Nothing is kept between frames: a second frame of the same state is the same.
    expectSameCalls(recordFrame(c.state, c.reported), expected,
                    std::string(c.label) + ", second frame");
  }
}

TEST(Frame, ProjectionKeepsSixtyDegreesVerticallyForEveryWindowShape) {
  struct Case {
    ReportedSize reported;
    int width;  // expected viewport and HUD size
    int height;
  };
  const Case cases[] = {
      {{true, 900, 700}, 900, 700}, {{true, 1920, 1080}, 1920, 1080}, {{true, 300, 900}, 300, 900},
      {{true, 800, 0}, 800, 1},     {{true, 640, -7}, 640, 1},        {{false, 1, 1}, 900, 700},
  };
  const double kTop =
      std::tan(std::numbers::pi / 6.0) * 0.1;  // tan(30 degrees) times the near plane
  for (const Case& c : cases) {
    const std::string label = "reported " + std::to_string(c.reported.width) + " x " +
                              std::to_string(c.reported.height) +
                              (c.reported.writes ? "" : " (not written)");
    recordFrame(SimState{}, c.reported);
    const std::vector<GlCall> viewports = glCallsNamed("glViewport");
    const std::vector<GlCall> frustums = glCallsNamed("glFrustum");
    const std::vector<GlCall> orthos = glCallsNamed("glOrtho");
    ASSERT_EQ(viewports.size(), 1u) << label;
    ASSERT_EQ(frustums.size(), 1u) << label;
    ASSERT_EQ(orthos.size(), 1u) << label;
    expectCall(viewports[0], "glViewport", {0, 0, double(c.width), double(c.height)}, label);
    const Values& f = frustums[0].args;
    const double right = kTop * c.width / c.height;
    EXPECT_NEAR(f[3], kTop, 1e-8) << label << ": top";
    EXPECT_NEAR(f[1], right, right * 1e-6) << label << ": right";
    EXPECT_EQ(f[0], -f[1]) << label;
    EXPECT_EQ(f[2], -f[3]) << label;
    EXPECT_EQ(f[4], 0.10000000149011612) << label << ": near is the float 0.1 widened";
    EXPECT_EQ(f[5], 100.0) << label << ": far";
    EXPECT_NEAR(2.0 * std::atan(f[3] / f[4]) * 180.0 / std::numbers::pi, 60.0, 1e-5) << label;
    // The HUD gets the same size: its 2D projection spans the viewport.
    EXPECT_EQ(orthos[0].args[1], c.width) << label << ": HUD width";
    EXPECT_EQ(orthos[0].args[2], c.height) << label << ": HUD height";
  }
  // The values quoted for the default window.
  recordFrame(SimState{}, {true, 900, 700});
  const Values f = glCallsNamed("glFrustum").at(0).args;
  EXPECT_NEAR(f[3], 0.0577350, 5e-8);
  EXPECT_NEAR(f[1], 0.0742307, 5e-8);
}

// The frame size from the two queries: the heights clamped, the scale taken from the widths.
TEST(Frame, FrameSizeFromTheTwoQueries) {
  const struct {
    int window[2];
    int pixels[2];
    FrameSize expected;
  } cases[] = {
      {{900, 700}, {900, 700}, {900, 700, 900, 700, 1.0f}},
      {{900, 700}, {1800, 1400}, {1800, 1400, 900, 700, 2.0f}},
      {{900, 700}, {1350, 1050}, {1350, 1050, 900, 700, 1.5f}},
      {{1280, 800}, {3200, 2000}, {3200, 2000, 1280, 800, 2.5f}},
      {{640, 0}, {1280, 0}, {1280, 1, 640, 1, 2.0f}},
      {{640, -3}, {1280, -6}, {1280, 1, 640, 1, 2.0f}},
      {{0, 700}, {0, 1400}, {0, 1400, 0, 700, 1.0f}},
  };
  for (const auto& c : cases) {
    const FrameSize size = frameSize(c.window[0], c.window[1], c.pixels[0], c.pixels[1]);
    const std::string label = "window " + std::to_string(c.window[0]) + " x " +
                              std::to_string(c.window[1]) + ", pixels " +
                              std::to_string(c.pixels[0]) + " x " + std::to_string(c.pixels[1]);
    EXPECT_EQ(size.pixelWidth, c.expected.pixelWidth) << label;
    EXPECT_EQ(size.pixelHeight, c.expected.pixelHeight) << label;
    EXPECT_EQ(size.layoutWidth, c.expected.layoutWidth) << label;
    EXPECT_EQ(size.layoutHeight, c.expected.layoutHeight) << label;
    EXPECT_EQ(size.pixelsPerLayoutUnit, c.expected.pixelsPerLayoutUnit) << label;
  }
}

// On a high-density display the frame is the one of the same window at one pixel per unit,
// but for the viewport and the projection's aspect, which follow the pixels, and the line
// widths, which grow with the scale. The HUD's 2D projection stays in layout units.
TEST(Frame, HighDensityDrawsInPixelsAndKeepsTheHudInLayoutUnits) {
  const struct {
    int window[2];
    int pixels[2];
    int viewport[2];  // after the clamp
    float scale;
  } cases[] = {
      {{900, 700}, {1800, 1400}, {1800, 1400}, 2.0f},
      {{900, 700}, {1350, 1050}, {1350, 1050}, 1.5f},
      {{1280, 800}, {2560, 1600}, {2560, 1600}, 2.0f},
      {{1024, 768}, {3072, 2304}, {3072, 2304}, 3.0f},
      {{901, 701}, {1802, 1401}, {1802, 1401}, 2.0f},  // the pixels' own aspect
      {{640, 0}, {1280, 0}, {1280, 1}, 2.0f},
  };
  const SimState state = midGameState();
  for (const auto& c : cases) {
    const std::string label = "window " + std::to_string(c.window[0]) + " x " +
                              std::to_string(c.window[1]) + ", pixels " +
                              std::to_string(c.pixels[0]) + " x " + std::to_string(c.pixels[1]);
    const std::vector<GlCall> single = recordFrame(state, {true, c.window[0], c.window[1]});
    setReportedWindowSize(true, c.window[0], c.window[1]);
    setReportedPixelSize(c.pixels[0], c.pixels[1]);
    const std::vector<GlCall> dense = recordCalls([&] { renderFrame(nullptr, state); });
    setReportedWindowSize(true, 900, 700);

    ASSERT_EQ(dense.size(), single.size()) << label;
    std::vector<double> widths;
    const float top = tanf(0.5235988f) * 0.1f;
    const float right =
        (static_cast<float>(c.viewport[0]) / static_cast<float>(c.viewport[1])) * top;
    for (size_t i = 0; i < dense.size(); ++i) {
      const GlCall& call = dense[i];
      ASSERT_EQ(call.name, single[i].name) << label << ", call " << i;
      if (call.name == "glViewport") {
        expectCall(call, "glViewport", {0, 0, double(c.viewport[0]), double(c.viewport[1])}, label);
      } else if (call.name == "glFrustum") {
        expectCall(call, "glFrustum", {-right, right, -top, top, 0.1f, 100.0}, label);
      } else if (call.name == "glLineWidth") {
        widths.push_back(call.args[0]);
        EXPECT_EQ(call.args[0], static_cast<float>(single[i].args[0]) * c.scale) << label;
      } else {
        EXPECT_EQ(call.args, single[i].args) << label << ": " << describeCall(call);
      }
    }
    // Room wires, the four window frames, the cube's edges.
    const Values unscaled = {1, 3, 3, 3, 3, 2};
    ASSERT_EQ(widths.size(), unscaled.size()) << label;
    for (size_t i = 0; i < widths.size(); ++i) {
      EXPECT_EQ(widths[i], unscaled[i] * c.scale) << label << ", line width " << i;
    }
    const std::vector<GlCall> orthos = glCallsNamed("glOrtho");
    ASSERT_EQ(orthos.size(), 1u) << label;
    expectCall(orthos[0], "glOrtho",
               {0, double(c.window[0]), double(std::max(c.window[1], 1)), 0, -1, 1}, label);
  }
}

// Where window units are pixels, more window units per layout unit turn the same window
// into the picture of a window that much smaller at that pixel density: the viewport and the
// projection stay the window's, the HUD is laid out over the scale and lines widen by it. The sizes
// are rounded to whole layout units.
TEST(Frame, WindowUnitsPerLayoutUnitDrawTheHudAndLinesAtThatScale) {
  const struct {
    int window[2];
    int pixels[2];
    float windowUnitsPerLayoutUnit;
    FrameSize expected;
  } cases[] = {
      {{1800, 1400}, {1800, 1400}, 2.0f, {1800, 1400, 900, 700, 2.0f}},
      {{1350, 1050}, {1350, 1050}, 1.5f, {1350, 1050, 900, 700, 1.5f}},
      {{1280, 996}, {1280, 996}, 2.0f, {1280, 996, 640, 498, 2.0f}},
      {{1351, 1051}, {1351, 1051}, 1.5f, {1351, 1051, 901, 701, 1.5f}},
      {{900, 700}, {1800, 1400}, 1.5f, {1800, 1400, 600, 467, 3.0f}},  // both at once
      {{640, 1}, {640, 1}, 2.0f, {640, 1, 320, 1, 2.0f}},
  };
  const SimState state = midGameState();
  for (const auto& c : cases) {
    const std::string label = "window " + std::to_string(c.window[0]) + " x " +
                              std::to_string(c.window[1]) + " at window units per layout unit " +
                              std::to_string(c.windowUnitsPerLayoutUnit);
    const FrameSize size =
        frameSize(c.window[0], c.window[1], c.pixels[0], c.pixels[1], c.windowUnitsPerLayoutUnit);
    EXPECT_EQ(size.pixelWidth, c.expected.pixelWidth) << label;
    EXPECT_EQ(size.pixelHeight, c.expected.pixelHeight) << label;
    EXPECT_EQ(size.layoutWidth, c.expected.layoutWidth) << label;
    EXPECT_EQ(size.layoutHeight, c.expected.layoutHeight) << label;
    EXPECT_FLOAT_EQ(size.pixelsPerLayoutUnit, c.expected.pixelsPerLayoutUnit) << label;

    // The whole frame is the one of a window of the layout size at the same pixels, as a
    // high-density display draws it, with the lines widened by the whole scale.
    setReportedWindowSize(true, c.expected.layoutWidth, c.expected.layoutHeight);
    setReportedPixelSize(c.pixels[0], c.pixels[1]);
    const std::vector<GlCall> dense = recordCalls([&] { renderFrame(nullptr, state); });
    setReportedWindowSize(true, c.window[0], c.window[1]);
    setReportedPixelSize(c.pixels[0], c.pixels[1]);
    const std::vector<GlCall> scaled =
        recordCalls([&] { renderFrame(nullptr, state, c.windowUnitsPerLayoutUnit); });
    setReportedWindowSize(true, 900, 700);
    ASSERT_EQ(scaled.size(), dense.size()) << label;
    std::vector<double> widths;
    for (size_t i = 0; i < scaled.size(); ++i) {
      const GlCall& call = scaled[i];
      ASSERT_EQ(call.name, dense[i].name) << label << ", call " << i;
      if (call.name == "glLineWidth") {
        widths.push_back(call.args[0]);
      } else {
        EXPECT_EQ(call.args, dense[i].args) << label << ": " << describeCall(call);
      }
    }
    const Values unscaled = {1, 3, 3, 3, 3, 2};  // room wires, window frames, cube edges
    ASSERT_EQ(widths.size(), unscaled.size()) << label;
    for (size_t i = 0; i < widths.size(); ++i) {
      EXPECT_FLOAT_EQ(static_cast<float>(widths[i]),
                      static_cast<float>(unscaled[i]) * c.expected.pixelsPerLayoutUnit)
          << label << ", line width " << i;
    }
  }
}

TEST(Frame, EveryPushHasItsPop) {
  SimState state = midGameState();
  while (state.balls.size() < static_cast<size_t>(kMaxBalls)) {
    Ball ball = state.balls[state.balls.size() % 4];
    ball.glow = (state.balls.size() % 3) * 0.04f;
    state.balls.push_back(ball);
  }
  const std::vector<GlCall> calls = recordFrame(state, {true, 900, 700});
  TrackedGlState tracked;
  for (size_t i = 0; i < calls.size(); ++i) {
    applyCall(tracked, calls[i]);
    ASSERT_GE(tracked.matrixDepth, 0) << "pop without push at call " << i;
    ASSERT_LE(tracked.matrixDepth, 1) << "nested push at call " << i;
  }
  EXPECT_EQ(tracked.matrixDepth, 0);
  EXPECT_EQ(glCallsNamed("glPushMatrix").size(), 1u + kMaxBalls) << "the cube and each ball";
  EXPECT_EQ(glCallsNamed("glPopMatrix").size(), 1u + kMaxBalls);
}

TEST(Frame, BlendingAndDepthWritesOnlyAroundHalos) {
  // No ball glows: blending and the depth mask are never touched.
  for (const GlCall& call : recordFrame(SimState{}, {true, 900, 700})) {
    EXPECT_FALSE(call.name == "glBlendFunc" || call.name == "glDepthMask" ||
                 (call.name == "glEnable" && call.args[0] == GL_BLEND))
        << describeCall(call);
  }
  // Two balls glow: every batch drawn while blending is on is a halo strip in the halo's
  // colour, drawn without depth writes; the frame ends with the start-up state.
  const std::vector<GlCall> calls = recordFrame(midGameState(), {true, 900, 700});
  TrackedGlState tracked;
  Values colour;
  size_t blendedStrips = 0;
  for (const GlCall& call : calls) {
    applyCall(tracked, call);
    if (call.name == "glColor3f" || call.name == "glColor4f") colour = call.args;
    if (call.name == "glBegin" && tracked.blend) {
      ++blendedStrips;
      EXPECT_EQ(call.args[0], GL_QUAD_STRIP);
      EXPECT_FALSE(tracked.depthMask || tracked.lighting);
      ASSERT_EQ(colour.size(), 4u) << "blended batch without an alpha colour";
      EXPECT_EQ(Values(colour.begin(), colour.begin() + 3), (Values{0.1f, 0.55f, 1.0f}));
    }
  }
  EXPECT_EQ(blendedStrips, 2u * 10u);
  EXPECT_EQ(glCallsNamed("glEnable").size(), glCallsNamed("glDisable").size());
  EXPECT_TRUE(tracked.lighting && !tracked.blend && tracked.depthMask && tracked.depthTest);
}

// Vertices sent between glBegin and glEnd by `draw`.
size_t vertexCount(const std::function<void()>& draw) {
  recordCalls(draw);
  size_t count = 0;
  for (const GlBatch& batch : glBatches()) count += batch.vertices.size();
  return count;
}

// The benchmarked frames' geometry, counted through the recorder: the whole frame is its
// parts, and the figure quoted in the README for 64 glowing balls is the whole frame's.
TEST(Frame, VertexCountsOfTheBenchmarkedFrames) {
  const struct {
    const char* label;
    SimState state;
    size_t quoted;  // 0: not quoted
  } cases[] = {
      {"starting state", SimState{}, 0},
      {"64 balls without glow", filledRoom(kMaxBalls, false), 0},
      {"64 glowing balls", filledRoom(kMaxBalls, true), 57784},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const SimState& state = c.state;
    const size_t whole = vertexCount([&] { renderFrame(nullptr, state); });
    const size_t calls = glCalls().size();
    size_t balls = 0;
    for (const Ball& ball : state.balls) balls += vertexCount([&] { drawBall(ball); });
    const size_t rest = vertexCount([&] {
      drawRoom(-4.2f, 4.2f, -2.7f, 2.7f, -3.4f, 3.4f, 0.58f);
      drawWindowCounters(-4.2f, 4.2f, -3.4f, 3.4f, 0.58f, state.windowExits);
      drawCubeFaces();
      drawCubeEdges(1.01f);
      drawHud(900, 700, static_cast<int32_t>(state.balls.size()), state.lostCount, state.gameOver,
              state.winner);
    });
    std::printf(
        "%s: %zu vertices in the whole frame (balls %zu, room, cube and text %zu), %zu "
        "GL calls\n",
        c.label, whole, balls, rest, calls);
    EXPECT_EQ(whole, balls + rest);
    if (c.quoted != 0) {
      EXPECT_EQ(whole, c.quoted) << "the README quotes this figure";
    }
  }
}

}  // namespace
