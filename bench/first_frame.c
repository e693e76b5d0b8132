/* Preloaded into a program for the start-up benchmark: when its first SDL_GL_SwapWindow
   returns, writes the monotonic clock in nanoseconds to descriptor $VELMORA_FIRST_FRAME_FD
   and asks the program to quit, so the whole run is exec to first presented frame plus a
   normal quit. */
#define _GNU_SOURCE
#include <SDL3/SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static int presented = 0;

/* Presents through SDL; after the first frame, reports the time and posts a quit. */
bool SDL_GL_SwapWindow(SDL_Window* window) {
  bool (*real)(SDL_Window*) = (bool (*)(SDL_Window*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  const bool result = real(window);
  if (presented++ == 0) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* fdText = getenv("VELMORA_FIRST_FRAME_FD");
    if (fdText) {
      char line[32];
      const int length =
          snprintf(line, sizeof line, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
      if (write(atoi(fdText), line, (size_t)length) != length) return result;
    }
    SDL_Event quit;
    SDL_zero(quit);
    quit.type = SDL_EVENT_QUIT;
    SDL_PushEvent(&quit);
  }
  return result;
}
