// Pictures of the game at a display scale, set against the picture at scale 1: cut out of
// a screenshot, brought down to the scale-1 size, compared pixel by pixel, and the HUD
// bar's height read from its separator row. Plain image work, so the X11 and the Wine tests
// both use it.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/image.h"

// The part of `shot` from (x, y), width x height; empty when it reaches outside.
Image cropImage(const Image& shot, int32_t x, int32_t y, int32_t width, int32_t height);

// `shot` brought down to width x height, each pixel the mean of the source pixels whose
// centres fall in it (so a 2x picture averages 2 x 2 blocks, a 1.5x one 1 or 2 per side).
Image scaledDown(const Image& shot, int32_t width, int32_t height);

// How far two pictures of one size are apart: pixels with a channel more than `tolerance`
// apart, as a fraction of all pixels; 1 when the sizes differ.
double differingFraction(const Image& a, const Image& b, int32_t tolerance);

// The HUD bar's height in pixels: one past the lowest row, near the top, of the separator's
// colour across the whole width; 0 when there is no such row.
int32_t hudBarHeight(const Image& shot);

// "W x H" of an image, for messages.
std::string sizeText(const Image& shot);
