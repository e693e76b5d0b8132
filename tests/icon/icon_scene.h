// Velmora's application icon drawn from the game's own cube and ball meshes: a close view
// of the six-coloured cube among four balls on a transparent ground, smoothed by drawing
// larger and scaling down.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testbed/gl_context.h"

constexpr int32_t kIconOversample = 4;     // drawn at this many times the icon's side
constexpr int32_t kIconLargestSide = 512;  // pixels: the largest icon drawn (the web app's)

// An RGBA image with straight (not premultiplied) alpha, row 0 at the top.
struct IconImage {
  int32_t side = 0;
  std::vector<uint8_t> rgba;
  const uint8_t* at(int32_t x, int32_t y) const { return &rgba[4 * (y * side + x)]; }
};

// Opens the test bed's square canvas the icons are drawn in, big enough for the largest,
// with an alpha channel and the game's fixed GL state; false with the failed step's line in
// `failure` when that is not possible.
bool openIconCanvas(BedWindow& canvas, std::string& failure);
void closeIconCanvas(BedWindow& canvas);

// Draws the icon scene at `side` × kIconOversample pixels and scales it down to `side`.
IconImage drawIcon(int32_t side);
