// The game on displays where it scales itself, written once for every desktop whose window
// units are pixels (X11, Windows under Wine): at scale 1 as it always was; at 150 and 200 %
// on a screen that holds it, the scale-1 size and picture times the scale; and on the
// screens people have (small ones, high scales, a window manager's frame, a task bar, a
// broken setting) the whole window on the screen at 9:7, with the HUD at the scale the
// window got. Each desktop is a plain struct with this free function overloaded on it:
//   ScaledRun runScaled(Desktop&, const ScaledScreen&, const std::string& name)
//       a server with that screen and scale, the game paused at the start of a new game,
//       where its window lies and what it shows; everything it started is stopped again
// and these static members:
//   kOutputPrefix   the start of its files' names in the test-output folder
//   kSetting        the desktop's name for the scale setting, for messages
//   kLargeScreen    a screen that holds 1800 x 1400 with the frame around it
// and one whose test program can read the HUD back offers
//   HudReading windowHud(Desktop&, const Image&, int32_t pixelsPerLayoutUnit)
// and its 200 % picture's HUD is read back too.
// Each program instantiates the cases once:
//   INSTANTIATE_TYPED_TEST_SUITE_P(X11, ScaledDisplayCases, X11ScaledDesktop);
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "tests/e2e/desktop.h"
#include "tests/e2e/hud_reading.h"
#include "tests/e2e/scaled_picture.h"
#include "tests/support/test_output.h"

// One screen and its scale setting.
struct ScaledScreen {
  int32_t width = 0;
  int32_t height = 0;
  int32_t dpi = 96;        // the desktop's setting; 96 is scale 1
  bool furnished = false;  // as people have it: a window manager's frames (X11), a task bar (Wine)
};

// Where the game's window lies and what it shows, in screen pixels.
struct ScaledRun {
  std::string title;
  Area usable;    // what the desktop leaves to windows
  Area frame;     // the window with its frame (the client where nothing frames it)
  Area client;    // the game's drawing
  Image picture;  // the client's pixels
};

inline constexpr int32_t kStartWidth = 900;  // the game's window at scale 1
inline constexpr int32_t kStartHeight = 700;
inline constexpr int32_t kScaleOneBar = 40;  // the HUD bar at scale 1, pixels
// Brought down to 900 x 700, a scaled picture differs from the scale-1 one only where an
// edge or a glyph falls between the finer pixels: a mixed colour there, never a shape of
// its own. A channel more than 64 levels apart makes a pixel differ; those edges give
// 0.39 % (scale 2) and 0.61 % (scale 1.5) of the pixels, a frame whose HUD and lines stay
// at scale 1 gives 1.0 %, a layout at the wrong scale most of the picture.
inline constexpr int32_t kChannelTolerance = 64;
inline constexpr double kMostDiffering = 0.008;
// Below 1.25 pixels per layout unit nearly every edge lands half a pixel off its scale-1
// place, and more differ: 1.16 % at 1.097 (987 x 768 on X11).
inline constexpr double kNearOneScale = 1.25;
inline constexpr double kMostDifferingNearOne = 0.015;

inline std::string areaText(const Area& a) {
  return std::to_string(a.width) + " x " + std::to_string(a.height) + " at (" +
         std::to_string(a.x) + ", " + std::to_string(a.y) + ")";
}

inline bool holds(const Area& outer, const Area& inner) {
  return inner.x >= outer.x && inner.y >= outer.y &&
         inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

template <typename Desktop>
class ScaledDisplayCases : public ::testing::Test {
 protected:
  // The game on `screen`, its window's picture written for a person to look at.
  ScaledRun run(const ScaledScreen& screen) {
    const std::string name = std::string(Desktop::kOutputPrefix) + "dpi" +
                             std::to_string(screen.dpi) + "-" + std::to_string(screen.width) + "x" +
                             std::to_string(screen.height) + (screen.furnished ? "-furnished" : "");
    ScaledRun result = runScaled(desktop_, screen, name);
    if (!result.picture.rgb.empty()) {
      EXPECT_TRUE(writePng(testOutputPath(name + ".png"), result.picture));
    }
    std::printf("%s %d on %d x %d%s: client %s, frame %s, usable %s, HUD bar %d\n",
                Desktop::kSetting, screen.dpi, screen.width, screen.height,
                screen.furnished ? " furnished" : "", areaText(result.client).c_str(),
                areaText(result.frame).c_str(), areaText(result.usable).c_str(),
                hudBarHeight(result.picture));
    return result;
  }
  // The scale-1 picture every scaled one is set against.
  ScaledRun reference() {
    const ScaledRun result = run({Desktop::kLargeScreen.width, Desktop::kLargeScreen.height});
    EXPECT_EQ(sizeText(result.picture), "900 x 700");
    EXPECT_EQ(hudBarHeight(result.picture), kScaleOneBar);
    EXPECT_EQ(startFrameFaults(result.picture), "");
    return result;
  }

  Desktop desktop_;
};

TYPED_TEST_SUITE_P(ScaledDisplayCases);

// At scale 1 everything is as it always was; at 150 and 200 % the window and the HUD grow
// by the scale, centred on the screen, and the picture is the scale-1 one.
TYPED_TEST_P(ScaledDisplayCases, OpensAtTheDisplayScaleWithTheScaleOnePicture) {
  const ScaledRun scaleOne = this->reference();
  ASSERT_FALSE(scaleOne.picture.rgb.empty());
  const struct {
    int32_t dpi;
    int32_t width;
    int32_t height;
    int32_t bar;
  } cases[] = {{144, 1350, 1050, 60}, {192, 1800, 1400, 80}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(TypeParam::kSetting) + " " + std::to_string(c.dpi));
    const ScaledRun run =
        this->run({TypeParam::kLargeScreen.width, TypeParam::kLargeScreen.height, c.dpi});
    ASSERT_FALSE(run.picture.rgb.empty());
    EXPECT_EQ(run.client.width, c.width);
    EXPECT_EQ(run.client.height, c.height);
    EXPECT_NEAR(run.frame.x - run.usable.x,
                run.usable.x + run.usable.width - run.frame.x - run.frame.width, 1)
        << "centred: frame " << areaText(run.frame) << " on " << areaText(run.usable);
    EXPECT_EQ(hudBarHeight(run.picture), c.bar);
    const Image down = scaledDown(run.picture, kStartWidth, kStartHeight);
    const double differing = differingFraction(down, scaleOne.picture, kChannelTolerance);
    std::printf("%s %d: %.4f of the pixels differ from scale 1\n", TypeParam::kSetting, c.dpi,
                differing);
    EXPECT_LE(differing, kMostDiffering);
    if constexpr (requires { windowHud(this->desktop_, run.picture, 2); }) {
      if (c.width == 2 * kStartWidth) {
        const HudReading hud = windowHud(this->desktop_, run.picture, 2);
        EXPECT_EQ(hud.problem, "");
        EXPECT_EQ(hud.text, hudTextForTitle(run.title));
      }
    }
  }
}

// On every screen, the window's frame lies inside what the desktop leaves to windows and
// its client keeps 9:7; where the scaled window does not fit it is the largest that does,
// at scale 1 too; the HUD is drawn at the scale the window got (the display's, capped by
// the fit, never below 1), so on a screen that holds 900 x 700 the picture is the scale-1
// one. Where the frame alone is larger than the screen (a broken setting), the client
// still lies inside the screen.
TYPED_TEST_P(ScaledDisplayCases, EveryScreenHoldsTheWholeWindowAtNineToSeven) {
  const ScaledRun scaleOne = this->reference();
  ASSERT_FALSE(scaleOne.picture.rgb.empty());
  const ScaledScreen screens[] = {
      {1280, 1024, 192, false},   {1920, 1080, 192, true}, {1280, 720, 96, true},
      {640, 480, 96, false},      {640, 480, 192, false},  {640, 480, 384, false},
      {1024, 768, 96, false},     {1024, 768, 192, false}, {1024, 768, 384, false},
      {1920, 1080, 10000, false}, {1366, 768, 192, true},  {1366, 768, 100000, false},
      {1366, 768, 4000, false},
  };
  for (const ScaledScreen& screen : screens) {
    if (screen.dpi > TypeParam::kHighestDpi) {
      std::printf("%s %d left out: the desktop itself fails there\n", TypeParam::kSetting,
                  screen.dpi);
      continue;
    }
    SCOPED_TRACE(std::string(TypeParam::kSetting) + " " + std::to_string(screen.dpi) + " on " +
                 std::to_string(screen.width) + " x " + std::to_string(screen.height) +
                 (screen.furnished ? ", furnished" : ""));
    const ScaledRun run = this->run(screen);
    ASSERT_FALSE(run.picture.rgb.empty());
    const Area& c = run.client;
    const Area& f = run.frame;
    const Area& u = run.usable;
    const Area whole{"", 0, 0, screen.width, screen.height};
    EXPECT_TRUE(holds(whole, u)) << "usable " << areaText(u);
    // The frame inside the usable area, unless the frame alone does not fit in it.
    const bool frameFits = f.width - c.width < u.width && f.height - c.height < u.height;
    if (frameFits) {
      EXPECT_TRUE(holds(u, f)) << "frame " << areaText(f) << " on " << areaText(u);
    } else {
      EXPECT_TRUE(holds(whole, c)) << "client " << areaText(c);
    }
    EXPECT_NEAR(static_cast<double>(c.width) / c.height, 9.0 / 7.0, 1.0 / c.height) << areaText(c);
    // The wanted size where it fits, else the largest that does.
    const float wanted = static_cast<float>(screen.dpi) / 96.0f;
    const Area& fitted = frameFits ? f : c;
    const Area wantedArea{
        "", 0, 0, static_cast<int32_t>(std::lround(kStartWidth * wanted)) + f.width - c.width,
        static_cast<int32_t>(std::lround(kStartHeight * wanted)) + f.height - c.height};
    if (frameFits && wantedArea.width <= u.width && wantedArea.height <= u.height) {
      EXPECT_EQ(c.width, wantedArea.width - (f.width - c.width));
      EXPECT_EQ(c.height, wantedArea.height - (f.height - c.height));
    } else {
      EXPECT_TRUE(fitted.width >= u.width - 1 || fitted.height >= u.height - 1)
          << areaText(fitted) << " leaves room in " << areaText(u);
    }
    // A window the game sized itself is centred there.
    if (c.width != kStartWidth || c.height != kStartHeight) {
      EXPECT_NEAR(fitted.x - u.x, u.x + u.width - fitted.x - fitted.width, 1) << areaText(fitted);
      EXPECT_NEAR(fitted.y - u.y, u.y + u.height - fitted.y - fitted.height, 1) << areaText(fitted);
    }
    // The HUD at the scale the window got.
    const double given =
        std::max(1.0, std::min({static_cast<double>(wanted), c.width / double{kStartWidth},
                                c.height / double{kStartHeight}}));
    EXPECT_NEAR(hudBarHeight(run.picture), kScaleOneBar * given, 1.0)
        << "at " << given << " pixels per layout unit";
    if (c.width >= kStartWidth && c.height >= kStartHeight) {
      const Image down = scaledDown(run.picture, kStartWidth, kStartHeight);
      const double differing = differingFraction(down, scaleOne.picture, kChannelTolerance);
      std::printf("  %.4f of the pixels differ from scale 1\n", differing);
      EXPECT_LE(differing, given < kNearOneScale ? kMostDifferingNearOne : kMostDiffering);
    }
  }
}

REGISTER_TYPED_TEST_SUITE_P(ScaledDisplayCases, OpensAtTheDisplayScaleWithTheScaleOnePicture,
                            EveryScreenHoldsTheWholeWindowAtNineToSeven);
