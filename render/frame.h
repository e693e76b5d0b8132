// The scene frame: viewport, projection, camera, light, the drawing order and the swap.
#pragma once

#include <cstdint>

#include "sim/state.h"

struct SDL_Window;

// Draws one complete picture of the game and presents it.
void renderFrame(SDL_Window* window, const SimState& state);

// Everything of one picture between the size query and the swap, for a window of
// width x height pixels (height already at least 1); leaves the result in the back buffer.
void drawScene(int32_t width, int32_t height, const SimState& state);
