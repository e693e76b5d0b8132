// The one picture type of the tests: an 8-bit RGB image, from a GL read-back or an X
// screenshot, and its PNG file for a person to look at.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An RGB image, row 0 at the top, three bytes per pixel.
struct Image {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* at(int32_t x, int32_t y) const { return &rgb[3 * (y * width + x)]; }
};

// Pixels of the rectangle [x0, x1) x [y0, y1) within `tolerance` of `rgb` in every channel.
int32_t countNear(const Image& shot, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                  const uint8_t (&rgb)[3], int32_t tolerance);

// Decodes a PNG (or any format stb_image reads) held in memory into RGB; an empty image
// when it is not one.
Image decodeImage(const std::string& bytes);

// Writes a compressed PNG through stb_image_write; false on an I/O error or an empty image.
bool writePng(const std::string& path, const Image& image);
