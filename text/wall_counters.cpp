// The exit counters: each window's count in the block font, flat and unlit, on a plane just
// inside its wall above the window. Both wall orientations share one drawer.
#include "text/wall_counters.h"

#include <SDL3/SDL_opengl.h>

#include "text/decimal.h"
#include "text/font.h"

namespace {

constexpr float kCounterLift = 0.55f;   // text centre above the window's half-size, world units
constexpr float kCounterCell = 0.095f;  // cell side, world units: text 0.665 high
constexpr float kPlaneInset = 0.025f;   // world units from the wall toward the centre
constexpr float kCounterColor[3] = {0.65f, 1.0f, 0.65f};

// Which kind of wall the text lies on; the text runs along +z on x walls, +x on z walls.
enum class WallAxis { kX, kZ };

// The plane of the text: a little inside the wall, toward the room's centre.
float textPlane(float wall) {
  return wall < 0.0f ? wall + kPlaneInset : wall - kPlaneInset;
}

// One vertex of the text plane at `along` on the wall's horizontal axis and height `y`.
void wallVertex(WallAxis axis, float plane, float along, float y) {
  if (axis == WallAxis::kX) {
    glVertex3f(plane, y, along);
  } else {
    glVertex3f(along, y, plane);
  }
}

// Draws `text` on a wall of the given axis, centred on (centreAlong, centreY).
void drawWallText(WallAxis axis, float wall, float centreAlong, float centreY,
                  std::string_view text, float cell) {
  glDisable(GL_LIGHTING);
  const float plane = textPlane(wall);
  const int32_t count = static_cast<int32_t>(text.size());
  // NOTE: the centred width includes the dark column after the last glyph.
  const float alongStart =
      centreAlong - static_cast<float>(count) * static_cast<float>(kGlyphAdvance) * cell / 2.0f;
  const float topY = centreY + static_cast<float>(kGlyphRows) * cell / 2.0f;
  forEachLitCell(text, [&](const LitCell& lit) {
    const float glyphStart = alongStart + static_cast<float>(lit.index * kGlyphAdvance) * cell;
    const float a0 = glyphStart + static_cast<float>(lit.column) * cell;
    const float y0 = topY - static_cast<float>(lit.row) * cell;  // rows run downward
    glColor3f(kCounterColor[0], kCounterColor[1], kCounterColor[2]);
    // clang-format off
    glBegin(GL_QUADS);
      wallVertex(axis, plane, a0, y0);
      wallVertex(axis, plane, a0 + cell, y0);
      wallVertex(axis, plane, a0 + cell, y0 - cell);
      wallVertex(axis, plane, a0, y0 - cell);
    glEnd();
    // clang-format on
  });
  glEnable(GL_LIGHTING);
}

}  // namespace

// One counter per wall, in WindowId order, centred on the wall's middle above the window.
void drawWindowCounters(float xMin, float xMax, float zMin, float zMax, float windowHalf,
                        const std::array<int32_t, kWindowCount>& counts) {
  const float centreY = windowHalf + kCounterLift;
  drawWallTextX(xMin, centreY, 0.0f, toDecimal(counts[kWindowXMin]), kCounterCell);
  drawWallTextX(xMax, centreY, 0.0f, toDecimal(counts[kWindowXMax]), kCounterCell);
  drawWallTextZ(zMin, 0.0f, centreY, toDecimal(counts[kWindowZMin]), kCounterCell);
  drawWallTextZ(zMax, 0.0f, centreY, toDecimal(counts[kWindowZMax]), kCounterCell);
}

// Text on an x wall, running toward +z.
void drawWallTextX(float wallX, float centreY, float centreZ, std::string_view text, float cell) {
  drawWallText(WallAxis::kX, wallX, centreZ, centreY, text, cell);
}

// Text on a z wall, running toward +x.
void drawWallTextZ(float wallZ, float centreX, float centreY, std::string_view text, float cell) {
  drawWallText(WallAxis::kZ, wallZ, centreX, centreY, text, cell);
}
