// The icon as drawn on the offscreen context, and the PNGs committed from it: the cube's
// faces on a transparent ground, at every installed size.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <string>

#include "tests/icon/icon_scene.h"
#include "tests/support/test_output.h"

namespace {

constexpr int32_t kInstalledSides[] = {48, 128, 256};
// Mean difference allowed between a committed icon and a fresh drawing, in 8-bit levels
// per channel: room for another Mesa's rounding, far below a changed picture.
constexpr double kMeanLevelTolerance = 3.0;

class IconTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(openIconCanvas(canvas, error)) << error;
  }
  void TearDown() override { closeIconCanvas(canvas); }
  BedWindow canvas;
};

// Pixels of `icon` that are opaque and close to the colour (r, g, b).
int32_t countNear(const IconImage& icon, int r, int g, int b) {
  int32_t count = 0;
  for (int32_t y = 0; y < icon.side; ++y) {
    for (int32_t x = 0; x < icon.side; ++x) {
      const uint8_t* p = icon.at(x, y);
      if (p[3] == 255 && std::abs(p[0] - r) < 70 && std::abs(p[1] - g) < 70 &&
          std::abs(p[2] - b) < 70)
        ++count;
    }
  }
  return count;
}

TEST_F(IconTest, CubeStandsOnATransparentGround) {
  const IconImage icon = drawIcon(48);
  stbi_write_png(testOutputPath("icon-48.png").c_str(), icon.side, icon.side, 4, icon.rgba.data(),
                 4 * icon.side);
  ASSERT_EQ(icon.side, 48);
  // Corners and edge midpoints are ground; the middle is the cube.
  const std::pair<int32_t, int32_t> ground[] = {{0, 0},   {47, 0}, {0, 47},
                                                {47, 47}, {24, 0}, {0, 24}};
  for (const auto& [x, y] : ground) EXPECT_EQ(icon.at(x, y)[3], 0) << "at " << x << "," << y;
  EXPECT_EQ(icon.at(24, 24)[3], 255);
  // The three faces turned toward the eye, lit: red (z = 1), yellow (x = 1), cyan (y = 1).
  EXPECT_GT(countNear(icon, 230, 20, 20), 40);
  EXPECT_GT(countNear(icon, 230, 230, 20), 40);
  EXPECT_GT(countNear(icon, 0, 200, 230), 40);
  // The faces turned away do not show: green (z = -1) only as the green ball.
  EXPECT_LT(countNear(icon, 0, 110, 20), 40);
}

TEST_F(IconTest, CommittedPngsAreTheDrawingAtEverySize) {
  for (int32_t side : kInstalledSides) {
    const std::string size = std::to_string(side) + "x" + std::to_string(side);
    const std::string path = std::string(VELMORA_ICON_THEME_DIR) + "/" + size + "/apps/velmora.png";
    int width = 0, height = 0, channels = 0;
    uint8_t* committed = stbi_load(path.c_str(), &width, &height, &channels, 4);
    ASSERT_NE(committed, nullptr) << path << ": " << stbi_failure_reason();
    EXPECT_EQ(width, side) << path;
    EXPECT_EQ(height, side) << path;
    EXPECT_EQ(channels, 4) << path << " has no alpha channel";
    if (width == side && height == side) {
      const IconImage drawn = drawIcon(side);
      double difference = 0.0;
      for (size_t i = 0; i < drawn.rgba.size(); ++i)
        difference += std::abs(int(drawn.rgba[i]) - int(committed[i]));
      EXPECT_LT(difference / double(drawn.rgba.size()), kMeanLevelTolerance)
          << path << " differs from the drawing: run scripts/icons.sh";
    }
    stbi_image_free(committed);
  }
}

}  // namespace
