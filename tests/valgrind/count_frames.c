/* Preloaded into the real binary for the valgrind run: forwards every SDL_GL_SwapWindow
   and appends one line per presented frame to $VELMORA_FRAME_LOG, so the run can wait for
   a few real passes before it asks the program to quit. Each pass sets the title, drawn or
   not: with $VELMORA_PASS_LOG set, those are counted there too. */
#define _GNU_SOURCE
#include <SDL3/SDL.h>
#include <dlfcn.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>

/* Appends `line` to the log named by `variable`, opened and closed each time so nothing
   stays open. */
static void record(const char* variable, const char* line) {
  const char* path = getenv(variable);
  if (!path) return;
  FILE* file = fopen(path, "a");
  if (!file) return;
  fputs(line, file);
  fclose(file);
}

/* Presents the frame through SDL, then counts it. */
bool SDL_GL_SwapWindow(SDL_Window* window) {
  bool (*real)(SDL_Window*) = (bool (*)(SDL_Window*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  const bool presented = real(window);
  record("VELMORA_FRAME_LOG", "frame\n");
  return presented;
}

/* Sets the title through SDL, then counts the pass. */
bool SDL_SetWindowTitle(SDL_Window* window, const char* title) {
  bool (*real)(SDL_Window*, const char*) =
      (bool (*)(SDL_Window*, const char*))dlsym(RTLD_NEXT, "SDL_SetWindowTitle");
  const bool set = real(window, title);
  record("VELMORA_PASS_LOG", "pass\n");
  return set;
}
