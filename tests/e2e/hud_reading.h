// The HUD bar read back from a screenshot of the game, cell by cell of the block font, at
// any number of pixels per window unit; and the HUD text a status title goes with.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/image.h"

// The HUD bar read back from a frame drawn at `scale` pixels per window unit: its text, cell
// by cell of the block font at the cell's place in window units times the scale, and in
// `problem` the first thing out of place (a cell neither all text colour nor all black,
// text colour outside the cells, anything but black in the bar, a separator not across the
// whole width); empty when all is in place.
struct HudReading {
  std::string text;
  std::string problem;
};
HudReading readHud(const Image& shot, int32_t scale);

// The HUD text that goes with a status title: the same two counts.
std::string hudTextForTitle(const std::string& title);
