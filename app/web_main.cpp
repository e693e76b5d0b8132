// Velmora's entry point in the browser: the desktop's start-up and pass, one pass per
// animation frame, since a page cannot block in a loop of its own. The run's state lives
// on the heap and reaches each pass through the main loop's argument.
#include <SDL3/SDL.h>
#include <emscripten/emscripten.h>

#include <string>

#include "app/shell.h"
#include "gl1/gl1.h"
#include "render/gl_state.h"

namespace {

constexpr int kEsMajorVersion = 2;  // WebGL 1 is OpenGL ES 2.0
constexpr int kEsMinorVersion = 0;

// Everything one run owns, from start-up to the end of the game.
struct WebRun {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;  // SDL's WebGL context
  Gl1Context* layer = nullptr;      // the GL 1.x state the drawers work on
  SimState state;
  FrameClock clock;
};

}  // namespace

// The page's hooks (index.html): what it shows when the game ends or cannot start.
EM_JS(void, pageGameEnded, (), {
  if (Module.velmoraEnded) Module.velmoraEnded();
});
EM_JS(void, pageStartFailed, (const char* reason), {
  if (Module.velmoraFailed) Module.velmoraFailed(UTF8ToString(reason));
});

#ifdef VELMORA_GL1_TEST_HOOKS
// Test builds only: the layer's faults asked for by the page's address, ?gl1-faults=BITS, so
// the browser tests can show that their comparison catches a broken layer.
// clang-format off
EM_JS(uint32_t, pageGl1Faults, (), {
  return Number(new URLSearchParams(location.search).get('gl1-faults')) >>> 0;
});
// clang-format on
#endif

namespace {

// Releases GL (the layer's state, then SDL's context), the window and SDL.
void endRun(WebRun* run) {
  gl1DestroyContext(run->layer);
  shutDown(run->window, run->context);
  delete run;
}

// One animation frame: the desktop's pass; after the quitting pass, the end of the run.
void webPass(void* arg) {
  WebRun* run = static_cast<WebRun*>(arg);
  runPass(run->window, run->state, frameTime(run->clock, SDL_GetPerformanceCounter()));
  // The browser shows the canvas when this returns: what the layer still holds goes first.
  gl1Flush();
  if (run->state.running) return;
  emscripten_cancel_main_loop();
  endRun(run);
  pageGameEnded();
}

}  // namespace

int main(int, char**) {
  // Start-up: as on the desktop, with an ES 2.0 context asked for, which is WebGL 1.
  std::string failure;  // the failed step's line, kept before SDL_Quit clears SDL's error
  if (!initVideo(failure)) {
    pageStartFailed(failure.c_str());
    return 1;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, kEsMajorVersion);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kEsMinorVersion);
  SDL_Window* window = createMainWindow(failure);
  if (!window) {
    pageStartFailed(failure.c_str());
    return 1;
  }
  SDL_GLContext context = createMainContext(window, failure);
  if (!context) {
    pageStartFailed(failure.c_str());
    return 1;
  }
  Gl1Context* layer = gl1CreateContext();
  if (!layer) {
    pageStartFailed("the GL layer could not compile its shaders");
    shutDown(window, context);
    return 1;
  }
  gl1MakeCurrent(layer);
#ifdef VELMORA_GL1_TEST_HOOKS
  gl1SetFaults(pageGl1Faults());
#endif
  setFixedGlState();

  // Main loop: the browser calls webPass before each repaint until the game ends.
  WebRun* run = new WebRun;
  run->window = window;
  run->context = context;
  run->layer = layer;
  run->clock = startFrameClock();
  emscripten_set_main_loop_arg(webPass, run, 0, false);
  return 0;
}
