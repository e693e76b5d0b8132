// Cutting, scaling down and comparing pictures of the game.
#include "tests/e2e/scaled_picture.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Pixel arithmetic on 8-bit RGB images, three bytes per pixel, with no state kept between calls.
// cropImage and scaledDown answer a size they cannot serve with an empty Image, and
// differingFraction turns an empty picture into 1.0, so a failed step reads as a complete
// mismatch. hudBarHeight works on its own, testing rows near the top against the separator colour.
constexpr uint8_t kSeparator[3] = {31, 31, 56};  // (0.12, 0.12, 0.22) in 8 bits
constexpr int32_t kSeparatorSlack = 6;           // per channel: the display's rounding
constexpr int32_t kHudSearchRows = 200;          // the bar is 40 rows per unit of scale

// The slack is inclusive: red and green pass from 25 to 37, blue from 50 to 62.
bool nearSeparator(const uint8_t* p) {
  for (int c = 0; c < 3; ++c) {
    if (std::abs(int32_t{p[c]} - kSeparator[c]) > kSeparatorSlack) return false;
  }
  return true;
}

}  // namespace

Image cropImage(const Image& shot, int32_t x, int32_t y, int32_t width, int32_t height) {
  Image part;
  if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > shot.width ||
      y + height > shot.height) {
    return part;
  }
  part.width = width;
  part.height = height;
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* start = shot.at(x, y + row);
    part.rgb.insert(part.rgb.end(), start, start + 3 * width);
  }
  return part;
}

Image scaledDown(const Image& shot, int32_t width, int32_t height) {
  Image small;
  // Enlarging is refused, so every target pixel receives at least one source pixel.
  if (shot.width < width || shot.height < height || width <= 0 || height <= 0) return small;
  small.width = width;
  small.height = height;
  small.rgb.resize(size_t{3} * width * height);
  std::vector<int64_t> sums(small.rgb.size(), 0);
  std::vector<int64_t> counts(size_t{1} * width * height, 0);
  for (int32_t y = 0; y < shot.height; ++y) {
    // The target pixel holding this source pixel's centre.
    const int32_t ty = static_cast<int32_t>((2 * int64_t{y} + 1) * height / (2 * shot.height));
    for (int32_t x = 0; x < shot.width; ++x) {
      // From 1350 to 900 columns, x = 0, 1, 2, 3 give tx = 0, 1, 1, 2: blocks of one and two
      // alternate.
      const int32_t tx = static_cast<int32_t>((2 * int64_t{x} + 1) * width / (2 * shot.width));
      const size_t at = size_t{1} * ty * width + tx;
      const uint8_t* p = shot.at(x, y);
      for (int c = 0; c < 3; ++c) sums[3 * at + c] += p[c];
      ++counts[at];
    }
  }
  for (size_t i = 0; i < counts.size(); ++i) {
    for (int c = 0; c < 3; ++c) {
      small.rgb[3 * i + c] =
          static_cast<uint8_t>(sums[3 * i + c] / std::max<int64_t>(counts[i], 1));
    }
  }
  return small;
}

double differingFraction(const Image& a, const Image& b, int32_t tolerance) {
  if (a.width != b.width || a.height != b.height || a.rgb.empty()) return 1.0;
  int64_t differing = 0;
  for (size_t i = 0; i < a.rgb.size(); i += 3) {
    bool apart = false;
    for (size_t c = 0; c < 3; ++c) {
      // The limit itself still counts as equal: with tolerance 64, a gap of 64 passes and 65
      // differs.
      apart = apart || std::abs(int32_t{a.rgb[i + c]} - int32_t{b.rgb[i + c]}) > tolerance;
    }
    differing += apart ? 1 : 0;
  }
  return static_cast<double>(differing) / static_cast<double>(a.rgb.size() / 3);
}

int32_t hudBarHeight(const Image& shot) {
  int32_t height = 0;
  for (int32_t y = 0; y < std::min(shot.height, kHudSearchRows); ++y) {
    bool across = shot.width > 0;
    for (int32_t x = 0; x < shot.width && across; ++x) across = nearSeparator(shot.at(x, y));
    // The scan goes on after a match, so a separator on rows 38 and 39 gives 40, not 39.
    if (across) height = y + 1;
  }
  return height;
}

std::string sizeText(const Image& shot) {
  return std::to_string(shot.width) + " x " + std::to_string(shot.height);
}
