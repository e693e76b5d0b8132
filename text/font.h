// The built-in 5 x 7 block font, screen-space text, and the decimal rule for numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

constexpr int32_t kGlyphColumns = 5;
constexpr int32_t kGlyphRows = 7;
constexpr int32_t kGlyphAdvance = 6;  // cells per character: one dark column between glyphs
constexpr char kLitCell = '#';        // a lit cell in a row pattern; anything else is dark

// Row `row` (0 = top) of the glyph of `ch` as five characters, '#' lit and '.' dark;
// characters without a glyph give the blank row.
const char* glyphRow(char ch, int32_t row);

// A count as the shortest decimal digit string, with a '-' only when negative.
std::string toDecimal(int32_t value);

// Draws `text` with its first glyph's top-left corner at (x, y); rows go towards +y.
void drawText2D(float x, float y, std::string_view text, float cell, float r, float g, float b);
