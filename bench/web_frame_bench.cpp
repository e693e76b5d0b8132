// The frame benchmark's states in the browser: each frame drawn through the GL 1.x layer on
// WebGL and waited for (a one-pixel read-back, since WebGL's finish need not wait), as the
// native benchmark's BM_FrameFinished waits with glFinish. Prints one line per state,
// "frame balls=N glowing=G ms=M frames=F", then "done"; web/bench/run.mjs reads them.
#include <GLES2/gl2.h>
#include <SDL3/SDL.h>
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "app/shell.h"
#include "gl1/gl1.h"
#include "render/frame.h"
#include "render/gl_state.h"
#include "testbed/states.h"

namespace {

constexpr int32_t kWarmUpFrames = 20;
constexpr double kMinMilliseconds = 2000.0;  // per state, as the native benchmark's MinTime
constexpr int32_t kMinFrames = 30;

struct BenchCase {
  int32_t balls;
  bool glowing;
};
constexpr BenchCase kCases[] = {{4, false}, {kMaxBalls, false}, {kMaxBalls, true}};

// One frame as the game draws it, then waited for.
void drawAndWait(SDL_Window* window, const SimState& state) {
  renderFrame(window, state);
  gl1Flush();
  uint8_t pixel[4];
  glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
}

}  // namespace

int main(int, char**) {
  std::string failure;  // the failing step logs it too
  if (!initVideo(failure)) return 1;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_Window* window = createMainWindow(failure);
  if (!window) return 1;
  SDL_GLContext context = createMainContext(window, failure);
  if (!context) return 1;
  Gl1Context* layer = gl1CreateContext();
  if (!layer) return 1;
  gl1MakeCurrent(layer);
  setFixedGlState();

  // Each state: warm-up frames, then frames until the time is up; the median frame.
  for (const BenchCase& benchCase : kCases) {
    const SimState state = filledRoom(benchCase.balls, benchCase.glowing);
    for (int32_t i = 0; i < kWarmUpFrames; ++i) drawAndWait(window, state);
    std::vector<double> frameMs;
    const double start = emscripten_get_now();
    while (emscripten_get_now() - start < kMinMilliseconds ||
           static_cast<int32_t>(frameMs.size()) < kMinFrames) {
      const double before = emscripten_get_now();
      drawAndWait(window, state);
      frameMs.push_back(emscripten_get_now() - before);
    }
    std::sort(frameMs.begin(), frameMs.end());
    std::printf("frame balls=%d glowing=%d ms=%.3f frames=%zu\n", benchCase.balls,
                benchCase.glowing ? 1 : 0, frameMs[frameMs.size() / 2], frameMs.size());
  }
  std::printf("done\n");
  gl1DestroyContext(layer);
  shutDown(window, context);
  return 0;
}
