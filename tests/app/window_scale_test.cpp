// The window's scale, size and place: only drivers whose window units are pixels take the
// display scale, the window is the largest at 9:7 whose frame fits the usable area at any
// scale, nonsense from the platform counts as unknown, and the HUD's scale is the one the
// window got.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "app/window_scale.h"

namespace {

const float kNan = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();

std::string areaText(const ScreenArea& a) {
  return std::to_string(a.width) + " x " + std::to_string(a.height) + " at (" +
         std::to_string(a.x) + ", " + std::to_string(a.y) + ")";
}

TEST(WindowScale, OnlyPixelUnitDriversTakeTheDisplayScale) {
  const struct {
    const char* driver;
    float displayScale;
    float pixelsPerWindowUnit;
    float expected;
  } cases[] = {
      {"windows", 1.0f, 1.0f, 1.0f},
      {"windows", 1.5f, 1.0f, 1.5f},
      {"windows", 2.0f, 1.0f, 2.0f},
      {"x11", 2.0f, 1.0f, 2.0f},
      {"x11", 1.0f, 1.0f, 1.0f},
      {"x11", 4.0f, 2.0f, 2.0f},  // the part left to the program
      // The platform scales for the program: the pixel density carries it all.
      {"wayland", 2.0f, 2.0f, 1.0f},
      {"wayland", 2.0f, 1.0f, 1.0f},
      {"emscripten", 2.0f, 2.0f, 1.0f},
      {"offscreen", 2.0f, 1.0f, 1.0f},
      {nullptr, 2.0f, 1.0f, 1.0f},
      // Below 1 or not a number: as at scale 1.
      {"windows", 0.75f, 1.0f, 1.0f},
      {"x11", 2.0f, 0.0f, 1.0f},
      {"x11", kNan, 1.0f, 1.0f},
      {"x11", 2.0f, kNan, 1.0f},
      {"windows", kInfinity, 1.0f, 1.0f},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wantedWindowUnitsPerLayoutUnit(c.driver, c.displayScale, c.pixelsPerWindowUnit),
              c.expected)
        << (c.driver ? c.driver : "(no driver)") << " at " << c.displayScale << " over "
        << c.pixelsPerWindowUnit;
  }
}

// What fitWindow is given and what it must give back.
struct FitCase {
  const char* name;
  float wanted;
  ScreenArea usable;
  ScreenArea bounds;
  WindowBorders borders;
  WindowSize size;  // expected
  int32_t x;
  int32_t y;
  float scale;  // the scale the window is given
};

TEST(WindowScale, TheWindowIsTheLargestAtNineToSevenWhoseFrameFitsAtAnyScale) {
  const ScreenArea fullHd{0, 0, 1920, 1080};
  const FitCase cases[] = {
      // Screens that hold the window: the start size times the scale, centred.
      {"scale 1 on full HD", 1.0f, {0, 0, 1920, 1040}, fullHd, {}, {900, 700}, 510, 170, 1.0f},
      {"150 %", 1.5f, {0, 0, 2560, 1400}, {0, 0, 2560, 1440}, {}, {1350, 1050}, 605, 175, 1.5f},
      {"200 %", 2.0f, {0, 0, 3840, 2100}, {0, 0, 3840, 2160}, {}, {1800, 1400}, 1020, 350, 2.0f},
      {"125 %", 1.25f, {0, 0, 1920, 1040}, fullHd, {}, {1125, 875}, 397, 82, 1.25f},
      {"just fits", 2.0f, {0, 0, 1800, 1400}, {0, 0, 1800, 1400}, {}, {1800, 1400}, 0, 0, 2.0f},
      // Too small for the scaled window: the scale is capped by the fit.
      {"200 % on 1280 x 1024, width decides",
       2.0f,
       {0, 0, 1280, 1024},
       {0, 0, 1280, 1024},
       {},
       {1280, 996},
       0,
       14,
       1280.0f / 900.0f},
      {"200 % on a wide screen, height decides",
       2.0f,
       {0, 0, 3000, 1000},
       {0, 0, 3000, 1000},
       {},
       {1286, 1000},
       857,
       0,
       1000.0f / 700.0f},
      // 150 % on a 1920 x 1080 laptop with a 40-pixel task bar and a frame of 8 + 31 + 8 + 8.
      {"150 % framed over a task bar",
       1.5f,
       {0, 0, 1920, 1040},
       fullHd,
       {31, 8, 8, 8},
       {1287, 1001},
       316,
       31,
       1001.0f / 700.0f},
      // 200 % under a window manager whose title bar is 32 high: the frame's top on screen.
      {"200 % framed on full HD",
       2.0f,
       fullHd,
       fullHd,
       {32, 1, 1, 1},
       {1346, 1047},
       287,
       32,
       1047.0f / 700.0f},
      {"400 % on 1024 x 768",
       4.0f,
       {0, 0, 1024, 768},
       {0, 0, 1024, 768},
       {},
       {987, 768},
       18,
       0,
       768.0f / 700.0f},
      {"a broken 10000 dpi", 104.0f, fullHd, fullHd, {}, {1389, 1080}, 265, 0, 1080.0f / 700.0f},
      // At scale 1 too: smaller, but the HUD and lines stay at scale 1.
      {"scale 1 on 640 x 480",
       1.0f,
       {0, 0, 640, 480},
       {0, 0, 640, 480},
       {},
       {617, 480},
       11,
       0,
       1.0f},
      {"scale 1 on 1366 x 768 over a 40-pixel task bar",
       1.0f,
       {0, 0, 1366, 728},
       {0, 0, 1366, 768},
       {31, 8, 8, 8},
       {886, 689},
       240,
       31,
       1.0f},
      {"scale 2 on 640 x 480",
       2.0f,
       {0, 0, 640, 480},
       {0, 0, 640, 480},
       {},
       {617, 480},
       11,
       0,
       1.0f},
      // A second display to the right, its usable area below a top panel.
      {"a second display",
       2.0f,
       {1920, 30, 1280, 994},
       {1920, 0, 1280, 1024},
       {},
       {1278, 994},
       1921,
       30,
       994.0f / 700.0f},
      // Nonsense counts as unknown: the display's bounds, no borders.
      {"usable area of zero",
       2.0f,
       {0, 0, 0, 0},
       {0, 0, 1280, 1024},
       {},
       {1280, 996},
       0,
       14,
       1280.0f / 900.0f},
      {"usable area negative",
       2.0f,
       {0, 0, -5, 900},
       {0, 0, 1280, 1024},
       {},
       {1280, 996},
       0,
       14,
       1280.0f / 900.0f},
      {"usable area beyond the bounds",
       2.0f,
       {0, 0, 4000, 4000},
       {0, 0, 1280, 1024},
       {},
       {1280, 996},
       0,
       14,
       1280.0f / 900.0f},
      {"borders negative",
       1.0f,
       {0, 0, 640, 480},
       {0, 0, 640, 480},
       {-3, 4, 4, 4},
       {617, 480},
       11,
       0,
       1.0f},
      // LogPixels 100000: a frame wider than the screen; the client still lies inside it.
      {"borders beyond the screen",
       1041.0f,
       {0, 0, 1366, 728},
       {0, 0, 1366, 768},
       {11906, 16, 16, 16},
       {936, 728},
       215,
       0,
       728.0f / 700.0f},
      {"borders wider than the screen",
       4.0f,
       {0, 0, 1024, 768},
       {0, 0, 1024, 768},
       {20, 600, 20, 600},
       {987, 768},
       18,
       0,
       768.0f / 700.0f},
      // No screen known at all: the wanted size where it was put.
      {"no screen", 2.0f, {}, {}, {}, {1800, 1400}, 0, 0, 2.0f},
      {"not a number", kNan, {0, 0, 1920, 1080}, fullHd, {}, {900, 700}, 510, 190, 1.0f},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const WindowFit fit = fitWindow(c.wanted, c.usable, c.bounds, c.borders);
    EXPECT_EQ(fit.size.width, c.size.width);
    EXPECT_EQ(fit.size.height, c.size.height);
    EXPECT_EQ(fit.x, c.x);
    EXPECT_EQ(fit.y, c.y);
    EXPECT_FLOAT_EQ(fit.windowUnitsPerLayoutUnit, c.scale);
    EXPECT_GE(fit.windowUnitsPerLayoutUnit, 1.0f);
    EXPECT_NEAR(static_cast<double>(fit.size.width) / fit.size.height, 9.0 / 7.0,
                1.0 / fit.size.height);
    if (!fit.placed) continue;
    // The client always lies inside the area; with borders that make sense, the frame too.
    EXPECT_GE(fit.x, fit.area.x) << areaText(fit.area);
    EXPECT_GE(fit.y, fit.area.y) << areaText(fit.area);
    EXPECT_LE(fit.x + fit.size.width, fit.area.x + fit.area.width) << areaText(fit.area);
    EXPECT_LE(fit.y + fit.size.height, fit.area.y + fit.area.height) << areaText(fit.area);
    const WindowBorders& b = c.borders;
    const bool sensible = b.top >= 0 && b.left >= 0 && b.bottom >= 0 && b.right >= 0 &&
                          b.left + b.right < fit.area.width && b.top + b.bottom < fit.area.height;
    if (sensible) {
      EXPECT_GE(fit.x - b.left, fit.area.x);
      EXPECT_GE(fit.y - b.top, fit.area.y);
      EXPECT_LE(fit.x + fit.size.width + b.right, fit.area.x + fit.area.width);
      EXPECT_LE(fit.y + fit.size.height + b.bottom, fit.area.y + fit.area.height);
    }
  }
}

TEST(WindowScale, AScaleChangeIsCappedByTheWindowsSizeThen) {
  const struct {
    float wanted;
    WindowSize size;
    float expected;
  } cases[] = {
      {2.0f, {1800, 1400}, 2.0f}, {2.0f, {3000, 3000}, 2.0f},
      {1.5f, {1800, 1400}, 1.5f}, {2.0f, {1280, 996}, 1280.0f / 900.0f},
      {2.0f, {1800, 700}, 1.0f},  // the height decides
      {2.0f, {600, 400}, 1.0f},   // never below 1
      {1.0f, {1800, 1400}, 1.0f}, {kNan, {1800, 1400}, 1.0f},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(scaleForSize(c.wanted, c.size), c.expected)
        << c.wanted << " in " << c.size.width << " x " << c.size.height;
  }
}

}  // namespace
