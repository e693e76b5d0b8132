// Frame pacing of the real loop in a real X window on Xvfb, where the swap does not wait
// for a refresh: how fast the loop runs, and that no step is ever longer than the cap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/frame_clock.h"
#include "app/shell.h"
#include "render/gl_state.h"
#include "sim/state.h"
#include "testbed/states.h"
#include "tests/e2e/desktop.h"

namespace {

struct PacingFigures {
  double framesPerSecond = 0.0;
  double medianRawSeconds = 0.0;
  double worstRawSeconds = 0.0;
  float worstDt = 0.0f;
  size_t frames = 0;
  size_t glowingAtEnd = 0;  // balls still showing their halo
  size_t ballsAtEnd = 0;
};

// Runs the game's own passes for `seconds` of wall time from `state`.
PacingFigures measure(SDL_Window* window, SimState state, double seconds) {
  PacingFigures figures;
  std::vector<double> raw;
  FrameClock clock = startFrameClock();
  const uint64_t start = clock.lastCounter;
  const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  while (static_cast<double>(clock.lastCounter - start) / frequency < seconds) {
    const uint64_t before = clock.lastCounter;
    const uint64_t now = SDL_GetPerformanceCounter();
    const float dt = frameTime(clock, now);
    raw.push_back(static_cast<double>(now - before) / frequency);
    figures.worstDt = std::max(figures.worstDt, dt);
    runPass(window, state, dt);
  }
  raw.erase(raw.begin());  // the first gap includes the set-up before the loop
  std::vector<double> sorted = raw;
  std::sort(sorted.begin(), sorted.end());
  figures.frames = raw.size();
  figures.medianRawSeconds = sorted[sorted.size() / 2];
  figures.worstRawSeconds = sorted.back();
  figures.framesPerSecond = static_cast<double>(raw.size()) / seconds;
  figures.ballsAtEnd = state.balls.size();
  for (const Ball& ball : state.balls) figures.glowingAtEnd += ball.glow > 0.0f ? 1 : 0;
  return figures;
}

// A real X window on a private Xvfb display, released however the test ends.
class FramePacing : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(startXServer(x_, 900, 700, error)) << error;
    setenv("DISPLAY", x_.display.c_str(), 1);
    unsetenv("SDL_VIDEO_DRIVER");
    unsetenv("WAYLAND_DISPLAY");
    setenv("XDG_SESSION_TYPE", "x11", 1);  // so SDL does not look for a Wayland compositor
    std::string failure;                   // the failing step logs it too
    ASSERT_TRUE(initVideo(failure));
    window_ = createMainWindow(failure);
    ASSERT_NE(window_, nullptr);
    context_ = createMainContext(window_, failure);
    ASSERT_NE(context_, nullptr);
    setFixedGlState();
  }
  void TearDown() override {
    if (context_) shutDown(window_, context_);
    stopXServer(x_);
  }

  XServer x_;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
};

TEST_F(FramePacing, LoopRunsFreelyUnderXvfbAndStepsStayCapped) {
  int doubleBuffer = 0, depthBits = 0;
  SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &doubleBuffer);
  SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depthBits);
  EXPECT_EQ(doubleBuffer, 1) << "the window's context is double-buffered";
  EXPECT_GE(depthBits, 24);

  // Stepping lets the glow fade within a second; paused, all 64 halos stay: the worst case.
  SimState allGlowing = filledRoom(kMaxBalls, true);
  allGlowing.paused = true;
  const struct {
    const char* name;
    SimState state;
  } cases[] = {{"starting state", SimState{}},
               {"64 glowing balls, stepping", filledRoom(kMaxBalls, true)},
               {"64 glowing balls, paused", allGlowing}};
  for (const auto& c : cases) {
    const PacingFigures f = measure(window_, c.state, 2.0);
    std::printf(
        "%s: %.0f frames per second, frame time median %.2f ms, worst %.2f ms, "
        "largest dt %.4f s over %zu frames, %zu of %zu balls glowing at the end\n",
        c.name, f.framesPerSecond, f.medianRawSeconds * 1000.0, f.worstRawSeconds * 1000.0,
        f.worstDt, f.frames, f.glowingAtEnd, f.ballsAtEnd);
    EXPECT_LE(f.worstDt, kMaxFrameTime) << c.name;
    EXPECT_LT(f.medianRawSeconds, kMaxFrameTime) << c.name << ": the loop runs under 20 fps";
    EXPECT_GT(f.frames, 40u) << c.name;
  }
}

// Without a window manager nothing applies a fullscreen change, so a pass that asks for one
// waits until SDL stops waiting (about 100 ms). That wait stays in the pass that asked, and
// a pass whose F11 presses cancel out asks nothing and so does not wait at all.
TEST_F(FramePacing, F11WithoutAWindowManagerStallsOnlyThePassThatAsks) {
  constexpr double kLongestFullscreenWait = 0.3;  // seconds; SDL's own limit is 0.1 s
  SimState state;
  const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
  const auto timedPass = [&](int presses) {
    for (int i = 0; i < presses; ++i) {
      SDL_Event event{};
      event.type = SDL_EVENT_KEY_DOWN;
      event.key.key = SDLK_F11;
      event.key.down = true;
      SDL_PushEvent(&event);
    }
    const uint64_t start = SDL_GetPerformanceCounter();
    runPass(window_, state, 0.01f);
    return static_cast<double>(SDL_GetPerformanceCounter() - start) / frequency;
  };
  const auto median = [](std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
  };
  for (int i = 0; i < 20; ++i) timedPass(0);
  const double first = timedPass(1);
  timedPass(1);
  std::printf("the first F11: %.1f ms\n", first * 1000.0);
  EXPECT_LT(first, kLongestFullscreenWait);

  const struct {
    int presses;
    bool asks;  // whether the pass asks the window for a change
  } cases[] = {{1, true}, {2, false}, {3, true}, {4, false}};
  for (const auto& c : cases) {
    std::vector<double> own, after;
    for (int i = 0; i < 6; ++i) {
      const bool before = state.fullscreen;
      own.push_back(timedPass(c.presses));
      after.push_back(timedPass(0));
      EXPECT_EQ(state.fullscreen, before != (c.presses % 2 == 1)) << c.presses << " presses";
    }
    std::printf("%d F11 in one pass: median pass %.1f ms (worst %.1f), the pass after %.1f ms\n",
                c.presses, median(own) * 1000.0, *std::max_element(own.begin(), own.end()) * 1000.0,
                median(after) * 1000.0);
    EXPECT_LT(median(own), c.asks ? kLongestFullscreenWait : kMaxFrameTime) << c.presses;
    EXPECT_LT(median(after), kMaxFrameTime) << c.presses << " presses: the wait went on";
  }
}

}  // namespace
