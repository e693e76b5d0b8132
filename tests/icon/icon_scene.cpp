// The icon scene: its own camera close to the cube, the game's light, cube and ball
// drawing, read back with alpha and scaled down with stb's resampler.
#include "tests/icon/icon_scene.h"

#include <SDL3/SDL_opengl.h>
#include <stb_image_resize.h>

#include <cmath>

#include "render/meshes.h"

namespace {

constexpr int32_t kCanvasSide = kIconLargestSide * kIconOversample;  // pixels
constexpr float kHalfFovY = 0.2617994f;  // radians: 30 degrees, a flat, close view
constexpr float kNearPlane = 1.0f;
constexpr float kFarPlane = 30.0f;
constexpr float kEyeDistance = 9.6f;  // world units from the cube's centre
constexpr float kViewPitch = 24.0f;   // degrees about x: the top face shows
constexpr float kViewYaw = -36.0f;    // degrees about y: the x = +1 face shows
constexpr float kCubeTilt = 4.0f;     // degrees about z, so no edge runs quite level
constexpr float kCubeEdgeHalf = 1.01f;
constexpr GLfloat kLightPosition[4] = {0.5f, 4.0f, 9.0f, 1.0f};  // above the eye
constexpr float kBallRadius = 0.36f;  // bigger than in the game, so they read at 48 px

// The four starting balls' colours, placed around the cube in view coordinates.
const Ball kIconBalls[4] = {
    {{-1.95f, 1.35f, 0.6f}, {}, kBallRadius, {1.0f, 1.0f, 0.2f}, 0.0f, 0.0f},
    {{1.9f, 1.5f, 0.3f}, {}, kBallRadius * 0.8f, {1.0f, 0.2f, 0.2f}, 0.0f, 0.0f},
    {{2.05f, -1.25f, 0.9f}, {}, kBallRadius, {0.2f, 1.0f, 0.2f}, 0.0f, 0.0f},
    {{-1.8f, -1.45f, 1.2f}, {}, kBallRadius * 0.9f, {0.2f, 0.5f, 1.0f}, 0.0f, 0.0f},
};

}  // namespace

bool openIconCanvas(BedWindow& canvas, std::string& failure) {
  // The icon needs a transparent ground, so the frame buffer keeps alpha.
  return startBedVideo(failure) &&
         openBedWindow(canvas, BedCanvas{BedGl::kDesktop, kCanvasSide, true}, failure);
}

void closeIconCanvas(BedWindow& canvas) {
  closeGameGl(canvas);
}

// clang-format off

IconImage drawIcon(int32_t side) {
  const int32_t drawn = side * kIconOversample;

  // Square view, transparent ground.
  glViewport(0, 0, drawn, drawn);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  const float top = tanf(kHalfFovY) * kNearPlane;
  glFrustum(-top, top, -top, top, kNearPlane, kFarPlane);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glTranslatef(0.0f, 0.0f, -kEyeDistance);
  glLightfv(GL_LIGHT0, GL_POSITION, kLightPosition);

  // Balls stand in view space, around the cube wherever it turns.
  for (const Ball& ball : kIconBalls) drawBall(ball);

  // The cube, turned to show three faces, at its game size.
  glPushMatrix();
    glRotatef(kViewPitch, 1.0f, 0.0f, 0.0f);
    glRotatef(kViewYaw, 0.0f, 1.0f, 0.0f);
    glRotatef(kCubeTilt, 0.0f, 0.0f, 1.0f);
    glScalef(kCubeHalfSize, kCubeHalfSize, kCubeHalfSize);
    drawCubeFaces();
    drawCubeEdges(kCubeEdgeHalf);
  glPopMatrix();
  glFinish();

  // Read back bottom-up, flip, then scale down with alpha weighting.
  std::vector<uint8_t> bottomUp(static_cast<size_t>(4 * drawn * drawn));
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, drawn, drawn, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  std::vector<uint8_t> large(bottomUp.size());
  const size_t rowBytes = static_cast<size_t>(4 * drawn);
  for (int32_t y = 0; y < drawn; ++y) {
    const uint8_t* source = &bottomUp[static_cast<size_t>(drawn - 1 - y) * rowBytes];
    std::copy(source, source + rowBytes, &large[static_cast<size_t>(y) * rowBytes]);
  }
  IconImage icon;
  icon.side = side;
  icon.rgba.resize(static_cast<size_t>(4 * side * side));
  stbir_resize_uint8_srgb(large.data(), drawn, drawn, 0, icon.rgba.data(), side, side, 0, 4, 3,
                          0);
  return icon;
}

// clang-format on
