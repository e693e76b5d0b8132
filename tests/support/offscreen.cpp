// Offscreen GL context, pixel read-back and a minimal PNG writer (stored deflate blocks).
#include "tests/support/offscreen.h"

#include <SDL3/SDL_opengl.h>

#include <algorithm>
#include <cstdio>

#include "app/shell.h"

bool openOffscreenGl(OffscreenGl& gl, std::string& error) {
  SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, "offscreen", SDL_HINT_OVERRIDE);
  if (!initVideo()) {
    error = SDL_GetError();
    return false;
  }
  gl.window = createMainWindow();
  if (!gl.window) {
    error = SDL_GetError();
    return false;
  }
  gl.context = createMainContext(gl.window);
  if (!gl.context) {
    error = SDL_GetError();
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

namespace {

uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void putBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

void putChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& body) {
  putBigEndian(out, static_cast<uint32_t>(body.size()));
  std::vector<uint8_t> typed(type, type + 4);
  typed.insert(typed.end(), body.begin(), body.end());
  out.insert(out.end(), typed.begin(), typed.end());
  putBigEndian(out, crc32(typed.data(), typed.size()));
}

}  // namespace

bool writePng(const std::string& path, const Image& image) {
  // Raw scanlines, each behind a "no filter" byte.
  std::vector<uint8_t> raw;
  const size_t rowBytes = static_cast<size_t>(3 * image.width);
  for (int32_t y = 0; y < image.height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), image.at(0, y), image.at(0, y) + rowBytes);
  }
  // zlib stream of stored blocks.
  std::vector<uint8_t> zlib = {0x78, 0x01};
  uint32_t a = 1, b = 0;
  for (uint8_t byte : raw) {
    a = (a + byte) % 65521u;
    b = (b + a) % 65521u;
  }
  for (size_t offset = 0; offset < raw.size() || offset == 0;) {
    const size_t length = std::min<size_t>(65535, raw.size() - offset);
    const bool last = offset + length >= raw.size();
    zlib.push_back(last ? 1 : 0);
    zlib.push_back(uint8_t(length & 0xFF));
    zlib.push_back(uint8_t(length >> 8));
    zlib.push_back(uint8_t(~length & 0xFF));
    zlib.push_back(uint8_t((~length >> 8) & 0xFF));
    zlib.insert(zlib.end(), raw.begin() + offset, raw.begin() + offset + length);
    offset += length;
    if (last) break;
  }
  putBigEndian(zlib, (b << 16) | a);

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  putBigEndian(header, static_cast<uint32_t>(image.width));
  putBigEndian(header, static_cast<uint32_t>(image.height));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
  putChunk(png, "IHDR", header);
  putChunk(png, "IDAT", zlib);
  putChunk(png, "IEND", {});

  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  return std::fclose(file) == 0 && written;
}
