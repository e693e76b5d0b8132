// Velmora used the way a person uses it: the real binary in a real window on an Xvfb
// display, keys pressed with xdotool, the title read back through X11, screenshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/e2e/desktop.h"
#include "tests/e2e/hud_reading.h"
#include "tests/support/test_output.h"

namespace {

const std::string kStartTitle =
    "Velmora  |  Balls: 4/64  |  Lost: 0  |  SPACE Pause  |  R Reset  |  F11 Fullscreen  |  "
    "ESC Exit";
const std::string kPausedSuffix = "  |  PAUSED";
// What a display manager sets for an X11 session. Without it SDL also looks for a Wayland
// compositor, and in a person's Wayland session the game would open there instead of on
// Xvfb. (With no runtime directory at all the game leaves Wayland out by itself.)
const std::string kX11Session = "XDG_SESSION_TYPE=x11";
constexpr int32_t kScreenWidth = 900;  // the screen is the window's size: no window manager
constexpr int32_t kScreenHeight = 700;

std::string outputPath(const std::string& name) {
  return testOutputPath(name);
}

// One Xvfb display and one running game per test; both are killed however the test ends.
class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(startXServer(x_, kScreenWidth, kScreenHeight, error)) << error;
    std::vector<std::string> set = {"DISPLAY=" + x_.display, kX11Session};
    set.insert(set.end(), environment_.begin(), environment_.end());
    game_ = startChild({VELMORA_BINARY}, set, {"WAYLAND_DISPLAY", "SDL_VIDEO_DRIVER"},
                       outputPath(testName() + ".log"));
    const double deadline = nowSeconds() + 10.0;
    while (window_.empty() && nowSeconds() < deadline) {
      window_ = firstLine(run("xdotool search --onlyvisible --name '^Velmora' 2>/dev/null"));
      if (window_.empty()) sleepSeconds(0.02);
    }
    ASSERT_FALSE(window_.empty()) << "no Velmora window appeared";
    run("xdotool windowfocus --sync " + window_);
    // The first pass replaces the creation title "Velmora" with the status line.
    ASSERT_TRUE(waitForTitle([](const std::string& t) { return t != "Velmora"; }, 5.0));
  }

  void TearDown() override {
    stopChild(game_);
    stopXServer(x_);
  }

  static std::string testName() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  static std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }
  std::string run(const std::string& command, int* status = nullptr) {
    return runOnDisplay(x_.display, command, status);
  }
  std::string title() { return firstLine(run("xdotool getwindowname " + window_)); }
  void press(const std::string& key) { run("xdotool key " + key); }

  template <typename Predicate>
  bool waitForTitle(Predicate accept, double seconds) {
    const double deadline = nowSeconds() + seconds;
    do {
      if (accept(title())) return true;
      sleepSeconds(0.01);
    } while (nowSeconds() < deadline);
    return false;
  }
  bool waitForTitle(const std::string& wanted, double seconds) {
    return waitForTitle([&](const std::string& t) { return t == wanted; }, seconds);
  }
  // Pauses the game and waits until the title shows it.
  void pause() {
    press("space");
    ASSERT_TRUE(waitForTitle([](const std::string& t) { return endsWith(t, kPausedSuffix); }, 2.0))
        << title();
  }

  std::vector<std::string> environment_;  // more for the game, "NAME=value"
  XServer x_;
  Child game_;
  std::string window_;
};

TEST_F(DesktopTest, OpensAt900x700WithTheStartTitle) {
  EXPECT_EQ(title(), kStartTitle);
  const std::string geometry = run("xdotool getwindowgeometry " + window_);
  EXPECT_NE(geometry.find("Geometry: 900x700"), std::string::npos) << geometry;
}

TEST_F(DesktopTest, SpaceTogglesThePauseAndAPausedGameStandsStill) {
  pause();
  const std::string pausedTitle = title();
  const Image first = takeScreenshot(x_.display);
  sleepSeconds(0.4);  // many frames at any refresh rate
  const Image later = takeScreenshot(x_.display);
  ASSERT_FALSE(first.rgb.empty());
  EXPECT_EQ(title(), pausedTitle);
  EXPECT_TRUE(first.rgb == later.rgb) << "the paused picture changed";

  press("space");
  EXPECT_TRUE(waitForTitle([](const std::string& t) { return !endsWith(t, kPausedSuffix); }, 2.0));
  sleepSeconds(0.3);
  EXPECT_FALSE(takeScreenshot(x_.display).rgb == later.rgb) << "the game did not resume";
}

TEST_F(DesktopTest, ResetStartsANewGameAndKeepsThePause) {
  sleepSeconds(1.5);  // let the game move on
  pause();
  const Image played = takeScreenshot(x_.display);
  press("r");
  EXPECT_TRUE(waitForTitle(kStartTitle + kPausedSuffix, 2.0)) << title();
  sleepSeconds(0.1);
  EXPECT_FALSE(takeScreenshot(x_.display).rgb == played.rgb) << "the picture did not reset";

  press("space");
  press("r");
  EXPECT_TRUE(waitForTitle(kStartTitle, 2.0)) << title();
}

TEST_F(DesktopTest, F11TwiceKeepsTheGameAsItWas) {
  pause();
  const std::string before = title();
  press("F11");
  sleepSeconds(0.2);
  press("F11");
  sleepSeconds(0.3);
  EXPECT_FALSE(waitForExit(game_, 0.0).has_value()) << "the program ended";
  EXPECT_EQ(title(), before);
}

TEST_F(DesktopTest, UnlistedKeysChangeNothing) {
  pause();
  const std::string before = title();
  const Image shot = takeScreenshot(x_.display);
  press("a");
  press("Return");
  press("F1");
  sleepSeconds(0.3);
  EXPECT_EQ(title(), before);
  EXPECT_TRUE(takeScreenshot(x_.display).rgb == shot.rgb);
  EXPECT_FALSE(waitForExit(game_, 0.0).has_value());
}

TEST_F(DesktopTest, EscapeQuitsWithExitCodeZeroWithinASecond) {
  press("Escape");
  const std::optional<int> code = waitForExit(game_, 1.0);
  ASSERT_TRUE(code.has_value()) << "still running a second after ESC";
  EXPECT_EQ(*code, 0);
  EXPECT_TRUE(stderrLines(game_).empty()) << "nothing is logged on a normal quit";
}

TEST_F(DesktopTest, CloseButtonQuitsWithExitCodeZero) {
  int status = -1;
  run(std::string(CLOSE_WINDOW_TOOL) + " " + window_, &status);
  ASSERT_EQ(status, 0);
  const std::optional<int> code = waitForExit(game_, 1.0);
  ASSERT_TRUE(code.has_value()) << "still running a second after the close request";
  EXPECT_EQ(*code, 0);
}

TEST_F(DesktopTest, ScreenshotShowsHudCubeAndWindowFrames) {
  pause();
  const Image shot = takeScreenshot(x_.display);
  ASSERT_EQ(shot.width, kScreenWidth);
  ASSERT_EQ(shot.height, kScreenHeight);
  ASSERT_TRUE(writePng(outputPath("screenshot.png"), shot));
  EXPECT_EQ(startFrameFaults(shot), "");
  const HudReading hud = readHud(shot, 1);
  EXPECT_EQ(hud.problem, "");
  EXPECT_EQ(hud.text, hudTextForTitle(title()));
}

// The desktop finds the window's icon through WM_CLASS's class, which must be the desktop
// entry's id whatever the binary's file is called; the instance is the file's name.
TEST(WindowIdentity, RenamedBinaryKeepsTheDesktopEntryIdInWmClass) {
  XServer x;
  std::string error;
  ASSERT_TRUE(startXServer(x, kScreenWidth, kScreenHeight, error)) << error;
  const std::string renamed = outputPath("renamed-game");
  std::filesystem::copy_file(VELMORA_BINARY, renamed,
                             std::filesystem::copy_options::overwrite_existing);
  Child game = startChild({renamed}, {"DISPLAY=" + x.display, kX11Session},
                          {"WAYLAND_DISPLAY", "SDL_VIDEO_DRIVER", "SDL_APP_ID"},
                          outputPath("renamed-game.log"));
  std::string window;
  const double deadline = nowSeconds() + 10.0;
  while (window.empty() && nowSeconds() < deadline) {
    const std::string found =
        runOnDisplay(x.display, "xdotool search --onlyvisible --name '^Velmora' 2>/dev/null");
    window = found.substr(0, found.find('\n'));
    if (window.empty()) sleepSeconds(0.02);
  }
  const std::string wmClass =
      window.empty() ? "" : runOnDisplay(x.display, "xprop -id " + window + " WM_CLASS");
  stopChild(game);
  stopXServer(x);
  ASSERT_FALSE(window.empty()) << "no Velmora window appeared";
  EXPECT_EQ(wmClass, "WM_CLASS(STRING) = \"renamed-game\", \"velmora\"\n");
}

// The real binary's start-up failures, each one line through SDL's log and exit code 1.
// The context failure comes from a preloaded stand-in for a driver that refuses every
// context; it also records the release calls, which must destroy the window before SDL_Quit.
struct FailureCase {
  const char* name;
  std::vector<std::string> set;
  std::vector<std::string> unset;
  const char* linePrefix;
  bool refuseContext;
};

TEST(StartUpFailure, RealBinaryLogsOneLineReleasesAndExitsWithOne) {
  const FailureCase cases[] = {
      {"no display",
       {"XDG_SESSION_TYPE=tty"},  // a text console or a remote shell
       {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEO_DRIVER"},
       "SDL_Init failed: ",
       false},
      {"dummy driver", {"SDL_VIDEO_DRIVER=dummy"}, {}, "SDL_CreateWindow failed: ", false},
      {"context refused",
       {"SDL_VIDEO_DRIVER=offscreen"},
       {},
       "SDL_GL_CreateContext failed: the driver refused the context",
       true},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string callLog = outputPath(std::string("failure-") + c.name + "-calls.log");
    std::remove(callLog.c_str());
    std::vector<std::string> set = c.set;
    if (c.refuseContext) {
      set.push_back("VELMORA_CALL_LOG=" + callLog);
      set.push_back(std::string("LD_PRELOAD=") + REFUSE_CONTEXT_LIBRARY);
    }
    Child game = startChild({VELMORA_BINARY}, set, c.unset,
                            outputPath(std::string("failure-") + c.name + ".log"));
    const std::optional<int> code = waitForExit(game, 10.0);
    stopChild(game);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 1);
    const std::vector<std::string> lines = stderrLines(game);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind(c.linePrefix, 0), 0u) << lines[0];
    if (c.refuseContext) {
      std::vector<std::string> calls;
      std::ifstream in(callLog);
      for (std::string line; std::getline(in, line);) calls.push_back(line);
      const std::vector<std::string> expected = {"SDL_GL_CreateContext", "SDL_DestroyWindow",
                                                 "SDL_Quit"};
      EXPECT_EQ(calls, expected);
    }
  }
}

}  // namespace
