// The exit counts written on the walls above the four windows.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "sim/state.h"

// Writes each window's exit count above it, on the wall just inside the room.
void drawWindowCounters(float xMin, float xMax, float zMin, float zMax, float windowHalf,
                        const std::array<int32_t, kWindowCount>& counts);

// Text on the wall plane x = wallX, centred on (centreY, centreZ).
void drawWallTextX(float wallX, float centreY, float centreZ, std::string_view text, float cell);

// Text on the wall plane z = wallZ, centred on (centreX, centreY).
void drawWallTextZ(float wallZ, float centreX, float centreY, std::string_view text, float cell);
