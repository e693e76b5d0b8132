// Velmora's entry point: owns the window, the GL context and the game for the whole run.
#include "app/shell.h"
#include "app/stdio_guard.h"
#include "app/video_driver.h"
#include "render/gl_state.h"

int main(int, char**) {
  // Start-up.
  openClosedStandardStreams();
  ignoreBrokenPipes();
  chooseVideoDriver();
  std::string failure;  // logged already by the failing step
  if (!initVideo(failure)) return 1;
  SDL_Window* window = createMainWindow(failure);
  if (!window) return 1;
  SDL_GLContext context = createMainContext(window, failure);
  if (!context) return 1;
  setFixedGlState();
  SimState state;  // released after shutdown, when main returns
  FrameClock clock = startFrameClock();

  // Main loop: running is tested at the end, so the quitting pass still shows a frame.
  while (true) {
    runPass(window, state, frameTime(clock, SDL_GetPerformanceCounter()));
    if (!state.running) break;
  }

  // Cleanup.
  shutDown(window, context);
  return 0;
}
