// A real GL context for drawing tests: SDL's offscreen video driver on Mesa, set up by the
// game's own start-up functions, plus pixel read-back.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <string>

#include "tests/support/image.h"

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

// Reads the back buffer of the current context (what the next swap would show).
Image readBackBuffer(int32_t width, int32_t height);
