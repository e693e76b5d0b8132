// Offscreen GL context and pixel read-back.
#include "tests/support/offscreen.h"

#include <SDL3/SDL_opengl.h>

#include <algorithm>
#include <cstdio>

#include "app/shell.h"
#include "render/gl_state.h"

bool openOffscreenGl(OffscreenGl& gl, std::string& error) {
  SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, kDrawingTestDriver, SDL_HINT_OVERRIDE);
  if (!initVideo(error)) return false;
  gl.window = createMainWindow(error);
  if (!gl.window) return false;
  gl.context = createMainContext(gl.window, error);
  if (!gl.context) {
    gl.window = nullptr;
    return false;
  }
  setFixedGlState();
  return true;
}

void closeOffscreenGl(OffscreenGl& gl) {
  if (gl.context) shutDown(gl.window, gl.context);
  gl = OffscreenGl{};
}

Image readBackBuffer(int32_t width, int32_t height) {
  Image image;
  image.width = width;
  image.height = height;
  image.rgb.resize(static_cast<size_t>(3 * width * height));
  std::vector<uint8_t> bottomUp(image.rgb.size());
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
  const size_t rowBytes = static_cast<size_t>(3 * width);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* src = &bottomUp[(height - 1 - y) * rowBytes];
    std::copy(src, src + rowBytes, &image.rgb[y * rowBytes]);
  }
  return image;
}
