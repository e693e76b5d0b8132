// Bed windows through the game's start-up steps.
#include "testbed/gl_context.h"

#include "app/failure_line.h"
#include "app/shell.h"
#include "render/gl_state.h"

namespace {

constexpr int kAlphaBits = 8;

// A square canvas of its own, with the game window's buffers and, if asked, alpha.
SDL_Window* createCanvas(const BedCanvas& canvas, std::string& failure) {
  requestGameBuffers();
  SDL_Window* window =
      SDL_CreateWindow("Velmora test bed", canvas.side, canvas.side, SDL_WINDOW_OPENGL);
  if (!window) {
    failure = failureLine("SDL_CreateWindow", SDL_GetError());
    SDL_Quit();
  }
  return window;
}

}  // namespace

bool startBedVideo(std::string& failure) {
  SDL_SetHintWithPriority(SDL_HINT_VIDEO_DRIVER, kBedVideoDriver, SDL_HINT_OVERRIDE);
  return initVideo(failure);
}

bool openBedWindow(BedWindow& bed, const BedCanvas& canvas, std::string& failure) {
  // NOTE: attributes outlive the window they were set for; each window starts from SDL's
  // defaults, so an ES window never leaves its profile to the next one.
  SDL_GL_ResetAttributes();
  if (canvas.gl == BedGl::kEs2) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  }
  if (canvas.alpha) SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, kAlphaBits);
  bed.window = canvas.side > 0 ? createCanvas(canvas, failure) : createMainWindow(failure);
  if (!bed.window) return false;
  bed.context = createMainContext(bed.window, failure);
  if (!bed.context) {
    bed.window = nullptr;  // released by the failed step
    return false;
  }
  SDL_GL_SetSwapInterval(0);
  if (canvas.gl == BedGl::kDesktop) setFixedGlState();
  return true;
}

void closeBedWindow(BedWindow& bed) {
  if (bed.context) SDL_GL_DestroyContext(bed.context);
  if (bed.window) SDL_DestroyWindow(bed.window);
  bed = BedWindow{};
}

void stopBedVideo() {
  SDL_Quit();
}

bool openGameGl(BedWindow& bed, std::string& failure) {
  return startBedVideo(failure) && openBedWindow(bed, BedCanvas{}, failure);
}

void closeGameGl(BedWindow& bed) {
  if (!bed.context) return;  // a failed step has released everything
  shutDown(bed.window, bed.context);
  bed = BedWindow{};
}
