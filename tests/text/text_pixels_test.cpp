// The HUD bar and a wall counter on a real GL context (Mesa through SDL's offscreen
// driver): pixels read back and compared with where the layout and the projection put them.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "sim/state.h"
#include "tests/support/offscreen.h"
#include "tests/support/test_output.h"
#include "text/font.h"
#include "text/hud.h"
#include "text/wall_counters.h"

namespace {

using Rgb = std::array<int32_t, 3>;

constexpr int32_t kColorTolerance = 2;  // 8-bit steps allowed for rounding in the rasteriser
constexpr Rgb kBlack = {0, 0, 0};
constexpr Rgb kSeparator = {31, 31, 56};      // (0.12, 0.12, 0.22)
constexpr Rgb kHudText = {184, 255, 184};     // (0.72, 1, 0.72)
constexpr Rgb kCounter = {166, 255, 166};     // (0.65, 1, 0.65)
constexpr Rgb kBackground = {128, 128, 128};  // the clear colour behind the HUD test

// Offscreen window and context with the game's start-up state, and its size in pixels.
class TextPixels : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(openGameGl(gl, error)) << error;
    SDL_GetWindowSizeInPixels(gl.window, &width, &height);
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    glViewport(0, 0, width, height);
  }
  void TearDown() override { closeGameGl(gl); }

  // Saves the frame for a person to look at.
  void save(const Image& image, const std::string& name) {
    EXPECT_TRUE(writePng(testOutputPath(name), image)) << name;
  }

  BedWindow gl;
  int32_t width = 0;
  int32_t height = 0;
};

// The pixel's colour.
Rgb pixel(const Image& image, int32_t x, int32_t y) {
  const uint8_t* p = image.at(x, y);
  return {p[0], p[1], p[2]};
}

// True when `actual` is within the tolerance of `expected` in every channel.
bool closeTo(const Rgb& actual, const Rgb& expected) {
  for (size_t i = 0; i < 3; ++i) {
    if (std::abs(actual[i] - expected[i]) > kColorTolerance) return false;
  }
  return true;
}

// A colour for messages.
std::string show(const Rgb& color) {
  std::ostringstream text;
  text << "(" << color[0] << ", " << color[1] << ", " << color[2] << ")";
  return text.str();
}

// Whether the HUD layout lights pixel (x, y): text from (16, 11), cells of 3 pixels.
bool hudTextLit(const std::string& text, int32_t x, int32_t y) {
  if (x < 16 || y < 11) return false;
  const int32_t slot = (x - 16) / 18;
  const int32_t column = (x - 16) % 18 / 3;
  const int32_t row = (y - 11) / 3;
  if (slot >= static_cast<int32_t>(text.size()) || column >= 5 || row >= 7) return false;
  return glyphRow(text[slot], row)[column] == '#';
}

TEST_F(TextPixels, HudBarSeparatorAndText) {
  glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  drawHud(width, height, 4, 0, false, 0);
  const Image image = readBackBuffer(width, height);
  save(image, "text_hud.png");

  // Rows 0 to 38: black, except the lit text cells, which are pale green.
  const std::string text = "BALLS:4  LOST:0";
  int32_t wrong = 0;
  std::string firstWrong;
  for (int32_t y = 0; y < 39; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const Rgb expected = hudTextLit(text, x, y) ? kHudText : kBlack;
      const Rgb actual = pixel(image, x, y);
      if (!closeTo(actual, expected) && wrong++ == 0) {
        firstWrong = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + show(actual) +
                     ", expected " + show(expected);
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "bar pixels off, the first " << firstWrong;

  // Row 39 is the separator across the whole width; row 40 is the scene again.
  for (int32_t x = 0; x < width; ++x) {
    ASSERT_TRUE(closeTo(pixel(image, x, 39), kSeparator))
        << "separator at x " << x << ": " << show(pixel(image, x, 39));
    ASSERT_TRUE(closeTo(pixel(image, x, 40), kBackground))
        << "below the bar at x " << x << ": " << show(pixel(image, x, 40));
  }

  // The "B": every pixel of each of its cells, lit ones pale green, dark ones black.
  for (int32_t row = 0; row < kGlyphRows; ++row) {
    for (int32_t column = 0; column < kGlyphColumns; ++column) {
      const bool lit = glyphRow('B', row)[column] == '#';
      for (int32_t dy = 0; dy < 3; ++dy) {
        for (int32_t dx = 0; dx < 3; ++dx) {
          const int32_t x = 16 + 3 * column + dx;
          const int32_t y = 11 + 3 * row + dy;
          EXPECT_TRUE(closeTo(pixel(image, x, y), lit ? kHudText : kBlack))
              << "'B' row " << row << " column " << column << " at (" << x << ", " << y
              << "): " << show(pixel(image, x, y));
        }
      }
    }
  }
}

// A position in the read-back image, in pixels, row 0 at the top.
struct ScreenPoint {
  float x;
  float y;
};

// Where a world point lands under the current projection, model-view and viewport.
ScreenPoint project(float wx, float wy, float wz, int32_t width, int32_t height) {
  GLfloat modelView[16];
  GLfloat projection[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  const float world[4] = {wx, wy, wz, 1.0f};
  float eye[4] = {};
  float clip[4] = {};
  for (int32_t r = 0; r < 4; ++r) {
    for (int32_t c = 0; c < 4; ++c) eye[r] += modelView[c * 4 + r] * world[c];
  }
  for (int32_t r = 0; r < 4; ++r) {
    for (int32_t c = 0; c < 4; ++c) clip[r] += projection[c * 4 + r] * eye[c];
  }
  const float ndcX = clip[0] / clip[3];
  const float ndcY = clip[1] / clip[3];
  return {(ndcX + 1.0f) * 0.5f * static_cast<float>(width),
          static_cast<float>(height) - (ndcY + 1.0f) * 0.5f * static_cast<float>(height)};
}

TEST_F(TextPixels, WallCounterDigitsStandAboveTheWindow) {
  // The scene's projection and camera, looking at the z-min wall from the +z side.
  const float top = tanf(0.5235988f) * 0.1f;
  const float right = (static_cast<float>(width) / static_cast<float>(height)) * top;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-right, right, -top, top, 0.1f, 100.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glTranslatef(0.0f, -0.15f, -8.9f);
  glRotatef(13.0f, 1.0f, 0.0f, 0.0f);
  glRotatef(0.0f, 0.0f, 1.0f, 0.0f);

  const std::array<int32_t, kWindowCount> counts = {5, 6, 37, 8};
  drawWindowCounters(kRoom.xMin, kRoom.xMax, kRoom.zMin, kRoom.zMax, kRoom.windowHalf, counts);
  // The z-min window's frame, grey, so the picture shows what the digits stand above.
  glDisable(GL_LIGHTING);
  glColor3f(0.5f, 0.5f, 0.5f);
  glBegin(GL_LINE_LOOP);
  {
    glVertex3f(-kRoom.windowHalf, -kRoom.windowHalf, kRoom.zMin);
    glVertex3f(kRoom.windowHalf, -kRoom.windowHalf, kRoom.zMin);
    glVertex3f(kRoom.windowHalf, kRoom.windowHalf, kRoom.zMin);
    glVertex3f(-kRoom.windowHalf, kRoom.windowHalf, kRoom.zMin);
  }
  glEnd();
  glEnable(GL_LIGHTING);
  const Image image = readBackBuffer(width, height);
  save(image, "text_wall_counter.png");

  // "37" on the plane z = -3.375, centred on x = 0 at height 1.13; cells of 0.095.
  const std::string text = "37";
  const float cell = 0.095f;
  const float plane = kRoom.zMin + 0.025f;
  const float startX = -static_cast<float>(text.size()) * 6.0f * cell / 2.0f;
  const float topY = kRoom.windowHalf + 0.55f + 3.5f * cell;
  const ScreenPoint windowTop = project(0.0f, kRoom.windowHalf, kRoom.zMin, width, height);
  const ScreenPoint windowLeft =
      project(-kRoom.windowHalf, kRoom.windowHalf, kRoom.zMin, width, height);
  const ScreenPoint windowRight =
      project(kRoom.windowHalf, kRoom.windowHalf, kRoom.zMin, width, height);
  for (size_t i = 0; i < text.size(); ++i) {
    for (int32_t row = 0; row < kGlyphRows; ++row) {
      for (int32_t column = 0; column < kGlyphAdvance; ++column) {
        // The sixth column is the dark gap before the next glyph.
        const bool lit = column < kGlyphColumns && glyphRow(text[i], row)[column] == '#';
        const float centreX =
            startX + (static_cast<float>(i) * 6.0f + static_cast<float>(column) + 0.5f) * cell;
        const float centreY = topY - (static_cast<float>(row) + 0.5f) * cell;
        const ScreenPoint at = project(centreX, centreY, plane, width, height);
        const int32_t px = static_cast<int32_t>(std::floor(at.x));
        const int32_t py = static_cast<int32_t>(std::floor(at.y));
        ASSERT_TRUE(px >= 0 && px < width && py >= 0 && py < height) << "cell off screen";
        const Rgb actual = pixel(image, px, py);
        EXPECT_TRUE(closeTo(actual, lit ? kCounter : kBlack))
            << "'" << text[i] << "' row " << row << " column " << column << " at pixel (" << px
            << ", " << py << "): " << show(actual) << ", expected "
            << show(lit ? kCounter : kBlack);
        if (lit) {
          // Above the window's top edge and within its width on screen.
          EXPECT_LT(at.y, windowTop.y) << "'" << text[i] << "' row " << row;
          EXPECT_GT(at.x, windowLeft.x);
          EXPECT_LT(at.x, windowRight.x);
        }
      }
    }
  }
}

}  // namespace
