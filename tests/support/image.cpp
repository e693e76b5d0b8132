// PNG files of test images, written by the distribution's stb_image_write (libstb).
#include "tests/support/image.h"

#include <stb_image_write.h>

bool writePng(const std::string& path, const Image& image) {
  if (image.width <= 0 || image.height <= 0) return false;
  const size_t expected =
      static_cast<size_t>(3) * static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
  if (image.rgb.size() != expected) return false;
  constexpr int kChannels = 3;
  return stbi_write_png(path.c_str(), image.width, image.height, kChannels, image.rgb.data(),
                        kChannels * image.width) != 0;
}
