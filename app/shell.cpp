// Start-up, events, the frame loop's pass and shutdown.
#include "app/shell.h"

#include <string>
#include <string_view>

#include "app/failure_line.h"
#include "app/identity.h"
#include "app/idle.h"
#include "app/window_scale.h"
#include "render/frame.h"
#ifndef __EMSCRIPTEN__
#include "render/gl_check.h"
#endif
#include "sim/step.h"
#include "text/title.h"

namespace {

constexpr int kDepthBits = 24;  // bits per depth-buffer sample

// Logs the failed step's one line and keeps it in `failure`. SDL's reasons are passed while
// its error still holds them: the SDL_Quit that follows clears it.
void recordFailure(const char* step, std::string_view reason, std::string& failure) {
  failure = failureLine(step, reason);
  SDL_Log("%s", failure.c_str());
}

}  // namespace

bool initVideo(std::string& failure) {
  // The window's Wayland app_id and X11 WM_CLASS come from this id rather than from the
  // binary's file name, so a renamed binary still gets the desktop entry's icon.
  SDL_SetAppMetadata(kAppName, nullptr, kAppId);
  if (!SDL_Init(SDL_INIT_VIDEO)) {
    recordFailure("SDL_Init", SDL_GetError(), failure);
    return false;
  }
  return true;
}

void requestGameBuffers() {
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, kDepthBits);
}

SDL_Window* createMainWindow(std::string& failure) {
  // No context version or profile is asked for: the driver's default context keeps the
  // fixed-function pipeline the renderer needs.
  requestGameBuffers();
  // High pixel density: on a scaled display the drawable gets the display's own pixels
  // instead of being drawn at the window's size and enlarged; elsewhere it changes nothing.
  // Where window units are pixels the program sizes the window for the display's scale
  // itself, so it stays hidden until then rather than showing at the base size first.
  const bool sizedHere = windowUnitsArePixels(SDL_GetCurrentVideoDriver());
  SDL_WindowFlags flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY;
  if (sizedHere) flags |= SDL_WINDOW_HIDDEN;
  SDL_Window* window = SDL_CreateWindow(kAppName, kStartWindowWidth, kStartWindowHeight, flags);
  if (window && sizedHere) showFittedWindow(window);
  if (!window) {
    recordFailure("SDL_CreateWindow", SDL_GetError(), failure);
    SDL_Quit();
  }
  return window;
}

SDL_GLContext createMainContext(SDL_Window* window, std::string& failure) {
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    recordFailure("SDL_GL_CreateContext", SDL_GetError(), failure);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return nullptr;
  }
  SDL_GL_MakeCurrent(window, context);
#ifndef __EMSCRIPTEN__
  // A context without the fixed-function pipeline takes every drawing call in silence and
  // shows black; that is a failed start, not a game.
  const GlCheck check = checkGlContext();
  if (!check.offersFixedFunction) {
    recordFailure("OpenGL check", check.version + " offers no fixed-function pipeline", failure);
    SDL_GL_DestroyContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return nullptr;
  }
#endif
  SDL_GL_SetSwapInterval(1);  // the swap waits for the refresh and so paces the loop
  return context;
}

void handleEvent(SimState& state, const SDL_Event& event) {
  if (event.type == SDL_EVENT_QUIT) {
    state.running = false;
    return;
  }
  if (event.type != SDL_EVENT_KEY_DOWN) return;
  // The key code, not the scancode; auto-repeat acts like a fresh press.
  switch (event.key.key) {
    case SDLK_ESCAPE:
      state.running = false;
      break;
    case SDLK_F11:
      state.fullscreen = !state.fullscreen;  // runPass hands it to the window
      break;
    case SDLK_SPACE:
      state.paused = !state.paused;
      break;
    case SDLK_R:
      resetGame(state);
      break;
    default:
      break;
  }
}

bool isGameKey(SDL_Keycode key) {
  return key == SDLK_ESCAPE || key == SDLK_F11 || key == SDLK_SPACE || key == SDLK_R;
}

void applyFullscreen(SDL_Window* window, bool fullscreen) {
  SDL_SetWindowFullscreen(window, fullscreen);
  // NOTE: a Wayland compositor that gets a second change before the client has drawn at
  // the size of the first can keep the fullscreen size for the window. Waiting here until
  // the change is applied lets this pass's frame show it before the next pass may ask again.
  SDL_SyncWindow(window);
}

void runPass(SDL_Window* window, SimState& state, float dt) {
  // Idle: a window out of sight waits for events first, as a swap would have waited.
  waitWhileOutOfSight(window);

  // Events: every pending one, in arrival order, before the step. The window is asked at
  // most once per pass, for the fullscreen state the pass's F11 presses leave.
  const bool fullscreenAsked = state.fullscreen;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    handleEvent(state, event);
    if (event.type == SDL_EVENT_WINDOW_DISPLAY_SCALE_CHANGED) followDisplayScale(window);
  }
  if (state.fullscreen != fullscreenAsked) applyFullscreen(window, state.fullscreen);

  // Step: paused or finished games stand still, and the skipped time is not made up.
  if (!state.paused && !state.gameOver) stepSimulation(state, dt);

  // Title in every pass (a task bar shows it even for a minimised window), and the frame
  // whenever the window can be seen.
  SDL_SetWindowTitle(window, buildTitle(state).c_str());
  // The scale the window was given; a display scale change (a move to another monitor, a
  // new system setting) replaced it above, capped by the window's size then.
  if (drawsFrame(window)) renderFrame(window, state, windowUnitsPerLayoutUnit(window));
}

void shutDown(SDL_Window* window, SDL_GLContext context) {
  SDL_GL_DestroyContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
}
