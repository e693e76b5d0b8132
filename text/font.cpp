// The 5 x 7 block font: the glyph table, the lookup by signed 8-bit code and the
// screen-space text drawer used by the HUD.
#include "text/font.h"

#include <SDL3/SDL_opengl.h>

#include <array>

namespace {

using GlyphRows = std::array<const char*, kGlyphRows>;

// One glyph of the table: its character and its rows, top first.
struct Glyph {
  char ch;
  GlyphRows rows;
};

constexpr int32_t kFirstCode = 32;  // space: the lowest code the table covers
constexpr int32_t kLastCode = 87;   // 'W': the highest code with a glyph
constexpr int32_t kCodeCount = kLastCode - kFirstCode + 1;
constexpr int32_t kNoGlyph = -1;

constexpr GlyphRows kBlankGlyph = {".....", ".....", ".....", ".....", ".....", ".....", "....."};

// Only the characters the program writes: digits, colon and the capitals of its labels.
constexpr Glyph kGlyphs[] = {
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
    {'4', {"#...#", "#...#", "#...#", "#####", "....#", "....#", "....#"}},
    {'5', {"#####", "#....", "#....", "####.", "....#", "....#", "####."}},
    {'6', {".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."}},
    {':', {".....", "..#..", "..#..", ".....", "..#..", "..#..", "....."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".####", "#....", "#....", "#.###", "#...#", "#...#", ".###."}},
    {'I', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {"#####", "#....", "#....", "#####", "....#", "....#", "#####"}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#...#", "#.#.#", "##.##", "#...#"}},
};
constexpr int32_t kGlyphCount = static_cast<int32_t>(sizeof(kGlyphs) / sizeof(kGlyphs[0]));

// For each code from kFirstCode to kLastCode, the index of its glyph or kNoGlyph.
constexpr std::array<int32_t, kCodeCount> buildGlyphIndex() {
  std::array<int32_t, kCodeCount> index{};
  index.fill(kNoGlyph);
  for (int32_t g = 0; g < kGlyphCount; ++g) index[kGlyphs[g].ch - kFirstCode] = g;
  return index;
}

constexpr std::array<int32_t, kCodeCount> kGlyphIndex = buildGlyphIndex();

// The rows of the glyph of `ch`, or of the blank glyph.
const GlyphRows& glyphOf(char ch) {
  // NOTE: the code is taken as signed 8 bits, so bytes 128..255 are negative and blank.
  const int32_t code = static_cast<int8_t>(ch);
  if (code < kFirstCode || code > kLastCode) return kBlankGlyph;
  const int32_t glyph = kGlyphIndex[code - kFirstCode];
  return glyph == kNoGlyph ? kBlankGlyph : kGlyphs[glyph].rows;
}

}  // namespace

// Row `row` of the glyph of `ch`; the row is not checked.
const char* glyphRow(char ch, int32_t row) {
  return glyphOf(ch)[row];
}

// One quad batch per lit cell, each with its colour set right before it; the pen moves
// kGlyphAdvance cells per character, lit or not, added up glyph by glyph.
void drawText2D(float x, float y, std::string_view text, float cell, float r, float g, float b) {
  float penX = x;
  int32_t penIndex = 0;
  forEachLitCell(text, [&](const LitCell& lit) {
    for (; penIndex < lit.index; ++penIndex) penX += static_cast<float>(kGlyphAdvance) * cell;
    const float left = penX + static_cast<float>(lit.column) * cell;
    const float top = y + static_cast<float>(lit.row) * cell;
    glColor3f(r, g, b);
    // clang-format off
    glBegin(GL_QUADS);
      glVertex2f(left, top);
      glVertex2f(left + cell, top);
      glVertex2f(left + cell, top + cell);
      glVertex2f(left, top + cell);
    glEnd();
    // clang-format on
  });
}
