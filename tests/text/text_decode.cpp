// Decoding recorded cell quads back into characters through the font's own lookup.
#include "tests/text/text_decode.h"

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <sstream>

#include "text/font.h"

namespace {

// Every character the font has a glyph for; anything else reads back as a blank.
constexpr const char* kGlyphCharacters = "0123456789:ABEFGILNORSTW";

using SlotRows = std::array<std::string, kGlyphRows>;

// The vertex as a point of the text plane.
TextPoint toTextPoint(const std::vector<double>& vertex, TextPlane plane) {
  // World y points up on the walls but text runs down, hence the minus: vertex (5, 2, 7) becomes
  // along 7, down -2 on kWallX and along 5, down -2 on kWallZ. The origin given to decodeText must
  // be in the same form.
  switch (plane) {
    case TextPlane::kScreen:
      return {vertex[0], vertex[1]};
    case TextPlane::kWallX:
      return {vertex[2], -vertex[1]};
    case TextPlane::kWallZ:
      return {vertex[0], -vertex[1]};
  }
  return {};
}

// The character whose glyph has exactly these rows.
char glyphCharacter(const SlotRows& rows) {
  // All rows must match, so a single missing or extra cell rules a character out.
  for (const char* ch = kGlyphCharacters; *ch != '\0'; ++ch) {
    bool same = true;
    for (int32_t row = 0; row < kGlyphRows; ++row) same = same && rows[row] == glyphRow(*ch, row);
    if (same) return *ch;
  }
  // Not one of the glyph characters, so it stands out in the decoded text.
  return '?';
}

}  // namespace

// Checks each batch's shape, places it on the glyph grid, then reads each slot's glyph.
DecodedText decodeText(const std::vector<GlBatch>& batches, TextPlane plane, TextPoint origin,
                       double cell, double tolerance) {
  // The first bad batch ends the decoding with problem set; text is filled only once every batch
  // has passed.
  DecodedText decoded;
  std::map<int32_t, SlotRows> slots;
  int32_t lastSlot = -1;
  for (size_t b = 0; b < batches.size(); ++b) {
    const GlBatch& batch = batches[b];
    std::ostringstream where;
    where << "batch " << b << ": ";
    if (batch.mode != GL_QUADS || batch.vertices.size() != 4) {
      decoded.problem = where.str() + "not one quad";
      return decoded;
    }
    const TextPoint corner = toTextPoint(batch.vertices[0], plane);
    // The vertices must start at the top left and go round by way of the top right.
    const std::array<TextPoint, 4> expected = {{{corner.along, corner.down},
                                                {corner.along + cell, corner.down},
                                                {corner.along + cell, corner.down + cell},
                                                {corner.along, corner.down + cell}}};
    for (size_t v = 0; v < 4; ++v) {
      const TextPoint actual = toTextPoint(batch.vertices[v], plane);
      if (std::fabs(actual.along - expected[v].along) > tolerance ||
          std::fabs(actual.down - expected[v].down) > tolerance) {
        where << "corner " << v << " at (" << actual.along << ", " << actual.down << "), expected ("
              << expected[v].along << ", " << expected[v].down << ")";
        decoded.problem = where.str();
        return decoded;
      }
    }
    // Position in cells from the origin. With origin (16, 11) and cell 3, a corner at (37, 11)
    // gives column 7, row 0; at an advance of 6 that is slot 1, column 1.
    const double u = (corner.along - origin.along) / cell;
    const double w = (corner.down - origin.down) / cell;
    const double column = std::round(u);
    const double row = std::round(w);
    // The rounding error is scaled back by the cell size, since the tolerance is in plane units.
    // The last test rejects cells in the gap between two characters.
    if (std::fabs(u - column) * cell > tolerance || std::fabs(w - row) * cell > tolerance ||
        column < 0.0 || row < 0.0 || row >= kGlyphRows ||
        static_cast<int32_t>(column) % kGlyphAdvance >= kGlyphColumns) {
      where << "cell at (" << u << ", " << w << ") cells off the origin is off the glyph grid";
      decoded.problem = where.str();
      return decoded;
    }
    const int32_t slot = static_cast<int32_t>(column) / kGlyphAdvance;
    // The first cell of a slot creates it all dark; later cells find the rows already begun, so
    // batches may come in any order.
    SlotRows& rows = slots
                         .try_emplace(slot, SlotRows{".....", ".....", ".....", ".....", ".....",
                                                     ".....", "....."})
                         .first->second;
    rows[static_cast<size_t>(row)][static_cast<int32_t>(column) % kGlyphAdvance] = '#';
    if (slot > lastSlot) lastSlot = slot;
  }
  // A slot without cells below the last lit one is a space: "1 1" fills slots 0 and 2. Trailing
  // blanks leave no cells and are not read back.
  for (int32_t slot = 0; slot <= lastSlot; ++slot) {
    const auto found = slots.find(slot);
    decoded.text += found == slots.end() ? ' ' : glyphCharacter(found->second);
  }
  return decoded;
}
