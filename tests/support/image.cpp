// PNG files of test images, read and written by the distribution's stb_image (libstb).
#include "tests/support/image.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <climits>
#include <cstdlib>

// Counts pixels close to a colour, and converts between PNG bytes and Image through stb. The
// counted rectangle is not clipped, so it must lie inside the image; the tolerance is inclusive,
// so 10 around 200 accepts 190 to 210.
int32_t countNear(const Image& shot, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                  const uint8_t (&rgb)[3], int32_t tolerance) {
  int32_t count = 0;
  for (int32_t y = y0; y < y1; ++y) {
    for (int32_t x = x0; x < x1; ++x) {
      const uint8_t* p = shot.at(x, y);
      if (std::abs(p[0] - rgb[0]) <= tolerance && std::abs(p[1] - rgb[1]) <= tolerance &&
          std::abs(p[2] - rgb[2]) <= tolerance) {
        ++count;
      }
    }
  }
  return count;
}

bool writePng(const std::string& path, const Image& image) {
  if (image.width <= 0 || image.height <= 0) return false;
  // stb gets only a pointer and the dimensions, so the buffer must match them: a 2 x 2 image needs
  // 12 bytes.
  const size_t expected =
      static_cast<size_t>(3) * static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
  if (image.rgb.size() != expected) return false;
  constexpr int kChannels = 3;
  return stbi_write_png(path.c_str(), image.width, image.height, kChannels, image.rgb.data(),
                        kChannels * image.width) != 0;
}

Image decodeImage(const std::string& bytes) {
  Image image;
  // stb takes the length as an int, so longer input is turned away before the cast.
  if (bytes.empty() || bytes.size() > static_cast<size_t>(INT_MAX)) return image;
  constexpr int kChannels = 3;
  int width = 0, height = 0, channelsInFile = 0;
  // Asking for three channels makes stb convert grey or RGBA files to RGB; channelsInFile receives
  // the file's own count.
  stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                          static_cast<int>(bytes.size()), &width, &height,
                                          &channelsInFile, kChannels);
  if (!pixels) return image;
  image.width = width;
  image.height = height;
  image.rgb.assign(pixels, pixels + static_cast<size_t>(kChannels) * static_cast<size_t>(width) *
                                        static_cast<size_t>(height));
  stbi_image_free(pixels);
  return image;
}
