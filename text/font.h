// The built-in 5 x 7 block font: the glyph rows, the one walker over the lit cells of a
// text that every text drawer emits from, and the screen-space text drawer of the HUD.
#pragma once

#include <cstdint>
#include <string_view>

constexpr int32_t kGlyphColumns = 5;  // cells across a glyph
constexpr int32_t kGlyphRows = 7;     // cells down a glyph: the text height
constexpr int32_t kGlyphAdvance = 6;  // cells per character: one dark column between glyphs
constexpr char kLitCell = '#';        // a lit cell in a row pattern; anything else is dark

// Row `row` (0 = top) of the glyph of `ch` as five characters, '#' lit and '.' dark;
// characters without a glyph give the blank row.
const char* glyphRow(char ch, int32_t row);

// One lit cell of a text: the character's index in the text, and the cell's row (0 = top)
// and column (0 = left) in that character's glyph.
struct LitCell {
  int32_t index;
  int32_t row;
  int32_t column;
};

// Calls emit(LitCell) for every lit cell of `text`: character by character, rows top to
// bottom, columns left to right. A character without a glyph emits nothing; the caller
// places character `index` by its index, so a blank one still takes its place.
template <typename Emit>
void forEachLitCell(std::string_view text, Emit&& emit) {
  const int32_t count = static_cast<int32_t>(text.size());
  for (int32_t index = 0; index < count; ++index) {
    for (int32_t row = 0; row < kGlyphRows; ++row) {
      const char* pattern = glyphRow(text[index], row);
      for (int32_t column = 0; column < kGlyphColumns; ++column) {
        if (pattern[column] == kLitCell) emit(LitCell{index, row, column});
      }
    }
  }
}

// Draws `text` with its first glyph's top-left corner at (x, y), `cell` units per font
// cell (window units in the HUD's projection); rows go towards +y.
void drawText2D(float x, float y, std::string_view text, float cell, float r, float g, float b);
