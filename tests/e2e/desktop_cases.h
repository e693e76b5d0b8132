// What a person does with the game on any desktop, written once: the start title and size,
// SPACE, R, F11, keys the game does not use, ESC, the desktop's close request and the start
// frame. Each desktop is a plain struct with a `game` field (the game's Child) and these
// free functions overloaded on it:
//   bool startGame(Desktop&, const std::string& logPath, std::string& error)
//       its server, then the game, until the window shows a status title
//   void stopGame(Desktop&)                   the game and the server, however a case ended
//   void pressKey(Desktop&, const std::string& keysym)   an X keysym name: "space", "F11"
//   std::string windowTitle(Desktop&)
//   Image windowPicture(Desktop&)             the window's content as the desktop shows it
//   bool closeWindow(Desktop&)                asks as the window's close button does
//   WindowSize windowSize(Desktop&)
// and these static members:
//   kOutputPrefix       the start of its files' names in the test-output folder
//   kAppliesFullscreen  whether anything makes the window fullscreen when the game asks
//   kQuitSeconds        how long the game may take to end once asked to
// A desktop that applies fullscreen also offers
//   WindowSize fullscreenSize(Desktop&)       the whole screen, fullscreen
// and one whose test program can read the HUD back offers
//   HudReading windowHud(Desktop&, const Image&)
// and its start frame's HUD is read back too. Each program instantiates the cases once:
//   INSTANTIATE_TYPED_TEST_SUITE_P(X11, DesktopCases, X11Desktop);
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "tests/e2e/desktop.h"
#include "tests/e2e/hud_reading.h"
#include "tests/e2e/titles.h"
#include "tests/support/test_output.h"

inline constexpr WindowSize kGameWindow = {900, 700, false};  // the size the game asks for
inline constexpr double kChangeSeconds = 5.0;  // longest a key's effect may take to show

// Names a size in failure messages.
inline void PrintTo(const WindowSize& size, std::ostream* out) {
  *out << size.width << " x " << size.height << (size.fullscreen ? " fullscreen" : " windowed");
}

// One desktop and one running game per case; both go however the case ends.
template <typename Desktop>
class DesktopCases : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(startGame(desktop_, output(testName() + ".log"), error)) << error;
  }
  void TearDown() override { stopGame(desktop_); }

  static std::string testName() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  static std::string output(const std::string& name) {
    return testOutputPath(Desktop::kOutputPrefix + name);
  }
  std::string title() { return windowTitle(desktop_); }
  void press(const std::string& keysym) { pressKey(desktop_, keysym); }
  Image picture() { return windowPicture(desktop_); }
  bool running() { return !waitForExit(desktop_.game, 0.0).has_value(); }

  template <typename Accept>
  bool waitForTitle(Accept accept, double seconds) {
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
  bool waitForSize(const WindowSize& wanted, double seconds) {
    const double deadline = nowSeconds() + seconds;
    do {
      if (windowSize(desktop_) == wanted) return true;
      sleepSeconds(0.01);
    } while (nowSeconds() < deadline);
    return false;
  }
  // Pauses the game and waits until the title shows it.
  void pause() {
    press("space");
    ASSERT_TRUE(waitForTitle([](const std::string& t) { return endsWith(t, kPausedSuffix); },
                             kChangeSeconds))
        << title();
  }
  // Waits for the game to end by itself after a request; its exit code.
  std::optional<int> exitAfterRequest() {
    return waitForExit(desktop_.game, Desktop::kQuitSeconds);
  }

  Desktop desktop_;
};

TYPED_TEST_SUITE_P(DesktopCases);

TYPED_TEST_P(DesktopCases, OpensAt900x700WithTheStartTitle) {
  EXPECT_EQ(this->title(), kStartTitle);
  EXPECT_EQ(windowSize(this->desktop_), kGameWindow);
}

TYPED_TEST_P(DesktopCases, SpaceTogglesThePauseAndAPausedGameStandsStill) {
  this->pause();
  const std::string pausedTitle = this->title();
  const Image first = this->picture();
  sleepSeconds(0.4);  // many frames at any refresh rate
  const Image later = this->picture();
  ASSERT_FALSE(first.rgb.empty()) << "no picture of the window";
  EXPECT_EQ(this->title(), pausedTitle);
  EXPECT_TRUE(first.rgb == later.rgb) << "the paused picture changed";

  this->press("space");
  EXPECT_TRUE(this->waitForTitle([](const std::string& t) { return !endsWith(t, kPausedSuffix); },
                                 kChangeSeconds));
  sleepSeconds(0.3);
  EXPECT_FALSE(this->picture().rgb == later.rgb) << "the game did not resume";
}

TYPED_TEST_P(DesktopCases, ResetStartsANewGameAndKeepsThePause) {
  sleepSeconds(1.5);  // let the game move on
  this->pause();
  const Image played = this->picture();
  this->press("r");
  EXPECT_TRUE(this->waitForTitle(kStartTitle + kPausedSuffix, kChangeSeconds)) << this->title();
  sleepSeconds(0.1);
  EXPECT_FALSE(this->picture().rgb == played.rgb) << "the picture did not reset";

  this->press("space");
  this->press("r");
  EXPECT_TRUE(this->waitForTitle(kStartTitle, kChangeSeconds)) << this->title();
}

// Where the desktop applies fullscreen, the first press fills the screen; wherever it does
// not, the game goes on as it was. The second press always ends in the game's window.
TYPED_TEST_P(DesktopCases, F11TwiceEndsInTheWindowWithTheGameAsItWas) {
  this->pause();
  const std::string before = this->title();
  this->press("F11");
  if constexpr (TypeParam::kAppliesFullscreen) {
    EXPECT_TRUE(this->waitForSize(fullscreenSize(this->desktop_), kChangeSeconds))
        << "not fullscreen on the whole screen but "
        << ::testing::PrintToString(windowSize(this->desktop_));
  } else {
    sleepSeconds(0.2);
  }
  this->press("F11");
  EXPECT_TRUE(this->waitForSize(kGameWindow, kChangeSeconds))
      << "not back to the window but " << ::testing::PrintToString(windowSize(this->desktop_));
  sleepSeconds(0.3);
  EXPECT_TRUE(this->running()) << "the program ended";
  EXPECT_EQ(this->title(), before);
}

TYPED_TEST_P(DesktopCases, UnlistedKeysChangeNothing) {
  this->pause();
  const std::string before = this->title();
  const Image shot = this->picture();
  this->press("a");
  this->press("Return");
  this->press("F1");
  sleepSeconds(0.3);
  EXPECT_EQ(this->title(), before);
  EXPECT_TRUE(this->picture().rgb == shot.rgb);
  EXPECT_TRUE(this->running());
}

TYPED_TEST_P(DesktopCases, EscapeQuitsWithExitCodeZeroAndLogsNothing) {
  this->press("Escape");
  const std::optional<int> code = this->exitAfterRequest();
  ASSERT_TRUE(code.has_value()) << "still running " << TypeParam::kQuitSeconds << " s after ESC";
  EXPECT_EQ(*code, 0);
  EXPECT_TRUE(stderrLines(this->desktop_.game).empty()) << "nothing is logged on a normal quit";
}

TYPED_TEST_P(DesktopCases, CloseRequestQuitsWithExitCodeZero) {
  ASSERT_TRUE(closeWindow(this->desktop_)) << "the close request could not be sent";
  const std::optional<int> code = this->exitAfterRequest();
  ASSERT_TRUE(code.has_value()) << "still running " << TypeParam::kQuitSeconds
                                << " s after the close request";
  EXPECT_EQ(*code, 0);
}

TYPED_TEST_P(DesktopCases, ScreenshotShowsHudCubeAndWindowFrames) {
  this->pause();
  const Image shot = this->picture();
  ASSERT_EQ(shot.width, kGameWindow.width);
  ASSERT_EQ(shot.height, kGameWindow.height);
  EXPECT_TRUE(writePng(this->output("screenshot.png"), shot));
  EXPECT_EQ(startFrameFaults(shot), "");
  if constexpr (requires { windowHud(this->desktop_, shot); }) {
    const HudReading hud = windowHud(this->desktop_, shot);
    EXPECT_EQ(hud.problem, "");
    EXPECT_EQ(hud.text, hudTextForTitle(this->title()));
  }
}

REGISTER_TYPED_TEST_SUITE_P(DesktopCases, OpensAt900x700WithTheStartTitle,
                            SpaceTogglesThePauseAndAPausedGameStandsStill,
                            ResetStartsANewGameAndKeepsThePause,
                            F11TwiceEndsInTheWindowWithTheGameAsItWas, UnlistedKeysChangeNothing,
                            EscapeQuitsWithExitCodeZeroAndLogsNothing,
                            CloseRequestQuitsWithExitCodeZero,
                            ScreenshotShowsHudCubeAndWindowFrames);
