// The HUD bar: a black band across the top of the window with the ball, lost and winner
// text, drawn last in every frame in a 2D projection of layout units with y down. On a
// high-density display the viewport has more pixels than the window has units, so the bar
// keeps its apparent size and the text is only drawn sharper.
#include "text/hud.h"

#include <SDL3/SDL_opengl.h>

#include <string>

#include "text/decimal.h"
#include "text/font.h"

namespace {

constexpr float kBarHeight = 40.0f;     // layout units
constexpr float kSeparatorTop = 39.0f;  // layout units: the bar's last row
constexpr float kBarColor[3] = {0.0f, 0.0f, 0.0f};
constexpr float kSeparatorColor[3] = {0.12f, 0.12f, 0.22f};
constexpr float kTextX = 16.0f;    // layout units, top-left of the first glyph
constexpr float kTextY = 11.0f;    // layout units
constexpr float kTextCell = 3.0f;  // layout units per font cell: text 21 high
constexpr float kTextColor[3] = {0.72f, 1.0f, 0.72f};

// One flat GL_QUADS batch from (left, top) to (right, bottom) in the current colour.
void drawRect(float left, float top, float right, float bottom) {
  // clang-format off
  glBegin(GL_QUADS);
    glVertex2f(left, top);
    glVertex2f(right, top);
    glVertex2f(right, bottom);
    glVertex2f(left, bottom);
  glEnd();
  // clang-format on
}

// The bar's text: the counts, and the winning window once the game is over.
std::string hudText(int32_t ballCount, int32_t lostCount, bool gameOver, int32_t winner) {
  std::string text = "BALLS:" + toDecimal(ballCount) + "  LOST:" + toDecimal(lostCount);
  if (gameOver) text += "  FENSTER " + toDecimal(winner + 1) + " GEWINNT";
  return text;
}

}  // namespace

// Draws the bar over the finished scene; leaves its 2D projection for the next frame to replace.
void drawHud(int32_t width, int32_t height, int32_t ballCount, int32_t lostCount, bool gameOver,
             int32_t winner) {
  // Flat colour over the finished scene.
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);

  // Layout units, origin top-left, y down; the next frame loads its own projection.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0.0, static_cast<double>(width), static_cast<double>(height), 0.0, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  // Bar, then the separator over its last row.
  const float right = static_cast<float>(width);
  glColor3f(kBarColor[0], kBarColor[1], kBarColor[2]);
  drawRect(0.0f, 0.0f, right, kBarHeight);
  glColor3f(kSeparatorColor[0], kSeparatorColor[1], kSeparatorColor[2]);
  drawRect(0.0f, kSeparatorTop, right, kBarHeight);

  // Text.
  drawText2D(kTextX, kTextY, hudText(ballCount, lostCount, gameOver, winner), kTextCell,
             kTextColor[0], kTextColor[1], kTextColor[2]);

  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
}
