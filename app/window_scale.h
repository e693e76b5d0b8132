// The window's size and layout on a scaled display where the platform leaves scaling to
// the program: its window units are pixels (Windows; X11), so the program itself opens the
// window larger and draws the HUD and lines larger. Where the platform scales for the
// program (Wayland, the browser) the window units already follow the display and the
// pixel density carries the difference, so the scale here stays 1.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>

constexpr int32_t kBaseWindowWidth = 900;   // window units at a display scale of 1
constexpr int32_t kBaseWindowHeight = 700;  // window units at a display scale of 1

struct WindowSize {
  int32_t width = kBaseWindowWidth;
  int32_t height = kBaseWindowHeight;
};

// Whether the video driver's window units are pixels whatever the display's scale.
bool windowUnitsArePixels(const char* videoDriver);

// Window units per layout unit: on drivers whose units are pixels the display scale over
// the pixel density, elsewhere 1; 1 as well when that is not above 1 or not a number.
float layoutScale(const char* videoDriver, float displayScale, float pixelDensity);

// The same from what SDL reports for the window now.
float windowLayoutScale(SDL_Window* window);

// The base size times `scale`, shrunk at 9:7 to the largest that fits the available
// width and height; a side of 0 or less means that side has no limit.
WindowSize scaledWindowSize(float scale, int32_t availableWidth, int32_t availableHeight);

// Sizes a window just made at the base size for its layout scale, inside its display's
// usable area less its borders, centred there. At a scale of 1 it does nothing at all.
void sizeForDisplayScale(SDL_Window* window);
