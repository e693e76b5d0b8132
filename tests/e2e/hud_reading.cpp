// Reads the HUD bar back out of a screenshot through the game's own font.
#include "tests/e2e/hud_reading.h"

#include <cstdio>

#include "text/font.h"

// Turns the bar into text by sorting each font cell into lit or black, then matching the pattern
// against the font. A mixed cell ends the reading at once, with only the text before it. The later
// checks of the whole bar compare pixel counts and leave the text complete.
HudReading readHud(const Image& shot, int32_t scale) {
  // The HUD's layout in window units: text origin (16, 11), 3 per font cell, the bar 40
  // high with its last row the separator.
  constexpr int32_t kTextX = 16, kTextY = 11, kCell = 3, kBarHeight = 40;
  const uint8_t black[3] = {0, 0, 0};
  const uint8_t textColour[3] = {184, 255, 184};  // (0.72, 1, 0.72)
  const uint8_t separator[3] = {31, 31, 56};      // (0.12, 0.12, 0.22)
  constexpr int32_t kTolerance = 8;
  HudReading reading;
  const int32_t cell = kCell * scale;
  const int32_t left = kTextX * scale;
  const int32_t top = kTextY * scale;
  const int32_t separatorTop = (kBarHeight - 1) * scale;
  const int32_t barBottom = kBarHeight * scale;
  // Without this check a small frame would be sampled below its last row, or would give no glyph
  // places.
  if (shot.height < barBottom || shot.width < left) {
    reading.problem =
        "the frame is " + std::to_string(shot.width) + "x" + std::to_string(shot.height);
    return reading;
  }

  // Each glyph place that fits, cell by cell, matched against the font.
  int32_t litPixels = 0;
  // Only the glyph's own columns have to fit, not the gap after it, so a last glyph flush with the
  // right edge is still read.
  for (int32_t slot = 0; left + (slot * kGlyphAdvance + kGlyphColumns) * cell <= shot.width;
       ++slot) {
    std::string rows[kGlyphRows];
    for (int32_t row = 0; row < kGlyphRows; ++row) {
      for (int32_t column = 0; column < kGlyphColumns; ++column) {
        const int32_t x = left + (slot * kGlyphAdvance + column) * cell;
        const int32_t y = top + row * cell;
        const int32_t lit = countNear(shot, x, y, x + cell, y + cell, textColour, kTolerance);
        // Every pixel of the cell must match: 9 at scale 1, 36 at scale 2. One stray pixel makes
        // the cell mixed.
        if (lit == cell * cell) {
          rows[row] += kLitCell;
          litPixels += lit;
        } else if (countNear(shot, x, y, x + cell, y + cell, black, kTolerance) == cell * cell) {
          rows[row] += '.';
        } else {
          reading.problem = "glyph " + std::to_string(slot) + ", row " + std::to_string(row) +
                            ", column " + std::to_string(column) + ": the cell at (" +
                            std::to_string(x) + ", " + std::to_string(y) + ") is mixed";
          return reading;
        }
      }
    }
    char found = '?';
    // The first match in character order wins, so a blank place reads as a space. A pattern the
    // font lacks stays '?'.
    for (char ch = ' '; ch <= '~' && found == '?'; ++ch) {
      bool same = true;
      for (int32_t row = 0; row < kGlyphRows && same; ++row) {
        for (int32_t column = 0; column < kGlyphColumns; ++column) {
          same = same && (glyphRow(ch, row)[column] == kLitCell) == (rows[row][column] == kLitCell);
        }
      }
      if (same) found = ch;
    }
    reading.text += found;
  }
  // Blank places after the text read as spaces and go here. If all are blank, npos + 1 wraps to 0
  // and the text becomes empty.
  reading.text.erase(reading.text.find_last_not_of(' ') + 1);

  // The rest of the bar: black with no text colour outside the cells, then the separator.
  const int32_t barPixels = shot.width * separatorTop;
  // The cells hold litPixels of text colour, so a higher count over the whole bar means some lies
  // between or around them.
  if (countNear(shot, 0, 0, shot.width, separatorTop, textColour, kTolerance) != litPixels) {
    reading.problem = "text colour outside the font's cells";
  } else if (countNear(shot, 0, 0, shot.width, separatorTop, black, kTolerance) + litPixels !=
             barPixels) {
    reading.problem = "the bar holds more than black and text";
  } else if (countNear(shot, 0, separatorTop, shot.width, barBottom, separator, kTolerance) !=
             shot.width * (barBottom - separatorTop)) {
    reading.problem = "the separator does not span rows " + std::to_string(separatorTop) + " to " +
                      std::to_string(barBottom - 1) + " across the width";
  }
  return reading;
}

std::string hudTextForTitle(const std::string& title) {
  int balls = -1, lost = -1;
  // Nothing after the second number is compared, so a title with a suffix such as the paused one
  // gives the same text. "Balls: 3/64" and "Lost: 2" give "BALLS:3  LOST:2".
  if (std::sscanf(title.c_str(), "Velmora  |  Balls: %d/64  |  Lost: %d", &balls, &lost) != 2) {
    return "(no counts in the title)";
  }
  return "BALLS:" + std::to_string(balls) + "  LOST:" + std::to_string(lost);
}
