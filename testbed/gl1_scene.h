// The game's drawers built on the GL 1.x layer, behind a small interface of a shared library
// of their own: the same drawers on desktop GL live in the same process, and the library
// keeps its copies of their names to itself.
#pragma once

#include <cstdint>

#include "gl1/gl1.h"
#include "sim/state.h"

struct SDL_Window;

// The layer's context on the ES 2.0 context current now, made current, with the game's fixed
// GL state set through it; null when the layer's program does not build.
Gl1Context* openGl1Scene();
void closeGl1Scene(Gl1Context* context);

// One picture of `state` through the layer, as drawScene draws it: with no gl1Flush after
// it, so a picture that is complete shows that the HUD's closing state change draws the last
// batch, and renderFrame's swap presents the whole picture.
void drawGl1Scene(int32_t width, int32_t height, const SimState& state);

// Probe picture `index` (testbed/probe_scenes.h) through the layer.
void drawGl1ProbeScene(int32_t index, int32_t width, int32_t height);

// renderFrame through the layer: the size query, the picture and the swap.
void renderGl1Frame(SDL_Window* window, const SimState& state);

// The layer's test-only faults (Gl1Fault bits) from now on.
void setGl1SceneFaults(uint32_t faults);
// The draws the layer has issued so far.
uint32_t gl1SceneDrawCount();
