// The wait that paces the passes of a window out of sight.
#include "app/idle.h"

bool isOutOfSight(SDL_WindowFlags flags) {
  return (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN | SDL_WINDOW_OCCLUDED)) != 0;
}

bool isUnseen(SDL_WindowFlags flags) {
  return (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
}

bool drawsFrame(SDL_Window* window) {
#ifdef __EMSCRIPTEN__
  // A browser runs no pass for a page out of sight.
  (void)window;
  return true;
#else
  return !isUnseen(SDL_GetWindowFlags(window));
#endif
}

void waitWhileOutOfSight(SDL_Window* window) {
#ifdef __EMSCRIPTEN__
  // A browser already stops a hidden page's animation frames, and a wait there would spin
  // on the page's only thread.
  (void)window;
#else
  if (!isOutOfSight(SDL_GetWindowFlags(window))) return;
  // NOTE: no event is taken here, so the pass's own polling sees every one, in order. An
  // event that ends the wait may only be seen by the next pass, which then does not wait.
  SDL_WaitEventTimeout(nullptr, kOutOfSightWaitMs);
#endif
}
