/* Preloaded into the real binary for the valgrind run: forwards every SDL_GL_SwapWindow
   and appends one line per presented frame to $VELMORA_FRAME_LOG, so the run can wait for
   a few real passes before it asks the program to quit. */
#define _GNU_SOURCE
#include <SDL3/SDL.h>
#include <dlfcn.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>

/* Appends one line to the frame log, opened and closed each time so nothing stays open. */
static void recordFrame(void) {
  const char* path = getenv("VELMORA_FRAME_LOG");
  if (!path) return;
  FILE* file = fopen(path, "a");
  if (!file) return;
  fputs("frame\n", file);
  fclose(file);
}

/* Presents the frame through SDL, then counts it. */
bool SDL_GL_SwapWindow(SDL_Window* window) {
  bool (*real)(SDL_Window*) = (bool (*)(SDL_Window*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  const bool presented = real(window);
  recordFrame();
  return presented;
}
