// Reads block-font text back out of recorded GL_QUADS batches, so drawing tests can compare
// what was drawn with the text that was meant, and see where and how each cell was drawn.
#pragma once

#include <string>
#include <vector>

#include "tests/support/gl_recorder.h"

// A point of a text's own plane: `along` the writing direction, `down` from row 0 to row 6.
struct TextPoint {
  double along = 0.0;
  double down = 0.0;
};

// How a batch's vertex becomes a point of the text plane.
enum class TextPlane {
  kScreen,  // glVertex2f (x, y) with y down the screen
  kWallX,   // glVertex3f on x = const: along +z, down -y
  kWallZ,   // glVertex3f on z = const: along +x, down -y
};

// The decoded text, or a description of the first batch that is not a proper cell quad.
struct DecodedText {
  std::string text;
  std::string problem;
};

// Decodes `batches` as the cells of one line of text whose first glyph's top-left corner is
// `origin`; each batch must be one square quad of side `cell` on the cell grid, corners in
// the order top-left, top-right, bottom-right, bottom-left. Slots with no glyph read ' ',
// slots whose cells match no glyph read '?'.
DecodedText decodeText(const std::vector<GlBatch>& batches, TextPlane plane, TextPoint origin,
                       double cell, double tolerance);
