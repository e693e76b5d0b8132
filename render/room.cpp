// The room as an unlit wireframe: the box edges and floor grid in one line batch, then the
// green frames around the four exit windows, in WindowId order.
#include "render/room.h"

#include <SDL3/SDL_opengl.h>

#include <cstdint>

namespace {

constexpr GLfloat kWireColor[3] = {0.32f, 0.32f, 0.42f};
constexpr GLfloat kWireWidth = 1.0f;                // layout units
constexpr int32_t kGridDivisions = 8;               // per axis, so nine lines each way
constexpr float kGridStep = 1.0f / kGridDivisions;  // 0.125 of the floor per division
constexpr GLfloat kFrameColor[3] = {0.1f, 1.0f, 0.25f};
constexpr GLfloat kFrameWidth = 3.0f;  // layout units
constexpr int32_t kFrameCorners = 4;

// One segment of the current GL_LINES batch.
void segment(float x0, float y0, float z0, float x1, float y1, float z1) {
  glVertex3f(x0, y0, z0);
  glVertex3f(x1, y1, z1);
}

// The end rectangle of the box at z: bottom, right, top, then left side.
void endRectangle(float xMin, float xMax, float yMin, float yMax, float z) {
  segment(xMin, yMin, z, xMax, yMin, z);
  segment(xMax, yMin, z, xMax, yMax, z);
  segment(xMax, yMax, z, xMin, yMax, z);
  segment(xMin, yMax, z, xMin, yMin, z);
}

// clang-format off

// One window frame as an unlit wide line loop through its four corners.
void drawWindowFrame(const GLfloat (&corners)[kFrameCorners][3], float pixelsPerLayoutUnit) {
  glDisable(GL_LIGHTING);
  glLineWidth(kFrameWidth * pixelsPerLayoutUnit);
  glColor3f(kFrameColor[0], kFrameColor[1], kFrameColor[2]);
  glBegin(GL_LINE_LOOP);
    for (const GLfloat* corner : corners) glVertex3f(corner[0], corner[1], corner[2]);
  glEnd();
  glEnable(GL_LIGHTING);
}

}  // namespace

// Box edges, floor grid and the four window frames; the grid's outer lines repeat the
// floor edges on purpose, so every line count stays fixed.
void drawRoom(float xMin, float xMax, float yMin, float yMax, float zMin, float zMax,
              float windowHalf, float pixelsPerLayoutUnit) {
  glDisable(GL_LIGHTING);
  glLineWidth(kWireWidth * pixelsPerLayoutUnit);
  glColor3f(kWireColor[0], kWireColor[1], kWireColor[2]);
  glBegin(GL_LINES);
    // End rectangles, then the four edges along z.
    endRectangle(xMin, xMax, yMin, yMax, zMin);
    endRectangle(xMin, xMax, yMin, yMax, zMax);
    segment(xMin, yMin, zMin, xMin, yMin, zMax);
    segment(xMax, yMin, zMin, xMax, yMin, zMax);
    segment(xMax, yMax, zMin, xMax, yMax, zMax);
    segment(xMin, yMax, zMin, xMin, yMax, zMax);
    // Floor grid: for each division a line across z, then one across x.
    for (int32_t i = 0; i <= kGridDivisions; ++i) {
      const float t = static_cast<float>(i) * kGridStep;
      const float x = (xMax - xMin) * t + xMin;
      segment(x, yMin, zMin, x, yMin, zMax);
      const float z = (zMax - zMin) * t + zMin;
      segment(xMin, yMin, z, xMax, yMin, z);
    }
  glEnd();
  glEnable(GL_LIGHTING);

  drawWindowFrameX(xMin, windowHalf, pixelsPerLayoutUnit);
  drawWindowFrameX(xMax, windowHalf, pixelsPerLayoutUnit);
  drawWindowFrameZ(zMin, windowHalf, pixelsPerLayoutUnit);
  drawWindowFrameZ(zMax, windowHalf, pixelsPerLayoutUnit);
}

// clang-format on

// The square frame centred on the wall x = wallX, in the wall plane itself.
void drawWindowFrameX(float wallX, float windowHalf, float pixelsPerLayoutUnit) {
  const float h = windowHalf;
  drawWindowFrame({{wallX, -h, -h}, {wallX, h, -h}, {wallX, h, h}, {wallX, -h, h}},
                  pixelsPerLayoutUnit);
}

// The square frame centred on the wall z = wallZ, in the wall plane itself.
void drawWindowFrameZ(float wallZ, float windowHalf, float pixelsPerLayoutUnit) {
  const float h = windowHalf;
  drawWindowFrame({{-h, -h, wallZ}, {h, -h, wallZ}, {h, h, wallZ}, {-h, h, wallZ}},
                  pixelsPerLayoutUnit);
}
