// Pixel read-back.
#include "tests/support/offscreen.h"

#include <SDL3/SDL_opengl.h>

#include <algorithm>
#include <vector>

// Reads the back buffer, which GL delivers bottom row first, and copies the rows in reverse order
// so that row 0 is the top.
Image readBackBuffer(int32_t width, int32_t height) {
  Image image;
  image.width = width;
  image.height = height;
  image.rgb.resize(static_cast<size_t>(3 * width * height));
  std::vector<uint8_t> bottomUp(image.rgb.size());
  glReadBuffer(GL_BACK);
  // The default alignment of 4 would pad rows: 16 bytes instead of 15 at width 5.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
  const size_t rowBytes = static_cast<size_t>(3 * width);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* src = &bottomUp[(height - 1 - y) * rowBytes];
    std::copy(src, src + rowBytes, &image.rgb[y * rowBytes]);
  }
  return image;
}
