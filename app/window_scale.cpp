// The window's size and layout scale from the display's scale.
#include "app/window_scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

bool windowUnitsArePixels(const char* videoDriver) {
  return videoDriver &&
         (std::strcmp(videoDriver, "windows") == 0 || std::strcmp(videoDriver, "x11") == 0);
}

float layoutScale(const char* videoDriver, float displayScale, float pixelDensity) {
  if (!windowUnitsArePixels(videoDriver) || !(pixelDensity > 0.0f)) return 1.0f;
  const float scale = displayScale / pixelDensity;
  // Also false for NaN, and infinity cannot size a window.
  return scale > 1.0f && std::isfinite(scale) ? scale : 1.0f;
}

float windowLayoutScale(SDL_Window* window) {
  return layoutScale(SDL_GetCurrentVideoDriver(), SDL_GetWindowDisplayScale(window),
                     SDL_GetWindowPixelDensity(window));
}

WindowSize scaledWindowSize(float scale, int32_t availableWidth, int32_t availableHeight) {
  float fit = scale;
  if (availableWidth > 0) {
    fit = std::min(fit, static_cast<float>(availableWidth) / kBaseWindowWidth);
  }
  if (availableHeight > 0) {
    fit = std::min(fit, static_cast<float>(availableHeight) / kBaseWindowHeight);
  }
  // Rounded, never up past a limit: base times fit is at most the limit, a whole number.
  return {static_cast<int32_t>(std::lround(kBaseWindowWidth * fit)),
          static_cast<int32_t>(std::lround(kBaseWindowHeight * fit))};
}

void sizeForDisplayScale(SDL_Window* window) {
  const float scale = windowLayoutScale(window);
  if (scale == 1.0f) return;
  // Borders stay 0 where the platform cannot tell them (X11 without a window manager).
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right);
  SDL_Rect usable{};
  const bool bounded = SDL_GetDisplayUsableBounds(SDL_GetDisplayForWindow(window), &usable);
  const int32_t availableWidth = bounded ? usable.w - left - right : 0;
  const int32_t availableHeight = bounded ? usable.h - top - bottom : 0;
  const WindowSize size = scaledWindowSize(scale, availableWidth, availableHeight);
  SDL_SetWindowSize(window, size.width, size.height);
  // Centred, or a window grown from where the base one was placed can reach off the screen.
  if (bounded) {
    SDL_SetWindowPosition(window, usable.x + left + (availableWidth - size.width) / 2,
                          usable.y + top + (availableHeight - size.height) / 2);
  }
}
