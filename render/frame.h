// The scene frame: viewport, projection, camera, light, the drawing order and the swap.
#pragma once

#include "sim/state.h"

struct SDL_Window;

// Draws one complete picture of the game and presents it.
void renderFrame(SDL_Window* window, const SimState& state);
