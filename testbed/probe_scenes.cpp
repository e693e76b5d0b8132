// Small pictures that use what the layer covers beyond the game's own frames: lines that
// cross the near plane, line widths that round, colour material, light and normalisation
// states the game never sets, and a model-view stack pushed past its top and popped past its
// bottom. Compiled twice, on desktop GL and on the layer, so the test draws each both ways.
#include "testbed/probe_scenes.h"

#include <SDL3/SDL_opengl.h>

#include <cstdint>

#include "render/gl_state.h"

namespace {

constexpr float kNear = 0.5f;          // world units: the probes' near plane
constexpr float kFar = 50.0f;          // world units
constexpr int32_t kStackOverrun = 40;  // pushes and pops, more than the model-view stack's 32

// A perspective of 60 degrees across the height, eye at the origin looking down -z.
void perspective(int32_t width, int32_t height) {
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  const float top = 0.57735027f * kNear;
  const float right = top * static_cast<float>(width) / static_cast<float>(height);
  glFrustum(-right, right, -top, top, kNear, kFar);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// Window pixels, origin top-left, y down.
void pixels(int32_t width, int32_t height) {
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0.0, static_cast<double>(width), static_cast<double>(height), 0.0, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void clearTo(float grey) {
  glClearColor(grey, grey, grey, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// clang-format off

// A lit square of side 2 around the origin in the z = 0 plane, facing +z, as a 4 x 4 grid
// of quads so the per-vertex lighting varies across it.
void litSquare(float red, float green, float blue) {
  constexpr int32_t kCells = 4;
  constexpr float kStep = 2.0f / kCells;
  glColor3f(red, green, blue);
  glNormal3f(0.0f, 0.0f, 1.0f);
  glBegin(GL_QUADS);
    for (int32_t row = 0; row < kCells; ++row) {
      for (int32_t column = 0; column < kCells; ++column) {
        const float x = -1.0f + static_cast<float>(column) * kStep;
        const float y = -1.0f + static_cast<float>(row) * kStep;
        glVertex3f(x, y, 0.0f);
        glVertex3f(x + kStep, y, 0.0f);
        glVertex3f(x + kStep, y + kStep, 0.0f);
        glVertex3f(x, y + kStep, 0.0f);
      }
    }
  glEnd();
}

// Wide and thin unlit lines from in front of the eye to behind it, and a loop around it.
void nearPlaneLines(int32_t width, int32_t height) {
  perspective(width, height);
  clearTo(0.1f);
  glDisable(GL_LIGHTING);
  const float widths[3] = {1.0f, 3.0f, 5.0f};
  for (int32_t i = 0; i < 3; ++i) {
    const float x = -1.5f + 1.5f * static_cast<float>(i);
    glLineWidth(widths[i]);
    glColor3f(1.0f, 0.6f, 0.2f);
    glBegin(GL_LINES);
      glVertex3f(x, -1.0f, -6.0f);
      glVertex3f(x * 0.2f, -0.3f, 2.0f);  // behind the eye
      glVertex3f(x, 1.0f, -6.0f);
      glVertex3f(x * 0.5f, 0.4f, 0.3f);   // in front of the eye, before the near plane
    glEnd();
    glColor3f(0.3f, 0.8f, 1.0f);
    glBegin(GL_LINE_LOOP);
      glVertex3f(x - 0.4f, -0.4f, -3.0f);
      glVertex3f(x + 0.4f, -0.4f, -3.0f);
      glVertex3f(x + 0.1f, 0.5f, 1.0f);   // behind the eye
    glEnd();
  }
  glLineWidth(1.0f);
  glEnable(GL_LIGHTING);
}

// Line widths that round (1.4 is 1, 2.6 is 3) at shallow, steep and diagonal slopes.
void roundedLineWidths(int32_t width, int32_t height) {
  pixels(width, height);
  clearTo(0.0f);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  const float widths[5] = {1.4f, 2.0f, 2.6f, 4.0f, 7.0f};
  for (int32_t i = 0; i < 5; ++i) {
    const float left = 40.0f + 170.0f * static_cast<float>(i);
    glLineWidth(widths[i]);
    glColor3f(0.9f, 0.9f, 0.3f);
    glBegin(GL_LINES);
      glVertex2f(left, 60.0f);          // shallow: x-major
      glVertex2f(left + 130.0f, 95.0f);
      glVertex2f(left + 20.0f, 130.0f);  // steep: y-major
      glVertex2f(left + 55.0f, 330.0f);
      glVertex2f(left + 70.0f, 140.0f);  // diagonal
      glVertex2f(left + 150.0f, 220.0f);
    glEnd();
    glColor3f(0.4f, 1.0f, 0.5f);
    glBegin(GL_LINE_LOOP);
      glVertex2f(left + 10.0f, 420.0f);
      glVertex2f(left + 140.0f, 400.0f);
      glVertex2f(left + 120.0f, 600.0f);
      glVertex2f(left + 30.0f, 560.0f);
    glEnd();
  }
  glLineWidth(1.0f);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_LIGHTING);
}

// Six lit squares in a row, each in a light state the game never sets: colour material
// after it is turned off (the material keeps the last colour), colour material tracking
// diffuse only, light 0 off (the global ambient alone), a directional light, a scaled
// model-view without and with GL_NORMALIZE.
void lightStates(int32_t width, int32_t height) {
  perspective(width, height);
  clearTo(0.05f);
  const GLfloat positional[4] = {-2.0f, 3.0f, 2.0f, 1.0f};
  const GLfloat directional[4] = {0.6f, 0.5f, 1.0f, 0.0f};
  glLightfv(GL_LIGHT0, GL_POSITION, positional);
  glTranslatef(-5.0f, 0.0f, -9.0f);
  // Colour material turned off after an orange: the material stays orange.
  glColor3f(1.0f, 0.5f, 0.1f);
  glDisable(GL_COLOR_MATERIAL);
  litSquare(0.2f, 0.2f, 1.0f);
  glEnable(GL_COLOR_MATERIAL);
  // Diffuse only: the ambient stays GL's default material ambient.
  glTranslatef(2.0f, 0.0f, 0.0f);
  glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
  litSquare(0.2f, 1.0f, 0.4f);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  // Light 0 off.
  glTranslatef(2.0f, 0.0f, 0.0f);
  glDisable(GL_LIGHT0);
  litSquare(1.0f, 1.0f, 1.0f);
  glEnable(GL_LIGHT0);
  // A directional light.
  glTranslatef(2.0f, 0.0f, 0.0f);
  glLightfv(GL_LIGHT0, GL_POSITION, directional);
  litSquare(0.9f, 0.3f, 0.9f);
  glLightfv(GL_LIGHT0, GL_POSITION, positional);
  // Normals shrunk by the scale: darker without GL_NORMALIZE, as lit as ever with it.
  glTranslatef(2.0f, 0.0f, 0.0f);
  glPushMatrix();
    glScalef(0.5f, 1.6f, 0.5f);
    glDisable(GL_NORMALIZE);
    litSquare(0.3f, 0.9f, 0.9f);
    glEnable(GL_NORMALIZE);
    glTranslatef(0.0f, -1.3f, 0.0f);
    glScalef(1.0f, 0.4f, 1.0f);
    litSquare(0.3f, 0.9f, 0.9f);
  glPopMatrix();
}

// The model-view stack pushed 40 times and popped 40 times, each push moving a little: the
// pushes past the top and the pops past the bottom are ignored, so the squares drawn on the
// way land where the stack's depth puts them.
void stackOverrun(int32_t width, int32_t height) {
  perspective(width, height);
  clearTo(0.0f);
  const GLfloat light[4] = {0.0f, 2.0f, 4.0f, 1.0f};
  glLightfv(GL_LIGHT0, GL_POSITION, light);
  glTranslatef(-4.0f, -1.5f, -12.0f);
  for (int32_t i = 0; i < kStackOverrun; ++i) {
    glPushMatrix();
    glTranslatef(0.2f, 0.08f, 0.0f);
  }
  glScalef(0.3f, 0.3f, 0.3f);
  litSquare(1.0f, 0.3f, 0.3f);
  for (int32_t i = 0; i < kStackOverrun; ++i) {
    glPopMatrix();
    if (i % 8 == 0) {
      glPushMatrix();
        glScalef(0.2f, 0.2f, 0.2f);
        litSquare(0.3f, 1.0f, 0.3f);
      glPopMatrix();
    }
  }
  glTranslatef(0.0f, 2.0f, 0.0f);
  litSquare(0.3f, 0.3f, 1.0f);
}

// clang-format on

}  // namespace

const char* const kProbeSceneNames[kProbeSceneCount] = {"near_plane_lines", "rounded_widths",
                                                        "light_states", "stack_overrun"};

void drawProbeScene(int32_t index, int32_t width, int32_t height) {
  switch (index) {
    case 0:
      nearPlaneLines(width, height);
      break;
    case 1:
      roundedLineWidths(width, height);
      break;
    case 2:
      lightStates(width, height);
      break;
    default:
      stackOverrun(width, height);
      break;
  }
  // Back to the game's fixed state for whatever is drawn next.
  setFixedGlState();
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
}
