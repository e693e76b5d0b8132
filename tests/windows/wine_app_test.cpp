// The Windows GUI program under Wine, as a person meets it: a start-up failure shown in a
// message box titled "Velmora" until it is dismissed with Return, then exit code 1; and the
// window on displays at 100, 150 and 200 % (LogPixels 96, 144, 192) on a screen of its own,
// sized by the scale and showing the scale-1 picture. A program for the build machine: it
// drives Wine from outside.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/desktop.h"
#include "tests/e2e/scaled_picture.h"
#include "tests/e2e/titles.h"
#include "tests/support/test_output.h"

namespace {

constexpr double kStartSeconds = 60.0;       // Wine's services start with the first program
constexpr int32_t kLargeScreenWidth = 2048;  // holds 1800 x 1400 with Wine's frame at 200 %
constexpr int32_t kLargeScreenHeight = 1600;
// As on X11 (tests/e2e/scaled_test.cpp): brought down to 900 x 700, only pixels on edges
// and glyphs between the finer pixels differ by more than 64 levels on a channel.
// Measured here: 0.39 % at 200 %, 0.61 % at 150 %; on X11 1 % with the HUD and lines unscaled.
constexpr int32_t kChannelTolerance = 64;
constexpr double kMostDiffering = 0.008;

std::string setting(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string firstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> all;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) all.push_back(line);
  return all;
}

// Waits for a visible top-level X window whose name matches `pattern` (xdotool's regex).
std::string waitForWindow(const std::string& display, const std::string& pattern, double seconds) {
  const double deadline = nowSeconds() + seconds;
  std::string id;
  while (id.empty() && nowSeconds() < deadline) {
    id = firstLine(
        runOnDisplay(display, "xdotool search --onlyvisible --name '" + pattern + "' 2>/dev/null"));
    if (id.empty()) sleepSeconds(0.05);
  }
  return id;
}

// Where an X window lies on the screen.
struct Area {
  std::string id;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

Area areaOf(const std::string& display, const std::string& id) {
  Area area{id};
  for (const std::string& line :
       lines(runOnDisplay(display, "xwininfo -id " + id + " 2>/dev/null"))) {
    const auto value = [&](const char* label, int32_t& into) {
      const size_t at = line.find(label);
      if (at != std::string::npos) into = std::atoi(line.c_str() + at + std::strlen(label));
    };
    value("Absolute upper-left X:", area.x);
    value("Absolute upper-left Y:", area.y);
    value("Width:", area.width);
    value("Height:", area.height);
  }
  return area;
}

// A start-up failure: what provokes it and the start of the line the box must show.
struct FailureCase {
  const char* name;
  const char* file;  // the log's and the screenshot's name
  std::vector<std::string> set;
  std::vector<std::string> unset;
  std::string linePrefix;
};

// Each failure shows its one log line in a box titled "Velmora"; the program waits for the
// box, and exits 1 once Return dismissed it. SDL shows the first box itself; after SDL_Init
// failed, SDL has no driver for a box and Windows' own shows it.
TEST(WineStartFailureTest, EachFailureShowsItsLineInABoxThenExitsOne) {
  const std::string exe = setting("VELMORA_EXE");
  const std::string reader = setting("VELMORA_READ_BOX");
  const std::string display = setting("DISPLAY");
  ASSERT_FALSE(exe.empty() || reader.empty() || display.empty())
      << "VELMORA_EXE, VELMORA_READ_BOX and DISPLAY come from the test run";
  const FailureCase cases[] = {
      {"GL library missing",
       "gl-library-missing",
       {"SDL_OPENGL_LIBRARY=nonesuch.dll"},
       {"SDL_VIDEO_DRIVER"},
       "SDL_CreateWindow failed: "},
      {"SDL_Init failing", "init-failing", {"SDL_VIDEO_DRIVER=nonesuch"}, {}, "SDL_Init failed: "},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> unset = c.unset;
    unset.push_back("WAYLAND_DISPLAY");
    Child game = startChild({"wine", exe}, c.set, unset,
                            testOutputPath(std::string("wine-failure-") + c.file + ".log"));
    int status = -1;
    const std::string read = runOnDisplay(display, "wine '" + reader + "' 2>/dev/null", &status);
    EXPECT_EQ(status, 0) << "no box titled Velmora appeared";
    std::string shown;
    for (const std::string& line : lines(read)) {
      if (line.rfind("text: " + c.linePrefix, 0) == 0) shown = line.substr(6);
    }
    EXPECT_FALSE(shown.empty()) << "the box says:\n" << read;
    std::printf("%s: the box says \"%s\"\n", c.name, shown.c_str());
    // SDL's reason follows, the one for this failure rather than an empty or stale one.
    EXPECT_NE(shown.find("nonesuch", c.linePrefix.size()), std::string::npos) << shown;
    EXPECT_FALSE(waitForExit(game, 0.5).has_value()) << "the program did not wait for the box";

    // Dismissed as a person would: the box has the focus, Return presses its button.
    const std::string box = waitForWindow(display, "^Velmora$", 5.0);
    EXPECT_FALSE(box.empty()) << "no X window for the box";
    if (!box.empty()) {
      const Area at = areaOf(display, box);
      EXPECT_TRUE(writePng(testOutputPath(std::string("wine-failure-box-") + c.file + ".png"),
                           cropImage(takeScreenshot(display), at.x, at.y, at.width, at.height)));
      runOnDisplay(display, "xdotool windowfocus --sync " + box + " 2>/dev/null");
      sleepSeconds(0.2);
      runOnDisplay(display, "xdotool key Return");
    }
    const std::optional<int> code = waitForExit(game, 10.0);
    EXPECT_TRUE(code.has_value()) << "still running 10 s after Return";
    if (code) {
      EXPECT_EQ(*code, 1);
    }
    stopChild(game);
  }
}

// The largest X window below `id`: Wine's child window for the GL client area.
Area clientArea(const std::string& display, const std::string& id) {
  Area best;
  const std::string tree = runOnDisplay(display, "xwininfo -tree -id " + id + " 2>/dev/null");
  for (const std::string& line : lines(tree)) {
    const size_t hex = line.find("0x");
    if (hex == std::string::npos || line.find("Window id") != std::string::npos ||
        line.find("Root window") != std::string::npos ||
        line.find("Parent window") != std::string::npos) {
      continue;
    }
    const Area child = areaOf(display, line.substr(hex, line.find(' ', hex) - hex));
    if (int64_t{child.width} * child.height > int64_t{best.width} * best.height) best = child;
  }
  return best;
}

// The game in a Wine prefix of its own on an Xvfb screen of its own.
class WineScaledTest : public ::testing::Test {
 protected:
  void SetUp() override {
    exe_ = setting("VELMORA_EXE");
    ASSERT_FALSE(exe_.empty()) << "VELMORA_EXE names the program under test";
    const std::string shared = setting("WINEPREFIX");
    ASSERT_FALSE(shared.empty()) << "WINEPREFIX comes from the test run";
    // A copy costs a second where a new prefix costs 16; the display setting stays in it.
    prefix_ = testOutputPath("wine-scaled-prefix");
    std::filesystem::remove_all(prefix_);
    int status = -1;
    runCommand("cp -a '" + shared + "' '" + prefix_ + "'", &status);
    ASSERT_EQ(status, 0) << "cannot copy " << shared;
  }

  void TearDown() override {
    stopServer();
    std::filesystem::remove_all(prefix_);
  }

  std::string wine(const std::string& command, int* status = nullptr) {
    return runOnDisplay(x_.display, "WINEPREFIX='" + prefix_ + "' " + command, status);
  }

  void stopServer() {
    if (x_.display.empty()) return;
    wine("wineserver -k 2>/dev/null");
    stopXServer(x_);
    x_ = XServer{};
  }

  // The picture of the game at `logPixels` on a width x height screen, paused at the start
  // of a new game, with the X window of the whole frame and of the client area.
  struct Run {
    Area frame;
    Area client;
    Image picture;
  };
  Run runAt(int32_t logPixels, int32_t width, int32_t height) {
    Run run;
    stopServer();
    std::string error;
    EXPECT_TRUE(startXServer(x_, width, height, error)) << error;
    if (x_.display.empty()) return run;
    int status = -1;
    wine("wine reg add 'HKCU\\Control Panel\\Desktop' /v LogPixels /t REG_DWORD /d " +
             std::to_string(logPixels) + " /f >/dev/null 2>&1",
         &status);
    EXPECT_EQ(status, 0) << "cannot set LogPixels";
    wine("wineserver -k 2>/dev/null");  // the setting is read when the next session starts

    const std::string name =
        "wine-logpixels" + std::to_string(logPixels) + "-" + std::to_string(width);
    Child game = startChild({"wine", exe_}, {"WINEPREFIX=" + prefix_, "DISPLAY=" + x_.display},
                            {"WAYLAND_DISPLAY", "SDL_VIDEO_DRIVER"}, testOutputPath(name + ".log"));
    const std::string window = waitForWindow(x_.display, "^Velmora", kStartSeconds);
    EXPECT_FALSE(window.empty()) << "no Velmora window appeared";
    if (!window.empty()) {
      const auto title = [&] {
        return firstLine(runOnDisplay(x_.display, "xdotool getwindowname " + window));
      };
      runOnDisplay(x_.display, "xdotool key --window " + window + " space");
      runOnDisplay(x_.display, "xdotool key --window " + window + " r");
      const double deadline = nowSeconds() + 10.0;
      while (title() != kStartTitle + kPausedSuffix && nowSeconds() < deadline) {
        sleepSeconds(0.05);
      }
      EXPECT_EQ(title(), kStartTitle + kPausedSuffix);
      sleepSeconds(0.3);  // the paused frame is on the screen
      run.frame = areaOf(x_.display, window);
      run.client = clientArea(x_.display, window);
      const Image screen = takeScreenshot(x_.display);
      run.picture =
          cropImage(screen, run.client.x, run.client.y, run.client.width, run.client.height);
      EXPECT_TRUE(
          writePng(testOutputPath(name + ".png"),
                   cropImage(screen, run.frame.x, run.frame.y, run.frame.width, run.frame.height)));
    }
    stopChild(game);
    return run;
  }

  std::string exe_;
  std::string prefix_;
  XServer x_;
};

// 100, 150 and 200 %: the window is the scale-1 size times the scale, the HUD bar 40, 60
// and 80 pixels, and the picture the scale-1 one with more pixels.
TEST_F(WineScaledTest, OpensAtTheDisplayScaleWithTheScaleOnePicture) {
  const Run reference = runAt(96, kLargeScreenWidth, kLargeScreenHeight);
  ASSERT_FALSE(reference.picture.rgb.empty());
  EXPECT_EQ(sizeText(reference.picture), "900 x 700");
  EXPECT_EQ(hudBarHeight(reference.picture), 40);
  EXPECT_EQ(startFrameFaults(reference.picture), "");

  const struct {
    int32_t logPixels;
    int32_t width;
    int32_t height;
    int32_t bar;
  } cases[] = {{144, 1350, 1050, 60}, {192, 1800, 1400, 80}};
  for (const auto& c : cases) {
    SCOPED_TRACE("LogPixels " + std::to_string(c.logPixels));
    const Run run = runAt(c.logPixels, kLargeScreenWidth, kLargeScreenHeight);
    ASSERT_FALSE(run.picture.rgb.empty());
    EXPECT_EQ(run.client.width, c.width);
    EXPECT_EQ(run.client.height, c.height);
    EXPECT_EQ(hudBarHeight(run.picture), c.bar);
    const double differing =
        differingFraction(scaledDown(run.picture, 900, 700), reference.picture, kChannelTolerance);
    std::printf("LogPixels %d: %.4f of the pixels differ from scale 1\n", c.logPixels, differing);
    EXPECT_LE(differing, kMostDiffering);
  }
}

// At 200 % on a 1280 x 1024 screen the frame around 1800 x 1400 cannot fit: the client area
// is the largest at 9:7 whose frame fits, so the frame meets one side of the screen.
TEST_F(WineScaledTest, ASmallerScreenGetsTheLargestWindowThatFitsAtNineToSeven) {
  const Run run = runAt(192, 1280, 1024);
  ASSERT_FALSE(run.picture.rgb.empty());
  EXPECT_GE(run.frame.x, 0);
  EXPECT_GE(run.frame.y, 0);
  EXPECT_LE(run.frame.x + run.frame.width, 1280);
  EXPECT_LE(run.frame.y + run.frame.height, 1024);
  EXPECT_TRUE(run.frame.width >= 1279 || run.frame.height >= 1023)
      << "frame " << run.frame.width << " x " << run.frame.height << " leaves room";
  EXPECT_NEAR(static_cast<double>(run.client.width) / run.client.height, 9.0 / 7.0,
              1.0 / run.client.height);
  EXPECT_EQ(hudBarHeight(run.picture), 80);
}

}  // namespace
