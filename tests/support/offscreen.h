// A real GL context for drawing tests: SDL's offscreen video driver on Mesa, set up by the
// game's own start-up functions, plus pixel read-back and a PNG writer for people to look.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#ifdef _WIN32
// SDL's offscreen driver needs EGL, which Windows lacks: a real window of its own driver.
inline constexpr const char* kDrawingTestDriver = "windows";
#else
inline constexpr const char* kDrawingTestDriver = "offscreen";
#endif

struct OffscreenGl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
};

// Opens the game's window and context on the offscreen driver with the fixed GL state;
// false (with SDL's error in `error`) when that is not possible.
bool openOffscreenGl(OffscreenGl& gl, std::string& error);
void closeOffscreenGl(OffscreenGl& gl);

// An RGB image, row 0 at the top.
struct Image {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* at(int32_t x, int32_t y) const { return &rgb[3 * (y * width + x)]; }
};

// Reads the back buffer of the current context (what the next swap would show).
Image readBackBuffer(int32_t width, int32_t height);

// Writes an uncompressed PNG; false on an I/O error.
bool writePng(const std::string& path, const Image& image);
