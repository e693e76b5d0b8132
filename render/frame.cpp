// One picture of the game: the size queries, viewport, perspective projection, clear, camera
// and light, then room, wall counters, cube, balls and HUD in that order, then the swap.
#include "render/frame.h"

#include <SDL3/SDL.h>
#include <SDL3/SDL_opengl.h>

#include <cmath>
#include <vector>

#include "render/meshes.h"
#include "render/room.h"
#include "text/hud.h"
#include "text/wall_counters.h"

namespace {

constexpr int kMinHeight = 1;            // pixels and window units; keeps the aspect finite
constexpr float kHalfFovY = 0.5235988f;  // radians: a 60 degree vertical field of view
constexpr float kNearPlane = 0.1f;       // world units from the eye
constexpr float kFarPlane = 100.0f;      // world units from the eye
constexpr GLfloat kClearColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
constexpr Vec3 kCameraOffset{0.0f, -0.15f, -8.9f};  // room centre as seen from the eye
constexpr float kCameraPitch = 13.0f;               // degrees about x: looking down
// Positional light in world coordinates; set after the camera so it turns with the room.
constexpr GLfloat kLightPosition[4] = {3.5f, 5.0f, 6.0f, 1.0f};
constexpr float kCubeEdgeHalf = 1.01f;  // just outside the faces, so no face hides an edge

}  // namespace

// Size queries with their presets, the scene, then the swap.
void renderFrame(SDL_Window* window, const SimState& state, float windowUnitsPerLayoutUnit) {
  // A preset stands when its query writes nothing; the results are not needed. Without a
  // pixel size the window's own size is taken, one pixel per unit.
  int width = kPresetWindowWidth;
  int height = kPresetWindowHeight;
  SDL_GetWindowSize(window, &width, &height);
  int pixelWidth = width;
  int pixelHeight = height;
  SDL_GetWindowSizeInPixels(window, &pixelWidth, &pixelHeight);
  drawScene(frameSize(width, height, pixelWidth, pixelHeight, windowUnitsPerLayoutUnit), state);
  SDL_GL_SwapWindow(window);
}

FrameSize frameSize(int32_t windowWidth, int32_t windowHeight, int32_t pixelWidth,
                    int32_t pixelHeight, float windowUnitsPerLayoutUnit) {
  FrameSize size;
  size.pixelWidth = pixelWidth;
  size.pixelHeight = pixelHeight > kMinHeight ? pixelHeight : kMinHeight;
  // At one window unit per layout unit the sizes pass through untouched.
  const auto toLayout = [windowUnitsPerLayoutUnit](int32_t units) {
    return windowUnitsPerLayoutUnit == 1.0f
               ? units
               : static_cast<int32_t>(
                     std::lround(static_cast<float>(units) / windowUnitsPerLayoutUnit));
  };
  size.layoutWidth = toLayout(windowWidth);
  const int32_t layoutHeight = toLayout(windowHeight);
  size.layoutHeight = layoutHeight > kMinHeight ? layoutHeight : kMinHeight;
  size.pixelsPerLayoutUnit = windowWidth > 0 && pixelWidth > 0
                                 ? static_cast<float>(pixelWidth) /
                                       static_cast<float>(windowWidth) * windowUnitsPerLayoutUnit
                                 : 1.0f;
  return size;
}

void drawScene(int32_t width, int32_t height, const SimState& state) {
  drawScene(FrameSize{width, height, width, height, 1.0f}, state);
}

// clang-format off

// Projection, camera and light, then every part of the picture in its fixed order.
void drawScene(const FrameSize& size, const SimState& state) {
  // Viewport and projection in pixels: the vertical field of view stays 60 degrees for
  // any shape.
  glViewport(0, 0, size.pixelWidth, size.pixelHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  const float top = tanf(kHalfFovY) * kNearPlane;
  const float right =
      (static_cast<float>(size.pixelWidth) / static_cast<float>(size.pixelHeight)) * top;
  glFrustum(-right, right, -top, top, kNearPlane, kFarPlane);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();

  // Clear.
  glClearColor(kClearColor[0], kClearColor[1], kClearColor[2], kClearColor[3]);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // Camera and light.
  glTranslatef(kCameraOffset.x, kCameraOffset.y, kCameraOffset.z);
  glRotatef(kCameraPitch, 1.0f, 0.0f, 0.0f);
  glRotatef(state.viewYaw, 0.0f, 1.0f, 0.0f);
  glLightfv(GL_LIGHT0, GL_POSITION, kLightPosition);

  // Room and wall counters.
  drawRoom(kRoom.xMin, kRoom.xMax, kRoom.yMin, kRoom.yMax, kRoom.zMin, kRoom.zMax,
           kRoom.windowHalf, size.pixelsPerLayoutUnit);
  drawWindowCounters(kRoom.xMin, kRoom.xMax, kRoom.zMin, kRoom.zMax, kRoom.windowHalf,
                     state.windowExits);

  // Cube: the same x, then y, then z rotation as the collision uses, scaled to its size.
  glPushMatrix();
    glRotatef(state.cubeAngles.x, 1.0f, 0.0f, 0.0f);
    glRotatef(state.cubeAngles.y, 0.0f, 1.0f, 0.0f);
    glRotatef(state.cubeAngles.z, 0.0f, 0.0f, 1.0f);
    glScalef(kCubeHalfSize, kCubeHalfSize, kCubeHalfSize);
    drawCubeFaces();
    drawCubeEdges(kCubeEdgeHalf, size.pixelsPerLayoutUnit);
  glPopMatrix();

  // Balls in list order, no depth sorting.
  for (const Ball& ball : state.balls) drawBall(ball);

  // HUD last, over the finished scene, laid out in layout units.
  drawHud(size.layoutWidth, size.layoutHeight, static_cast<int32_t>(state.balls.size()),
          state.lostCount, state.gameOver, state.winner);
}

// clang-format on
