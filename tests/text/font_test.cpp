// The block font: glyph table checks that catch a mistyped glyph or lookup, and the exact
// quads drawText2D sends.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/gl_recorder.h"
#include "tests/text/text_decode.h"
#include "text/font.h"

namespace {

// The fixed texts the program draws in the font, and the digits its numbers use.
constexpr const char* kDrawnTexts[] = {"BALLS:", "  LOST:", "  FENSTER ", " GEWINNT", "0123456789"};

// The characters of the drawn texts other than the space: exactly the ones with glyphs.
std::set<char> drawnCharacters() {
  std::set<char> characters;
  for (const char* text : kDrawnTexts) {
    for (const char* ch = text; *ch != '\0'; ++ch) {
      if (*ch != ' ') characters.insert(*ch);
    }
  }
  return characters;
}

// Number of lit cells in the glyph of `ch`.
int32_t litCells(char ch) {
  int32_t lit = 0;
  for (int32_t row = 0; row < kGlyphRows; ++row) {
    for (int32_t column = 0; column < kGlyphColumns; ++column)
      lit += glyphRow(ch, row)[column] == '#';
  }
  return lit;
}

// The glyph as one printable block, for failure messages.
std::string glyphPicture(char ch) {
  std::string picture;
  for (int32_t row = 0; row < kGlyphRows; ++row) picture += std::string(glyphRow(ch, row)) + "\n";
  return picture;
}

// Records what drawing `text` sends, starting from an empty record.
std::vector<GlBatch> drawRecorded(float x, float y, const std::string& text, float cell) {
  clearGlCalls();
  drawText2D(x, y, text, cell, 0.25f, 0.5f, 0.75f);
  return glBatches();
}

TEST(Font, EveryRowIsFiveCellsOfLitOrDark) {
  for (int32_t code = CHAR_MIN; code <= CHAR_MAX; ++code) {
    const char ch = static_cast<char>(code);
    for (int32_t row = 0; row < kGlyphRows; ++row) {
      const std::string pattern = glyphRow(ch, row);
      EXPECT_EQ(pattern.size(), 5u) << "code " << code << " row " << row;
      EXPECT_EQ(pattern.find_first_not_of("#."), std::string::npos)
          << "code " << code << " row " << row << ": \"" << pattern << "\"";
    }
  }
}

TEST(Font, ZeroDiffersFromLetterOOnlyByItsDiagonal) {
  // The stroke runs from the top right to the bottom left: row 2 column 3, row 3 column 2,
  // row 4 column 1. Everything else is the letter O.
  for (int32_t row = 0; row < kGlyphRows; ++row) {
    for (int32_t column = 0; column < kGlyphColumns; ++column) {
      const bool onStroke = row >= 2 && row <= 4 && column == 5 - row;
      const char zero = glyphRow('0', row)[column];
      const char letter = glyphRow('O', row)[column];
      if (onStroke) {
        EXPECT_TRUE(zero == '#' && letter == '.')
            << "row " << row << " column " << column << ": zero '" << zero << "', O '" << letter
            << "'";
      } else {
        EXPECT_EQ(zero, letter) << "row " << row << " column " << column;
      }
    }
  }
}

TEST(Font, EveryDrawnCharacterHasItsOwnLitGlyph) {
  const std::set<char> characters = drawnCharacters();
  EXPECT_EQ(characters.size(), 24u);
  for (const char ch : characters) {
    EXPECT_GT(litCells(ch), 0) << "'" << ch << "' has no lit cell:\n" << glyphPicture(ch);
  }
  // A glyph pasted twice or typed as another would make two characters look the same.
  for (const char a : characters) {
    for (const char b : characters) {
      if (a < b) {
        EXPECT_NE(glyphPicture(a), glyphPicture(b)) << "'" << a << "' and '" << b << "'";
      }
    }
  }
}

TEST(Font, SymmetricGlyphsAreMirrorImages) {
  // These shapes are symmetric about their middle column; a slipped '#' breaks that.
  for (const char ch : std::string(":8AIOTW")) {
    for (int32_t row = 0; row < kGlyphRows; ++row) {
      const std::string pattern = glyphRow(ch, row);
      EXPECT_EQ(pattern, std::string(pattern.rbegin(), pattern.rend()))
          << "'" << ch << "' row " << row;
    }
  }
  // F is E without its bottom bar.
  for (int32_t row = 0; row < kGlyphRows - 1; ++row) {
    EXPECT_STREQ(glyphRow('F', row), glyphRow('E', row)) << "row " << row;
  }
  EXPECT_STREQ(glyphRow('F', 6), "#....");
  EXPECT_STREQ(glyphRow('E', 6), "#####");
}

// Number of separate 8-connected groups of lit cells in the glyph of `ch`.
int32_t strokeCount(char ch) {
  bool seen[kGlyphRows][kGlyphColumns] = {};
  int32_t strokes = 0;
  for (int32_t row = 0; row < kGlyphRows; ++row) {
    for (int32_t column = 0; column < kGlyphColumns; ++column) {
      if (glyphRow(ch, row)[column] != '#' || seen[row][column]) continue;
      ++strokes;
      std::vector<std::pair<int32_t, int32_t>> open = {{row, column}};
      seen[row][column] = true;
      while (!open.empty()) {
        const auto [r, c] = open.back();
        open.pop_back();
        for (int32_t dr = -1; dr <= 1; ++dr) {
          for (int32_t dc = -1; dc <= 1; ++dc) {
            const int32_t nr = r + dr;
            const int32_t nc = c + dc;
            if (nr < 0 || nr >= kGlyphRows || nc < 0 || nc >= kGlyphColumns) continue;
            if (seen[nr][nc] || glyphRow(ch, nr)[nc] != '#') continue;
            seen[nr][nc] = true;
            open.push_back({nr, nc});
          }
        }
      }
    }
  }
  return strokes;
}

TEST(Font, GlyphsAreDrawnInOneStroke) {
  // A dropped or stray '#' usually leaves a loose cell or a gap; only the colon has two dots.
  for (const char ch : drawnCharacters()) {
    EXPECT_EQ(strokeCount(ch), ch == ':' ? 2 : 1) << "'" << ch << "':\n" << glyphPicture(ch);
  }
}

TEST(Font, OnlyTheDrawnCharactersHaveGlyphs) {
  // Every char value, so codes below 32, above 87 and the negative bytes 128..255 are all
  // covered, as are the capitals without a glyph and the lower case.
  const std::set<char> characters = drawnCharacters();
  for (int32_t code = CHAR_MIN; code <= CHAR_MAX; ++code) {
    const char ch = static_cast<char>(code);
    const bool hasGlyph = characters.count(ch) > 0;
    EXPECT_EQ(litCells(ch) > 0, hasGlyph)
        << "code " << code << " (byte " << (code & 0xFF) << "): expected "
        << (hasGlyph ? "a glyph" : "blank") << ", got\n"
        << glyphPicture(ch);
  }
  // The same through bytes as they come from a string: 0xB0 and 0xFF are negative chars.
  for (const char ch : std::string("\x01\x1F -CDHJKMPQUVXYZ[_abcxyz\x7F\x80\xB0\xD7\xFF")) {
    EXPECT_EQ(litCells(ch), 0) << "byte " << (static_cast<int32_t>(ch) & 0xFF);
  }
}

TEST(Font, OneAtUnitCellGivesTenQuads) {
  const std::vector<GlBatch> batches = drawRecorded(0.0f, 0.0f, "1", 1.0f);
  ASSERT_EQ(batches.size(), 10u);
  const std::vector<std::vector<double>> firstQuad = {{2, 0}, {3, 0}, {3, 1}, {2, 1}};
  EXPECT_EQ(batches[0].mode, static_cast<unsigned>(GL_QUADS));
  EXPECT_EQ(batches[0].vertices, firstQuad);
  // The cells in drawing order: rows top to bottom, columns left to right.
  const std::vector<std::vector<double>> topLeftCorners = {{2, 0}, {1, 1}, {2, 1}, {2, 2}, {2, 3},
                                                           {2, 4}, {2, 5}, {1, 6}, {2, 6}, {3, 6}};
  for (size_t i = 0; i < batches.size(); ++i) {
    EXPECT_EQ(batches[i].vertices.front(), topLeftCorners[i]) << "quad " << i;
  }
  const DecodedText decoded = decodeText(batches, TextPlane::kScreen, {0.0, 0.0}, 1.0, 0.0);
  EXPECT_EQ(decoded.problem, "");
  EXPECT_EQ(decoded.text, "1");
}

TEST(Font, EachCellIsColourThenOneQuadBatch) {
  clearGlCalls();
  drawText2D(0.0f, 0.0f, "1", 1.0f, 0.25f, 0.5f, 0.75f);
  const std::vector<GlCall>& calls = glCalls();
  ASSERT_EQ(calls.size(), 10u * 7u);
  for (size_t cellIndex = 0; cellIndex < 10; ++cellIndex) {
    const size_t at = cellIndex * 7;
    EXPECT_EQ(calls[at].name, "glColor3f") << "cell " << cellIndex;
    EXPECT_EQ(calls[at].args, (std::vector<double>{0.25, 0.5, 0.75})) << "cell " << cellIndex;
    EXPECT_EQ(calls[at + 1].name, "glBegin") << "cell " << cellIndex;
    for (size_t v = 2; v < 6; ++v)
      EXPECT_EQ(calls[at + v].name, "glVertex2f") << "cell " << cellIndex;
    EXPECT_EQ(calls[at + 6].name, "glEnd") << "cell " << cellIndex;
  }
}

TEST(Font, TenAtCellThreeStartsTheZeroSixCellsOn) {
  const std::vector<GlBatch> batches = drawRecorded(16.0f, 11.0f, "10", 3.0f);
  ASSERT_EQ(batches.size(), static_cast<size_t>(10 + litCells('0')));
  // The "1" comes first; its top cell is column 2 of row 0.
  EXPECT_EQ(batches[0].vertices.front(), (std::vector<double>{22, 11}));
  // The "0" starts at x = 34; its first lit cell is row 0, column 1: (37, 11) to (40, 14).
  const std::vector<std::vector<double>> zeroFirst = {{37, 11}, {40, 11}, {40, 14}, {37, 14}};
  EXPECT_EQ(batches[10].vertices, zeroFirst);
  const DecodedText decoded = decodeText(batches, TextPlane::kScreen, {16.0, 11.0}, 3.0, 0.0);
  EXPECT_EQ(decoded.problem, "");
  EXPECT_EQ(decoded.text, "10");
}

TEST(Font, BlankCharactersKeepTheirPlace) {
  // The second "1" moves two places on: 12 cells past the first.
  const std::vector<GlBatch> batches = drawRecorded(0.0f, 0.0f, "1 1", 1.0f);
  ASSERT_EQ(batches.size(), 20u);
  EXPECT_EQ(batches[10].vertices.front(), (std::vector<double>{14, 0}));
  const DecodedText decoded = decodeText(batches, TextPlane::kScreen, {0.0, 0.0}, 1.0, 0.0);
  EXPECT_EQ(decoded.problem, "");
  EXPECT_EQ(decoded.text, "1 1");
}

TEST(Font, TextsWithoutGlyphsIssueNoCalls) {
  for (const char* text : {"", " ", "     ", "balls", "-", "\xFF\x80"}) {
    clearGlCalls();
    drawText2D(5.0f, 5.0f, text, 2.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_TRUE(glCalls().empty()) << "text \"" << text << "\" issued " << glCalls().size()
                                   << " calls, the first " << glCalls().front().name;
  }
}

}  // namespace
