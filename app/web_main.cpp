// Velmora's entry point in the browser: the desktop's start-up and pass, one pass per
// animation frame, since a page cannot block in a loop of its own. The run's state lives
// on the heap and reaches each pass through the main loop's argument. Here too: which keys
// the browser keeps, the page's buttons, and a WebGL context lost and given back.
#include <SDL3/SDL.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <optional>
#include <string>

#include "app/failure_line.h"
#include "app/frame_clock.h"
#include "app/shell.h"
#include "gl1/gl1.h"
#include "render/gl_state.h"

namespace {

constexpr int kEsMajorVersion = 2;  // WebGL 1 is OpenGL ES 2.0
constexpr int kEsMinorVersion = 0;
constexpr const char* kCanvas = "#canvas";  // the page's canvas, SDL's window
// Modifiers that make a game key the browser's: Ctrl+R reloads, Alt and Meta are its menus.
constexpr SDL_Keymod kBrowserModifiers = SDL_KMOD_CTRL | SDL_KMOD_ALT | SDL_KMOD_GUI;

// Everything one run owns, from start-up to the end of the game.
struct WebRun {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;  // SDL's WebGL context
  Gl1Context* layer = nullptr;      // the GL 1.x state the drawers work on
  SimState state;
  FrameClock clock;
  bool pictureLost = false;  // the WebGL context is lost: no pass runs until it is back
};

}  // namespace

// The page's hooks (index.html): what it shows when the game ends or cannot start.
// Quoted, since a minifier may rename the properties it sees written plainly.
EM_JS(void, pageGameEnded, (), {
  if (Module['velmoraEnded']) Module['velmoraEnded']();
});
EM_JS(void, pageStartFailed, (const char* reason), {
  if (Module['velmoraFailed']) Module['velmoraFailed'](UTF8ToString(reason));
});

#ifdef VELMORA_GL1_TEST_HOOKS
// Test builds only: the layer's faults asked for by the page's address, ?gl1-faults=BITS, so
// the browser tests can show that their comparison catches a broken layer.
// clang-format off
EM_JS(uint32_t, pageGl1Faults, (), {
  return Number(new URLSearchParams(location.search).get('gl1-faults')) >>> 0;
});
EM_JS(bool, pageRefusesContext, (), {
  return new URLSearchParams(location.search).has('refuse-context');
});
// clang-format on

// Test builds only, linked with --wrap=SDL_GL_CreateContext: ?refuse-context stands in for a
// browser that refuses the context with a reason, as the desktop's refuse_context.c does, so
// a test can see that reason reach the page.
extern "C" SDL_GLContext __real_SDL_GL_CreateContext(SDL_Window* window);
extern "C" SDL_GLContext __wrap_SDL_GL_CreateContext(SDL_Window* window) {
  if (!pageRefusesContext()) return __real_SDL_GL_CreateContext(window);
  SDL_SetError("the browser refused the context");
  return nullptr;
}
#endif

namespace {

// SDL prevents the browser's default of every key event it queues, so the keys the game
// does not take are dropped before the queue: Tab, F5, the arrows and the rest keep their
// defaults, and so does a game key with Ctrl, Alt or Meta.
bool keepBrowserKeys(void*, SDL_Event* event) {
  if (event->type != SDL_EVENT_KEY_DOWN && event->type != SDL_EVENT_KEY_UP) return true;
  return isGameKey(event->key.key) && (event->key.mod & kBrowserModifiers) == 0;
}

// The failed step's line for the page: SDL gives no reason when the browser's getContext
// returns nothing, which is the browser refusing WebGL on the canvas.
std::string pageReason(const std::string& failure) {
  const std::optional<FailureLine> line = readFailureLine(failure);
  if (!line || !line->reason.empty()) return failure;
  return failureLine(line->step, "the browser refused WebGL for the game");
}

// Releases GL (the layer's state, then SDL's context), the window and SDL.
void endRun(WebRun* run) {
  emscripten_set_webglcontextlost_callback(kCanvas, nullptr, false, nullptr);
  emscripten_set_webglcontextrestored_callback(kCanvas, nullptr, false, nullptr);
  gl1DestroyContext(run->layer);
  shutDown(run->window, run->context);
  delete run;
}

// One animation frame: the desktop's pass; after the quitting pass, the end of the run.
void webPass(void* arg) {
  WebRun* run = static_cast<WebRun*>(arg);
  const float dt = frameTime(run->clock, SDL_GetPerformanceCounter());
  // NOTE: while the picture is lost the game stands still, as if paused: the visitor did
  // not choose to look away, so nothing should happen unseen. Keys wait in SDL's queue.
  if (run->pictureLost) return;
  runPass(run->window, run->state, dt);
  // The browser shows the canvas when this returns: what the layer still holds goes first.
  gl1Flush();
  if (run->state.running) return;
  emscripten_cancel_main_loop();
  endRun(run);
  pageGameEnded();
}

// The browser took the WebGL context (a background tab, a GPU reset). Preventing the
// event's default lets it give the context back.
EM_BOOL onContextLost(int, const void*, void* arg) {
  WebRun* run = static_cast<WebRun*>(arg);
  run->pictureLost = true;
  gl1LoseContext(run->layer);
  return EM_TRUE;
}

// The context is back with none of its objects: the layer builds its own again and the
// fixed state is set again through it; the game draws on from where it stood.
EM_BOOL onContextRestored(int, const void*, void* arg) {
  WebRun* run = static_cast<WebRun*>(arg);
  if (!gl1RestoreContext(run->layer)) {
    pageStartFailed("the GL layer could not compile its shaders again");
    return EM_TRUE;
  }
  setFixedGlState();
  run->pictureLost = false;
  return EM_TRUE;
}

}  // namespace

// The page's Pause and Reset buttons: the key a keyboard would send, named by its scancode
// ("Space", "R") and given its key code through the key map as a keyboard's key is, queued
// for the next pass exactly as a key press is.
extern "C" EMSCRIPTEN_KEEPALIVE void velmoraPressKey(const char* name) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;  // the game has ended
  SDL_Event event{};
  event.type = SDL_EVENT_KEY_DOWN;
  event.key.timestamp = SDL_GetTicksNS();
  event.key.scancode = SDL_GetScancodeFromName(name);
  event.key.key = SDL_GetKeyFromScancode(event.key.scancode, SDL_KMOD_NONE, false);
  event.key.down = true;
  SDL_PushEvent(&event);
  event.type = SDL_EVENT_KEY_UP;
  event.key.down = false;
  SDL_PushEvent(&event);
}

int main(int, char**) {
  // Start-up: as on the desktop, with an ES 2.0 context asked for, which is WebGL 1. Keys
  // reach the game only while the canvas has the focus, so Space or Enter on a focused
  // button of the page presses that button and nothing else.
  std::string failure;
  if (!initVideo(failure)) {
    pageStartFailed(pageReason(failure).c_str());
    return 1;
  }
  SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, kCanvas);
  SDL_SetEventFilter(keepBrowserKeys, nullptr);
  // The wheel and a finger's touch are not the game's: SDL takes their defaults while their
  // events are on, and off they keep scrolling and zooming the page over the canvas.
  SDL_SetEventEnabled(SDL_EVENT_MOUSE_WHEEL, false);
  SDL_SetEventEnabled(SDL_EVENT_FINGER_DOWN, false);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, kEsMajorVersion);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kEsMinorVersion);
  SDL_Window* window = createMainWindow(failure);
  if (!window) {
    pageStartFailed(pageReason(failure).c_str());
    return 1;
  }
  SDL_GLContext context = createMainContext(window, failure);
  if (!context) {
    pageStartFailed(pageReason(failure).c_str());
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
  emscripten_set_webglcontextlost_callback(kCanvas, run, false, onContextLost);
  emscripten_set_webglcontextrestored_callback(kCanvas, run, false, onContextRestored);
  emscripten_set_main_loop_arg(webPass, run, 0, false);
  return 0;
}
