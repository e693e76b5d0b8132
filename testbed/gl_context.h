// Windows and GL contexts for the drawing tests and the benchmarks, opened one way: on SDL's
// offscreen driver (a real window of the windows driver on Windows, which has no EGL),
// through the game's own start-up steps, with the failed step's line kept for the message.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>
#include <string>

#ifdef _WIN32
inline constexpr const char* kBedVideoDriver = "windows";
#else
inline constexpr const char* kBedVideoDriver = "offscreen";
#endif

// The GL a bed window carries.
enum class BedGl {
  kDesktop,  // the driver's default context with the game's fixed GL state, as in the game
  kEs2,      // OpenGL ES 2.0, for the GL 1.x layer, which sets the fixed state through itself
};

// What to open: the game's own window, or a square canvas.
struct BedCanvas {
  BedGl gl = BedGl::kDesktop;
  int32_t side = 0;    // pixels of a square canvas; 0: the game's 900 x 700 window
  bool alpha = false;  // a frame buffer with an alpha channel
};

struct BedWindow {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
};

// SDL's video on the bed's driver; false with the failed step's line in `failure`.
bool startBedVideo(std::string& failure);

// A window and its context, made current, with no wait for a refresh on the swap (drawing
// is what is measured); false with the failed step's line in `failure`, SDL then quit as the
// game's steps leave it.
bool openBedWindow(BedWindow& bed, const BedCanvas& canvas, std::string& failure);

// Releases the context, then the window; SDL stays up for another.
void closeBedWindow(BedWindow& bed);

// Ends SDL (what a failed step has done already).
void stopBedVideo();

// SDL's video and the game's window with its context and fixed GL state, in one.
bool openGameGl(BedWindow& bed, std::string& failure);

// The window's context, the window, then SDL.
void closeGameGl(BedWindow& bed);
