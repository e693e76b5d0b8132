// The window's start size, place and scale. Where the platform leaves scaling to the
// program, its window units are pixels (Windows; X11): the program itself opens the window
// larger and draws the HUD and lines larger, and itself keeps the window on the screen.
// Where the platform scales for the program (Wayland, the browser) the window units already
// follow the display and the pixel density carries the difference, so the scale stays 1.
//
// Units and scales, one name each:
//   window unit               what SDL sizes and places windows in
//   pixel                     the drawable's; pixelsPerWindowUnit is SDL's pixel density
//   layout unit               what the start size, the HUD and the line widths are given
//                             in: a window unit of an unscaled display
//   displayScale              SDL's content scale of the display: pixels per layout unit
//                             the desktop asks for
//   windowUnitsPerLayoutUnit  what the window was given when it was sized: the display
//                             scale over the pixel density where the program scales
//                             itself, capped by what fits the screen, never below 1
//   pixelsPerLayoutUnit       the last two multiplied: every line width's factor
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>

constexpr int32_t kStartWindowWidth = 900;   // layout units: the window the game opens
constexpr int32_t kStartWindowHeight = 700;  // layout units

struct WindowSize {
  int32_t width = kStartWindowWidth;    // window units
  int32_t height = kStartWindowHeight;  // window units
};

// The frame a window manager or the system draws around the client, in window units.
struct WindowBorders {
  int32_t top = 0;
  int32_t left = 0;
  int32_t bottom = 0;
  int32_t right = 0;
};

// A rectangle of the screen in window units.
struct ScreenArea {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// Where the window goes and the scale it is given.
struct WindowFit {
  WindowSize size;  // the client area
  int32_t x = 0;    // the client area's top-left, window units
  int32_t y = 0;
  bool placed = false;                    // false: no screen is known, the place stays
  ScreenArea area;                        // what the frame was fitted into
  float windowUnitsPerLayoutUnit = 1.0f;  // the scale the HUD and lines are drawn at
};

// Whether the video driver's window units are pixels whatever the display's scale.
bool windowUnitsArePixels(const char* videoDriver);

// The window units per layout unit the display asks for: on drivers whose units are pixels
// the display scale over the pixel density, elsewhere 1; 1 as well when that is not above
// 1 or not a number.
float wantedWindowUnitsPerLayoutUnit(const char* videoDriver, float displayScale,
                                     float pixelsPerWindowUnit);

// The start size times `wanted`, shrunk at 9:7 to the largest whose frame fits the usable
// area, centred there, and the scale that size gives (at least 1). A usable area that is
// empty, negative or larger than `bounds` counts as unknown and `bounds` is used; borders
// that are negative or leave no room count as unknown and as none. With neither area known
// the window keeps the wanted size and its place.
WindowFit fitWindow(float wanted, ScreenArea usable, ScreenArea bounds, WindowBorders borders);

// The scale a window of `size` shows the display's `wanted` scale at: the wanted one capped
// by what the size holds of the start size, at least 1.
float scaleForSize(float wanted, WindowSize size);

// Sizes and places a window made hidden at the start size, where window units are pixels,
// so that its whole frame is on its display's usable area; shows it; and stores the scale
// it was given. The frame is known only once a window manager has framed the shown window,
// so the fit is done again then, before the first frame. A window that already lies wholly
// there at the fitted size stays where it was put.
void showFittedWindow(SDL_Window* window);

// The scale the window was given (1 before showFittedWindow).
float windowUnitsPerLayoutUnit(SDL_Window* window);

// After the display's scale changed: the new wanted scale, capped by the window's size now.
void followDisplayScale(SDL_Window* window);
