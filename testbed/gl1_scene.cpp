// The layer-built drawers' entry points, exported from velmora_gl1_scene.
#include "testbed/gl1_scene.h"

#include "render/frame.h"
#include "render/gl_state.h"
#include "testbed/probe_scenes.h"

// Makes the context current before setFixedGlState, which takes no context argument and so works
// on the current one; a failed creation returns before either step.
Gl1Context* openGl1Scene() {
  Gl1Context* context = gl1CreateContext();
  if (!context) return nullptr;
  gl1MakeCurrent(context);
  setFixedGlState();
  return context;
}

// Detaches first, so the layer's current context is never a destroyed one; this also detaches a
// current context other than the one passed.
void closeGl1Scene(Gl1Context* context) {
  gl1MakeCurrent(nullptr);
  gl1DestroyContext(context);
}

void drawGl1Scene(int32_t width, int32_t height, const SimState& state) {
  drawScene(width, height, state);
}

void drawGl1ProbeScene(int32_t index, int32_t width, int32_t height) {
  drawProbeScene(index, width, height);
}

void renderGl1Frame(SDL_Window* window, const SimState& state) {
  renderFrame(window, state);
}

void setGl1SceneFaults(uint32_t faults) {
  gl1SetFaults(faults);
}

uint32_t gl1SceneDrawCount() {
  return gl1DrawCount();
}
