// The scene frame: viewport, projection, camera, light, the drawing order and the swap.
#pragma once

#include <cstdint>

#include "sim/state.h"

struct SDL_Window;

// What one picture is drawn for. On a high-density display the drawable has more pixels
// than the window has units: the scene fills the pixels, the HUD is laid out in window
// units (so it keeps its apparent size), and lines are widened to match. Where window
// units are pixels on a scaled display, a layout scale above 1 does the same: the HUD is
// laid out in window units over that scale, and lines widen by it too.
struct FrameSize {
  int32_t pixelWidth = 900;    // drawable pixels: the viewport and the projection's aspect
  int32_t pixelHeight = 700;   // at least 1
  int32_t windowWidth = 900;   // layout units (window units over the layout scale): the HUD
  int32_t windowHeight = 700;  // at least 1
  float pixelScale = 1.0f;     // pixels per layout unit, the factor for every line width
};

// Draws one complete picture of the game and presents it; `layoutScale` is window units
// per layout unit (app/window_scale.h).
void renderFrame(SDL_Window* window, const SimState& state, float layoutScale = 1.0f);

// The frame size from what the two size queries reported: heights below 1 become 1, the
// layout size is the window's over `layoutScale` (rounded), and the scale is pixel width
// over window width times `layoutScale`, or 1 while either width is not positive.
FrameSize frameSize(int32_t windowWidth, int32_t windowHeight, int32_t pixelWidth,
                    int32_t pixelHeight, float layoutScale = 1.0f);

// Everything of one picture between the size queries and the swap; leaves the result in
// the back buffer.
void drawScene(const FrameSize& size, const SimState& state);

// The same for a window of width x height pixels at one pixel per window unit (height
// already at least 1).
void drawScene(int32_t width, int32_t height, const SimState& state);
