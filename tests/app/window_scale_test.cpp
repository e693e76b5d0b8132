// The window's layout scale and size on a scaled display: only drivers whose window units
// are pixels take the display scale, and the window grows by it inside the usable area.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "app/window_scale.h"

namespace {

TEST(WindowScale, OnlyPixelUnitDriversTakeTheDisplayScale) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float infinity = std::numeric_limits<float>::infinity();
  const struct {
    const char* driver;
    float displayScale;
    float pixelDensity;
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
      {"x11", nan, 1.0f, 1.0f},
      {"x11", 2.0f, nan, 1.0f},
      {"windows", infinity, 1.0f, 1.0f},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(layoutScale(c.driver, c.displayScale, c.pixelDensity), c.expected)
        << (c.driver ? c.driver : "(no driver)") << " at " << c.displayScale << " over "
        << c.pixelDensity;
  }
}

TEST(WindowScale, TheWindowGrowsByTheScaleAndShrinksAtNineToSevenToFit) {
  const struct {
    float scale;
    int32_t available[2];
    WindowSize expected;
  } cases[] = {
      {1.0f, {1920, 1040}, {900, 700}},
      {1.5f, {2560, 1400}, {1350, 1050}},
      {2.0f, {3840, 2100}, {1800, 1400}},
      {1.25f, {1920, 1040}, {1125, 875}},
      {2.0f, {1800, 1400}, {1800, 1400}},  // just fits
      // 150 % on a 1920 x 1080 laptop, less a 40-pixel task bar and 54 of frame.
      {1.5f, {1908, 986}, {1268, 986}},
      {2.0f, {1280, 1024}, {1280, 996}},   // the width decides
      {2.0f, {3000, 1000}, {1286, 1000}},  // the height decides
      {2.0f, {0, 0}, {1800, 1400}},        // no limit known
      {2.0f, {0, 1050}, {1350, 1050}},
  };
  for (const auto& c : cases) {
    const WindowSize size = scaledWindowSize(c.scale, c.available[0], c.available[1]);
    const std::string label = "scale " + std::to_string(c.scale) + " in " +
                              std::to_string(c.available[0]) + " x " +
                              std::to_string(c.available[1]);
    EXPECT_EQ(size.width, c.expected.width) << label;
    EXPECT_EQ(size.height, c.expected.height) << label;
    if (c.available[0] > 0) {
      EXPECT_LE(size.width, c.available[0]) << label;
    }
    if (c.available[1] > 0) {
      EXPECT_LE(size.height, c.available[1]) << label;
    }
    EXPECT_NEAR(static_cast<double>(size.width) / size.height, 9.0 / 7.0, 1.0 / size.height)
        << label;
  }
}

}  // namespace
