// The scene frame: viewport, projection, camera, light, the drawing order and the swap.
#pragma once

#include <cstdint>

#include "sim/state.h"

struct SDL_Window;

// The window size taken when the size query writes nothing, in window units.
constexpr int32_t kPresetWindowWidth = 900;
constexpr int32_t kPresetWindowHeight = 700;

// What one picture is drawn for (the units as app/window_scale.h names them). On a
// high-density display the drawable has more pixels than the window has units: the scene
// fills the pixels, the HUD is laid out in layout units (so it keeps its apparent size),
// and lines are widened to match. Where window units are pixels on a scaled display, more
// than one window unit per layout unit does the same.
struct FrameSize {
  int32_t pixelWidth = kPresetWindowWidth;     // drawable pixels: viewport, projection aspect
  int32_t pixelHeight = kPresetWindowHeight;   // at least 1
  int32_t layoutWidth = kPresetWindowWidth;    // layout units: what the HUD is laid out in
  int32_t layoutHeight = kPresetWindowHeight;  // at least 1
  float pixelsPerLayoutUnit = 1.0f;            // the factor for every line width
};

// Draws one complete picture of the game and presents it.
void renderFrame(SDL_Window* window, const SimState& state, float windowUnitsPerLayoutUnit = 1.0f);

// The frame size from what the two size queries reported: heights below 1 become 1, the
// layout size is the window's over `windowUnitsPerLayoutUnit` (rounded), and pixels per
// layout unit are pixel width over window width times `windowUnitsPerLayoutUnit`, or 1
// while either width is not positive.
FrameSize frameSize(int32_t windowWidth, int32_t windowHeight, int32_t pixelWidth,
                    int32_t pixelHeight, float windowUnitsPerLayoutUnit = 1.0f);

// Everything of one picture between the size queries and the swap; leaves the result in
// the back buffer.
void drawScene(const FrameSize& size, const SimState& state);

// The same for a window of width x height pixels at one pixel per window unit (height
// already at least 1).
void drawScene(int32_t width, int32_t height, const SimState& state);
