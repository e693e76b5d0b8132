// The real binary on an X11 display with a scale set the way desktops set it (Xft.dpi
// through xrdb): window units are pixels there, so the window opens at the scale-1 size
// times the display scale, kept inside the screen at 9:7, and shows the scale-1 picture
// with more pixels.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/desktop.h"
#include "tests/e2e/hud_reading.h"
#include "tests/e2e/scaled_picture.h"
#include "tests/e2e/titles.h"
#include "tests/support/test_output.h"

namespace {

constexpr int32_t kLargeScreenWidth = 1920;  // holds an 1800 x 1400 window
constexpr int32_t kLargeScreenHeight = 1440;
// Brought down to 900 x 700, a scaled picture differs from the scale-1 one only where an
// edge or a glyph falls between the finer pixels: a mixed colour there, never a shape of
// its own. A channel more than 64 levels apart makes a pixel differ; those edges give
// 0.39 % (scale 2) and 0.61 % (scale 1.5) of the pixels, a frame whose HUD and lines stay
// at scale 1 gives 1.0 %, a layout at the wrong scale most of the picture.
constexpr int32_t kChannelTolerance = 64;
constexpr double kMostDiffering = 0.008;

// Where the game's window is and what it shows once paused at the start of a new game.
struct ScaledRun {
  int32_t x = -1;
  int32_t y = -1;
  int32_t width = 0;
  int32_t height = 0;
  std::string title;
  Image picture;  // the window's pixels
};

std::string firstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

// The game on one X server, killed with it however the test ends.
struct X11Game {
  XServer x;
  Child game;
  std::string window;

  ~X11Game() {
    stopChild(game);
    stopXServer(x);
  }
  std::string run(const std::string& command) { return runOnDisplay(x.display, command); }
  std::string title() { return firstLine(run("xdotool getwindowname " + window)); }
  bool waitForTitle(const std::string& wanted, double seconds) {
    const double deadline = nowSeconds() + seconds;
    do {
      if (title() == wanted) return true;
      sleepSeconds(0.01);
    } while (nowSeconds() < deadline);
    return false;
  }
};

// Starts the game on a new screen of the given size, `setUp` run on the display first.
void startGame(X11Game& g, int32_t screenWidth, int32_t screenHeight, const std::string& setUp,
               const std::string& logName) {
  std::string error;
  ASSERT_TRUE(startXServer(g.x, screenWidth, screenHeight, error)) << error;
  if (!setUp.empty()) g.run(setUp);
  // XDG_SESSION_TYPE keeps SDL from looking for a Wayland compositor, as in an X11 session.
  g.game = startChild({VELMORA_BINARY}, {"DISPLAY=" + g.x.display, "XDG_SESSION_TYPE=x11"},
                      {"WAYLAND_DISPLAY", "SDL_VIDEO_DRIVER", "SDL_VIDEO_X11_SCALING_FACTOR"},
                      testOutputPath(logName));
  const double deadline = nowSeconds() + 10.0;
  while (g.window.empty() && nowSeconds() < deadline) {
    g.window = firstLine(g.run("xdotool search --onlyvisible --name '^Velmora' 2>/dev/null"));
    if (g.window.empty()) sleepSeconds(0.02);
  }
  ASSERT_FALSE(g.window.empty()) << "no Velmora window appeared";
  g.run("xdotool windowfocus --sync " + g.window);
  const double titled = nowSeconds() + 5.0;
  while (g.title() == "Velmora" && nowSeconds() < titled) sleepSeconds(0.01);
}

// Pauses, then starts a new game, which stays paused: the picture every run can share.
void pauseAtTheStart(X11Game& g) {
  g.run("xdotool key space");
  g.run("xdotool key r");
  ASSERT_TRUE(g.waitForTitle(kStartTitle + kPausedSuffix, 3.0)) << g.title();
  sleepSeconds(0.2);  // the frame of the title's pass is on the screen
}

ScaledRun readWindow(X11Game& g) {
  ScaledRun run;
  run.title = g.title();
  const std::string shell = g.run("xdotool getwindowgeometry --shell " + g.window);
  std::sscanf(shell.substr(shell.find("X=")).c_str(), "X=%d\nY=%d\nWIDTH=%d\nHEIGHT=%d", &run.x,
              &run.y, &run.width, &run.height);
  run.picture = cropImage(takeScreenshot(g.x.display), run.x, run.y, run.width, run.height);
  return run;
}

// The game at Xft.dpi `dpi` on a screen of the given size, paused at the start.
ScaledRun runAtDpi(int32_t dpi, int32_t screenWidth, int32_t screenHeight) {
  X11Game g;
  const std::string name = "x11-dpi" + std::to_string(dpi) + "-" + std::to_string(screenWidth);
  const std::string resources = testOutputPath(name + ".Xresources");
  std::ofstream(resources) << "Xft.dpi: " << dpi << "\n";
  startGame(g, screenWidth, screenHeight, "xrdb -merge " + resources, name + ".log");
  if (::testing::Test::HasFatalFailure()) return {};
  pauseAtTheStart(g);
  if (::testing::Test::HasFatalFailure()) return {};
  ScaledRun run = readWindow(g);
  EXPECT_TRUE(writePng(testOutputPath(name + ".png"), run.picture));
  return run;
}

// At 96 dpi everything is as it always was; at 144 and 192 the window and the HUD grow by
// the scale and the picture is the scale-1 one.
TEST(X11ScaledDisplay, OpensAtTheDisplayScaleWithTheScaleOnePicture) {
  const ScaledRun reference = runAtDpi(96, kLargeScreenWidth, kLargeScreenHeight);
  ASSERT_FALSE(reference.picture.rgb.empty());
  EXPECT_EQ(reference.width, 900);
  EXPECT_EQ(reference.height, 700);
  EXPECT_EQ(hudBarHeight(reference.picture), 40);
  EXPECT_EQ(startFrameFaults(reference.picture), "");

  const struct {
    int32_t dpi;
    int32_t width;
    int32_t height;
    int32_t bar;
  } cases[] = {{144, 1350, 1050, 60}, {192, 1800, 1400, 80}};
  for (const auto& c : cases) {
    SCOPED_TRACE("Xft.dpi " + std::to_string(c.dpi));
    const ScaledRun run = runAtDpi(c.dpi, kLargeScreenWidth, kLargeScreenHeight);
    ASSERT_FALSE(run.picture.rgb.empty());
    EXPECT_EQ(run.width, c.width);
    EXPECT_EQ(run.height, c.height);
    EXPECT_EQ(run.x, (kLargeScreenWidth - c.width) / 2) << "centred on the screen";
    EXPECT_EQ(hudBarHeight(run.picture), c.bar);
    const Image down = scaledDown(run.picture, 900, 700);
    const double differing = differingFraction(down, reference.picture, kChannelTolerance);
    std::printf("Xft.dpi %d: %.4f of the pixels differ from scale 1\n", c.dpi, differing);
    EXPECT_LE(differing, kMostDiffering);
    if (c.width == 1800) {
      const HudReading hud = readHud(run.picture, 2);
      EXPECT_EQ(hud.problem, "");
      EXPECT_EQ(hud.text, hudTextForTitle(run.title));
    }
  }
}

// 1800 x 1400 does not fit 1280 x 1024: the width decides, 1280 x 996 at 9:7, centred,
// with the HUD still at the display's scale.
TEST(X11ScaledDisplay, ASmallerScreenGetsTheLargestWindowThatFitsAtNineToSeven) {
  const ScaledRun run = runAtDpi(192, 1280, 1024);
  ASSERT_FALSE(run.picture.rgb.empty());
  EXPECT_EQ(run.width, 1280);
  EXPECT_EQ(run.height, 996);
  EXPECT_EQ(run.x, 0);
  EXPECT_EQ(run.y, 14);
  EXPECT_EQ(hudBarHeight(run.picture), 80);
}

}  // namespace
