// The window's start size, place and scale from the display's scale and the usable area.
#include "app/window_scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Where the given scale is kept: with the window it belongs to.
constexpr const char* kScaleProperty = "velmora.window_units_per_layout_unit";

bool isArea(const ScreenArea& area) {
  return area.width > 0 && area.height > 0;
}

bool holds(const ScreenArea& outer, const ScreenArea& inner) {
  return inner.x >= outer.x && inner.y >= outer.y &&
         int64_t{inner.x} + inner.width <= int64_t{outer.x} + outer.width &&
         int64_t{inner.y} + inner.height <= int64_t{outer.y} + outer.height;
}

ScreenArea fromRect(const SDL_Rect& rect) {
  return {rect.x, rect.y, rect.w, rect.h};
}

// The window's frame on the screen now: its client area grown by the borders.
ScreenArea frameOf(SDL_Window* window, const WindowBorders& borders) {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  SDL_GetWindowPosition(window, &x, &y);
  SDL_GetWindowSize(window, &width, &height);
  return {x - borders.left, y - borders.top, width + borders.left + borders.right,
          height + borders.top + borders.bottom};
}

void storeScale(SDL_Window* window, float windowUnitsPerLayoutUnit) {
  SDL_SetFloatProperty(SDL_GetWindowProperties(window), kScaleProperty, windowUnitsPerLayoutUnit);
}

// Fits the window to its display as SDL reports it now, borders included, and stores the
// scale the fit gives.
void fitToDisplay(SDL_Window* window, float wanted) {
  // Borders stay 0 where the platform cannot tell them (X11 without a window manager, or
  // before one has framed the window).
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;
  if (!SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right))
    top = left = bottom = right = 0;
  const SDL_DisplayID display = SDL_GetDisplayForWindow(window);
  SDL_Rect usable{};
  SDL_Rect bounds{};
  if (!SDL_GetDisplayUsableBounds(display, &usable)) usable = SDL_Rect{};
  if (!SDL_GetDisplayBounds(display, &bounds)) bounds = SDL_Rect{};
  const WindowBorders borders{top, left, bottom, right};
  const WindowFit fit = fitWindow(wanted, fromRect(usable), fromRect(bounds), borders);
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window, &width, &height);
  const bool resized = width != fit.size.width || height != fit.size.height;
  if (resized) SDL_SetWindowSize(window, fit.size.width, fit.size.height);
  // Centred when it changed size, or a window grown where it was placed can reach off the
  // screen; and when its frame is not wholly on the usable area.
  if (fit.placed && (resized || !holds(fit.area, frameOf(window, borders)))) {
    SDL_SetWindowPosition(window, fit.x, fit.y);
  }
  storeScale(window, fit.windowUnitsPerLayoutUnit);
}

}  // namespace

bool windowUnitsArePixels(const char* videoDriver) {
  return videoDriver &&
         (std::strcmp(videoDriver, "windows") == 0 || std::strcmp(videoDriver, "x11") == 0);
}

float wantedWindowUnitsPerLayoutUnit(const char* videoDriver, float displayScale,
                                     float pixelsPerWindowUnit) {
  if (!windowUnitsArePixels(videoDriver) || !(pixelsPerWindowUnit > 0.0f)) return 1.0f;
  const float wanted = displayScale / pixelsPerWindowUnit;
  // Also false for NaN, and infinity cannot size a window.
  return wanted > 1.0f && std::isfinite(wanted) ? wanted : 1.0f;
}

WindowFit fitWindow(float wanted, ScreenArea usable, ScreenArea bounds, WindowBorders borders) {
  WindowFit fit;
  if (!(wanted > 1.0f) || !std::isfinite(wanted)) wanted = 1.0f;
  // The area: the usable one where it is sound, else the display's bounds, else none.
  const bool haveBounds = isArea(bounds);
  const bool haveUsable = isArea(usable) && (!haveBounds || holds(bounds, usable));
  fit.placed = haveUsable || haveBounds;
  fit.area = haveUsable ? usable : haveBounds ? bounds : ScreenArea{};
  // Borders that are negative or leave no room for a client are not borders anyone drew.
  const int64_t across = int64_t{borders.left} + borders.right;
  const int64_t down = int64_t{borders.top} + borders.bottom;
  if (borders.top < 0 || borders.left < 0 || borders.bottom < 0 || borders.right < 0 ||
      (fit.placed && (across >= fit.area.width || down >= fit.area.height))) {
    borders = WindowBorders{0, 0, 0, 0};
  }
  float scale = wanted;
  const int32_t availableWidth = fit.area.width - borders.left - borders.right;
  const int32_t availableHeight = fit.area.height - borders.top - borders.bottom;
  if (fit.placed) {
    scale = std::min({scale, static_cast<float>(availableWidth) / kStartWindowWidth,
                      static_cast<float>(availableHeight) / kStartWindowHeight});
  }
  // Rounded, never past a limit: start size times the limit's ratio is that limit, whole.
  fit.size.width = std::max(1, static_cast<int32_t>(std::lround(kStartWindowWidth * scale)));
  fit.size.height = std::max(1, static_cast<int32_t>(std::lround(kStartWindowHeight * scale)));
  if (fit.placed) {
    fit.size.width = std::min(fit.size.width, availableWidth);
    fit.size.height = std::min(fit.size.height, availableHeight);
    fit.x = fit.area.x + borders.left + (availableWidth - fit.size.width) / 2;
    fit.y = fit.area.y + borders.top + (availableHeight - fit.size.height) / 2;
  }
  fit.windowUnitsPerLayoutUnit = std::max(1.0f, scale);
  return fit;
}

float scaleForSize(float wanted, WindowSize size) {
  const float held = std::min(static_cast<float>(size.width) / kStartWindowWidth,
                              static_cast<float>(size.height) / kStartWindowHeight);
  // Also false for NaN.
  const float scale = std::min(wanted, held);
  return scale > 1.0f ? scale : 1.0f;
}

void showFittedWindow(SDL_Window* window) {
  const float wanted =
      wantedWindowUnitsPerLayoutUnit(SDL_GetCurrentVideoDriver(), SDL_GetWindowDisplayScale(window),
                                     SDL_GetWindowPixelDensity(window));
  // NOTE: a window manager frames a window only once it is mapped, and SDL reads the frame
  // (_NET_FRAME_EXTENTS) only then: before that the borders are 0. The first fit gives the
  // window manager a size that is about right, the second one the frame it drew.
  fitToDisplay(window, wanted);
  SDL_ShowWindow(window);
  SDL_SyncWindow(window);
  fitToDisplay(window, wanted);
  SDL_SyncWindow(window);
}

float windowUnitsPerLayoutUnit(SDL_Window* window) {
  return SDL_GetFloatProperty(SDL_GetWindowProperties(window), kScaleProperty, 1.0f);
}

void followDisplayScale(SDL_Window* window) {
  WindowSize size;
  SDL_GetWindowSize(window, &size.width, &size.height);
  const float wanted =
      wantedWindowUnitsPerLayoutUnit(SDL_GetCurrentVideoDriver(), SDL_GetWindowDisplayScale(window),
                                     SDL_GetWindowPixelDensity(window));
  storeScale(window, scaleForSize(wanted, size));
}
