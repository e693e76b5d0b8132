// The fixed GL state of the run and the light's colours; the light's position is set in
// every frame, after the camera, so that it turns with the room.
#include "render/gl_state.h"

#include <SDL3/SDL_opengl.h>

namespace {

constexpr GLfloat kLightAmbient[4] = {0.18f, 0.18f, 0.2f, 1.0f};   // r, g, b, a in 0..1
constexpr GLfloat kLightDiffuse[4] = {0.95f, 0.95f, 0.95f, 1.0f};  // r, g, b, a in 0..1

}  // namespace

// Enables in a fixed order, then the two light colours.
void setFixedGlState() {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_COLOR_MATERIAL);
  glEnable(GL_NORMALIZE);  // the cube's normals pass through its scale
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glLightfv(GL_LIGHT0, GL_AMBIENT, kLightAmbient);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, kLightDiffuse);
}
