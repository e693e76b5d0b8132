// The solid objects, generated on the fly every frame: the six-coloured cube with its white
// wire edges, and each ball as a lit sphere with an additive halo while it glows.
#include "render/meshes.h"

#include <SDL3/SDL_opengl.h>

#include <cmath>
#include <cstdint>

namespace {

constexpr float kHalfPi = 1.5707964f;  // radians
constexpr float kTwoPi = 6.2831855f;   // radians

// One face of the unit cube: its colour, outward normal and corners, counter-clockwise
// seen from outside.
struct CubeFace {
  GLfloat color[3];
  GLfloat normal[3];
  GLfloat corners[4][3];
};

constexpr CubeFace kCubeFaces[6] = {
    {{1.0f, 0.05f, 0.05f},
     {0.0f, 0.0f, 1.0f},
     {{-1.0f, -1.0f, 1.0f}, {1.0f, -1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {-1.0f, 1.0f, 1.0f}}},
    {{0.0f, 0.9f, 0.15f},
     {0.0f, 0.0f, -1.0f},
     {{1.0f, -1.0f, -1.0f}, {-1.0f, -1.0f, -1.0f}, {-1.0f, 1.0f, -1.0f}, {1.0f, 1.0f, -1.0f}}},
    {{0.05f, 0.25f, 1.0f},
     {-1.0f, 0.0f, 0.0f},
     {{-1.0f, -1.0f, -1.0f}, {-1.0f, -1.0f, 1.0f}, {-1.0f, 1.0f, 1.0f}, {-1.0f, 1.0f, -1.0f}}},
    {{1.0f, 1.0f, 0.05f},
     {1.0f, 0.0f, 0.0f},
     {{1.0f, -1.0f, 1.0f}, {1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, -1.0f}, {1.0f, 1.0f, 1.0f}}},
    {{0.0f, 0.9f, 1.0f},
     {0.0f, 1.0f, 0.0f},
     {{-1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, -1.0f}, {-1.0f, 1.0f, -1.0f}}},
    {{1.0f, 0.0f, 1.0f},
     {0.0f, -1.0f, 0.0f},
     {{-1.0f, -1.0f, -1.0f}, {1.0f, -1.0f, -1.0f}, {1.0f, -1.0f, 1.0f}, {-1.0f, -1.0f, 1.0f}}},
};

// The twelve edges as corner signs, scaled by the half-size: the square at +z, the
// square at -z, then the four edges along z.
constexpr GLfloat kCubeEdges[12][2][3] = {
    {{-1.0f, -1.0f, 1.0f}, {1.0f, -1.0f, 1.0f}},   {{1.0f, -1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}},
    {{1.0f, 1.0f, 1.0f}, {-1.0f, 1.0f, 1.0f}},     {{-1.0f, 1.0f, 1.0f}, {-1.0f, -1.0f, 1.0f}},
    {{-1.0f, -1.0f, -1.0f}, {1.0f, -1.0f, -1.0f}}, {{1.0f, -1.0f, -1.0f}, {1.0f, 1.0f, -1.0f}},
    {{1.0f, 1.0f, -1.0f}, {-1.0f, 1.0f, -1.0f}},   {{-1.0f, 1.0f, -1.0f}, {-1.0f, -1.0f, -1.0f}},
    {{-1.0f, -1.0f, 1.0f}, {-1.0f, -1.0f, -1.0f}}, {{1.0f, -1.0f, 1.0f}, {1.0f, -1.0f, -1.0f}},
    {{1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, -1.0f}},     {{-1.0f, 1.0f, 1.0f}, {-1.0f, 1.0f, -1.0f}},
};
constexpr GLfloat kEdgeColor[3] = {1.0f, 1.0f, 1.0f};
constexpr GLfloat kEdgeWidth = 2.0f;  // layout units

constexpr GLfloat kHaloColor[3] = {0.1f, 0.55f, 1.0f};
constexpr float kHaloAlphaRange = 0.28f;  // alpha added by a full glow
constexpr float kHaloAlphaBase = 0.12f;   // alpha as the glow runs out
constexpr float kHaloMargin = 0.025f;     // halo radius beyond the ball's, world units
constexpr int32_t kHaloBands = 10;        // latitude bands
constexpr int32_t kHaloSegments = 18;     // longitude segments
constexpr int32_t kSphereBands = 12;      // latitude bands
constexpr int32_t kSphereSegments = 20;   // longitude segments

// clang-format off

// A latitude-longitude sphere of `radius` as one quad strip per band, from the bottom pole
// up; each strip's last column repeats its first so the band closes. With `sendNormals`
// every vertex is preceded by its unit normal.
void drawLatLongSphere(int32_t bands, int32_t segments, float radius, bool sendNormals) {
  const float bandCount = static_cast<float>(bands);
  const float segmentCount = static_cast<float>(segments);
  for (int32_t band = 0; band < bands; ++band) {
    const float lat0 = (static_cast<float>(band) * kPi) / bandCount - kHalfPi;
    const float lat1 = (static_cast<float>(band + 1) * kPi) / bandCount - kHalfPi;
    const float sinLat0 = sinf(lat0);
    const float cosLat0 = cosf(lat0);
    const float sinLat1 = sinf(lat1);
    const float cosLat1 = cosf(lat1);
    glBegin(GL_QUAD_STRIP);
      for (int32_t column = 0; column <= segments; ++column) {
        const float lon = (static_cast<float>(column) * kTwoPi) / segmentCount;
        const float cosLon = cosf(lon);
        const float sinLon = sinf(lon);
        const float lower[3] = {cosLat0 * cosLon, sinLat0, cosLat0 * sinLon};
        const float upper[3] = {cosLat1 * cosLon, sinLat1, cosLat1 * sinLon};
        if (sendNormals) glNormal3f(lower[0], lower[1], lower[2]);
        glVertex3f(lower[0] * radius, lower[1] * radius, lower[2] * radius);
        if (sendNormals) glNormal3f(upper[0], upper[1], upper[2]);
        glVertex3f(upper[0] * radius, upper[1] * radius, upper[2] * radius);
      }
    glEnd();
  }
}

// The glow as an additive shell just outside the ball. It writes no depth, so it hides
// nothing drawn after it, and its alpha is left unclamped.
void drawHalo(float ballRadius, float glow) {
  glDisable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glDepthMask(GL_FALSE);
  const float alpha = (glow / kGlowTime) * kHaloAlphaRange + kHaloAlphaBase;
  glColor4f(kHaloColor[0], kHaloColor[1], kHaloColor[2], alpha);
  drawLatLongSphere(kHaloBands, kHaloSegments, ballRadius + kHaloMargin, false);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glEnable(GL_LIGHTING);
}

}  // namespace

// One quad batch with lighting left on; colour and normal go before each face's corners.
void drawCubeFaces() {
  glBegin(GL_QUADS);
    for (const CubeFace& face : kCubeFaces) {
      glColor3f(face.color[0], face.color[1], face.color[2]);
      glNormal3f(face.normal[0], face.normal[1], face.normal[2]);
      for (const GLfloat* corner : face.corners) glVertex3f(corner[0], corner[1], corner[2]);
    }
  glEnd();
}

// The twelve edges as unlit white lines.
void drawCubeEdges(float half, float pixelsPerLayoutUnit) {
  glDisable(GL_LIGHTING);
  glLineWidth(kEdgeWidth * pixelsPerLayoutUnit);
  glColor3f(kEdgeColor[0], kEdgeColor[1], kEdgeColor[2]);
  glBegin(GL_LINES);
    for (const auto& edge : kCubeEdges) {
      for (const GLfloat* corner : edge) {
        glVertex3f(corner[0] * half, corner[1] * half, corner[2] * half);
      }
    }
  glEnd();
  glEnable(GL_LIGHTING);
}

// The halo first (only while glowing), then the opaque sphere covers its inner part.
void drawBall(const Ball& ball) {
  glPushMatrix();
    glTranslatef(ball.position.x, ball.position.y, ball.position.z);
    if (ball.glow > 0.0f) drawHalo(ball.radius, ball.glow);
    glColor3f(ball.color.x, ball.color.y, ball.color.z);
    drawLatLongSphere(kSphereBands, kSphereSegments, ball.radius, true);
  glPopMatrix();
}

// clang-format on
