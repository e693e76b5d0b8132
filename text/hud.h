// The HUD bar across the top of the window.
#pragma once

#include <cstdint>

// The black bar with its separator and the ball, lost and winner text, laid out in layout
// units (width x height, app/window_scale.h), whatever the drawable's size in pixels.
void drawHud(int32_t width, int32_t height, int32_t ballCount, int32_t lostCount, bool gameOver,
             int32_t winner);
