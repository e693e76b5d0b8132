// Velmora's entry point: owns the window, the GL context and the game for the whole run.
// SDL_main.h gives the Windows GUI program its WinMain, which calls this main.
#include <SDL3/SDL_main.h>

#include <string>

#include "app/frame_clock.h"
#include "app/shell.h"
#include "app/start_failure.h"
#include "app/stdio_guard.h"
#include "app/video_driver.h"
#include "render/gl_state.h"

int main(int, char**) {
  // Start-up: a failing step has logged its line and released what it had.
  openClosedStandardStreams();
  ignoreBrokenPipes();
  chooseVideoDriver();
  std::string failure;
  SDL_Window* window = initVideo(failure) ? createMainWindow(failure) : nullptr;
  SDL_GLContext context = window ? createMainContext(window, failure) : nullptr;
  if (!context) {
    showStartFailure(failure);
    return 1;
  }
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
