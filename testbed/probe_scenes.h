// Small pictures that use the layer's coverage beyond the game's frames, drawn by the same
// source on desktop GL and on the layer.
#pragma once

#include <cstdint>

inline constexpr int32_t kProbeSceneCount = 4;
extern const char* const kProbeSceneNames[kProbeSceneCount];

// Draws probe picture `index` into a window of width x height pixels, then sets the game's
// fixed GL state again.
void drawProbeScene(int32_t index, int32_t width, int32_t height);
