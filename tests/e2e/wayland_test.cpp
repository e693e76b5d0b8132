// Velmora on a Wayland desktop: the real binary, renamed, in a window of a headless sway,
// keys from a virtual keyboard, the title, app id and size read from the compositor's tree.
// The cases every desktop shares (desktop_cases.h) run here on sway, with the ones only sway
// has: the app id, quick F11 presses and an output at scale 2.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/e2e/desktop_cases.h"
#include "tests/e2e/hud_reading.h"
#include "tests/e2e/titles.h"
#include "tests/e2e/wayland.h"
#include "tests/support/test_output.h"

INSTANTIATE_TYPED_TEST_SUITE_P(Sway, DesktopCases, SwayDesktop);

namespace {

const std::string kAppId = "velmora";                        // velmora.desktop
constexpr int32_t kOutputWidth = SwayDesktop::kOutputWidth;  // larger than the window
constexpr int32_t kOutputHeight = SwayDesktop::kOutputHeight;
constexpr int32_t kWindowWidth = 900;
constexpr int32_t kWindowHeight = 700;

// 2 x 2 blocks of one colour, out of all (width / 2) x (height / 2): every one of them when
// a picture of half the size was doubled.
int64_t uniformBlocks(const Image& shot) {
  int64_t count = 0;
  for (int32_t y = 0; y + 1 < shot.height; y += 2) {
    for (int32_t x = 0; x + 1 < shot.width; x += 2) {
      const uint8_t* corner = shot.at(x, y);
      bool same = true;
      for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}}) {
        const uint8_t* other = shot.at(x + dx, y + dy);
        same = same && corner[0] == other[0] && corner[1] == other[1] && corner[2] == other[2];
      }
      count += same ? 1 : 0;
    }
  }
  return count;
}

// Every second pixel of every second row: the picture at window units, for the checks
// written for one pixel per unit.
Image halved(const Image& shot) {
  Image half;
  half.width = shot.width / 2;
  half.height = shot.height / 2;
  for (int32_t y = 0; y < half.height; ++y) {
    for (int32_t x = 0; x < half.width; ++x) {
      const uint8_t* p = shot.at(2 * x, 2 * y);
      half.rgb.insert(half.rgb.end(), p, p + 3);
    }
  }
  return half;
}

// One compositor and one running game per test, for the cases only sway has; both are
// killed however the test ends.
class WaylandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    desktop_.outputScale = outputScale_;
    std::string error;
    ASSERT_TRUE(startGame(desktop_, testOutputPath("wayland-" + testName() + ".log"), error))
        << error;
  }

  void TearDown() override { stopGame(desktop_); }

  static std::string testName() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  CompositorWindow window() { return findWindow(desktop_.compositor, desktop_.game.pid); }
  void press(const std::string& key) { pressKey(desktop_, key); }

  template <typename Predicate>
  bool waitForWindow(Predicate accept, double seconds) {
    const double deadline = nowSeconds() + seconds;
    do {
      const CompositorWindow w = window();
      if (w.found && accept(w)) return true;
      sleepSeconds(0.01);
    } while (nowSeconds() < deadline);
    return false;
  }
  // Pauses the game and waits until the title shows it.
  void pause() {
    press("space");
    ASSERT_TRUE(waitForWindow(
        [](const CompositorWindow& w) { return endsWith(w.title, kPausedSuffix); }, kChangeSeconds))
        << window().title;
  }
  Image screenshot() { return windowPicture(desktop_); }
  // The first screenshot of the given size whose HUD reads cleanly at `scale`, or the last
  // one taken: right after a change of size the game may not have drawn at the new one yet.
  Image settledScreenshot(int32_t width, int32_t height, int32_t scale, double seconds) {
    const double deadline = nowSeconds() + seconds;
    Image shot;
    do {
      shot = screenshot();
      if (shot.width == width && shot.height == height && readHud(shot, scale).problem.empty()) {
        break;
      }
      sleepSeconds(0.02);
    } while (nowSeconds() < deadline);
    return shot;
  }

  int32_t outputScale_ = 1;  // output pixels per layout pixel
  SwayDesktop desktop_;
};

// The same on an output at scale 2, as on a high-density laptop screen.
class WaylandScaledTest : public WaylandTest {
 protected:
  void SetUp() override {
    outputScale_ = 2;
    WaylandTest::SetUp();
  }
};

// The title and the size are the shared start case's; the app id is sway's to show.
TEST_F(WaylandTest, RenamedBinaryKeepsTheDesktopEntrysAppId) {
  EXPECT_EQ(window().appId, kAppId);
}

// Quick F11 presses, a few milliseconds apart, fall into one pass or into neighbouring ones
// while the compositor is still applying the first change: an even number of them must
// still end in the 900 x 700 window and an odd number on the whole output.
TEST_F(WaylandTest, QuickF11PressesEndInTheStateTheirCountAsksFor) {
  pause();
  const std::string before = window().title;
  const struct {
    int presses;
    int gapMs;  // between one press's release and the next press
  } cases[] = {{2, 0}, {2, 3}, {2, 6}, {2, 12}, {4, 0}, {4, 4}, {1, 0}, {3, 0}, {3, 5}};
  for (const auto& c : cases) {
    const std::string label =
        std::to_string(c.presses) + " presses " + std::to_string(c.gapMs) + " ms apart";
    // wtype refuses a sleep of 0: keys with no gap are simply listed one after another.
    const std::string gap = c.gapMs > 0 ? " -s " + std::to_string(c.gapMs) : "";
    std::string keys = "wtype -k F11";
    for (int i = 1; i < c.presses; ++i) keys += gap + " -k F11";
    int status = -1;
    runOnCompositor(desktop_.compositor, keys, &status);
    ASSERT_EQ(status, 0) << keys;
    const bool wantFullscreen = c.presses % 2 == 1;
    const auto settled = [&](const CompositorWindow& w) {
      return wantFullscreen ? w.fullscreen && w.width == kOutputWidth && w.height == kOutputHeight
                            : !w.fullscreen && w.width == kWindowWidth && w.height == kWindowHeight;
    };
    // A window left at the wrong size stays so, and every later case would fail with it.
    waitForWindow(settled, kChangeSeconds);
    sleepSeconds(0.3);  // a late change of size would show by now
    const CompositorWindow w = window();
    ASSERT_TRUE(settled(w)) << label << ": " << (w.fullscreen ? "fullscreen " : "windowed ")
                            << w.width << " x " << w.height;
    if (wantFullscreen) {
      press("F11");  // back to the window for the next case
      ASSERT_TRUE(waitForWindow(
          [](const CompositorWindow& back) {
            return !back.fullscreen && back.width == kWindowWidth && back.height == kWindowHeight;
          },
          kChangeSeconds))
          << label << ": no way back to the window";
    }
  }
  EXPECT_FALSE(waitForExit(desktop_.game, 0.0).has_value()) << "the program ended";
  EXPECT_EQ(window().title, before);
}

// At scale 2 the window keeps its 900 x 700 layout size, but its picture has the output's
// own pixels: 1800 x 1400 and not a doubled 900 x 700 one, with the HUD where it stands at
// scale 1, in window units, only drawn with twice the pixels.
TEST_F(WaylandScaledTest, DrawsAt1800x1400WithTheHudWhereItStandsInWindowUnits) {
  // Edges of the cube, the lines and the balls alone split tens of thousands of blocks.
  constexpr int64_t kFewestSplitBlocks = 5000;
  pause();
  const CompositorWindow w = window();
  EXPECT_EQ(w.width, kWindowWidth);
  EXPECT_EQ(w.height, kWindowHeight);
  const Image shot = settledScreenshot(2 * kWindowWidth, 2 * kWindowHeight, 2, kChangeSeconds);
  EXPECT_TRUE(writePng(testOutputPath("wayland-screenshot-scale2.png"), shot));
  ASSERT_EQ(shot.width, 2 * kWindowWidth);
  ASSERT_EQ(shot.height, 2 * kWindowHeight);

  const int64_t blocks = int64_t{kWindowWidth} * kWindowHeight;
  const int64_t uniform = uniformBlocks(shot);
  std::printf("2 x 2 blocks of one colour: %lld of %lld\n", static_cast<long long>(uniform),
              static_cast<long long>(blocks));
  EXPECT_LE(uniform, blocks - kFewestSplitBlocks) << "the picture is a doubled one";

  const HudReading hud = readHud(shot, 2);
  EXPECT_EQ(hud.problem, "");
  EXPECT_EQ(hud.text, hudTextForTitle(w.title));
  EXPECT_EQ(startFrameFaults(halved(shot)), "") << "the scene is not laid out as at scale 1";
}

TEST_F(WaylandScaledTest, F11GoesFullscreenAndBackAtScaleTwo) {
  pause();
  press("F11");
  EXPECT_TRUE(waitForWindow(
      [](const CompositorWindow& w) {
        return w.fullscreen && w.width == kOutputWidth && w.height == kOutputHeight;
      },
      kChangeSeconds))
      << "not fullscreen on the whole output";
  const Image full = settledScreenshot(2 * kOutputWidth, 2 * kOutputHeight, 2, kChangeSeconds);
  EXPECT_EQ(full.width, 2 * kOutputWidth);
  EXPECT_EQ(full.height, 2 * kOutputHeight);
  EXPECT_EQ(readHud(full, 2).problem, "");
  press("F11");
  EXPECT_TRUE(waitForWindow(
      [](const CompositorWindow& w) {
        return !w.fullscreen && w.width == kWindowWidth && w.height == kWindowHeight;
      },
      kChangeSeconds))
      << "not back to a 900 x 700 window";
  const Image back = settledScreenshot(2 * kWindowWidth, 2 * kWindowHeight, 2, kChangeSeconds);
  EXPECT_EQ(back.width, 2 * kWindowWidth);
  EXPECT_EQ(back.height, 2 * kWindowHeight);
  EXPECT_EQ(readHud(back, 2).problem, "");
  EXPECT_FALSE(waitForExit(desktop_.game, 0.0).has_value()) << "the program ended";
}

}  // namespace
