/* Preloaded into the real binary to stand in for a driver that refuses every GL context,
   or, with VELMORA_PASS_CONTEXT set, to let the real driver make it. It also writes the
   order of the context and release calls to $VELMORA_CALL_LOG, forwarding them to SDL, so a
   test can see what the program releases and in which order. */
#define _GNU_SOURCE
#include <SDL3/SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

static void recordCall(const char* name) {
  const char* path = getenv("VELMORA_CALL_LOG");
  if (!path) return;
  FILE* file = fopen(path, "a");
  if (!file) return;
  fprintf(file, "%s\n", name);
  fclose(file);
}

SDL_GLContext SDL_GL_CreateContext(SDL_Window* window) {
  recordCall("SDL_GL_CreateContext");
  if (getenv("VELMORA_PASS_CONTEXT")) {
    SDL_GLContext (*real)(SDL_Window*) =
        (SDL_GLContext(*)(SDL_Window*))dlsym(RTLD_NEXT, "SDL_GL_CreateContext");
    return real(window);
  }
  SDL_SetError("the driver refused the context");
  return NULL;
}

bool SDL_GL_DestroyContext(SDL_GLContext context) {
  recordCall("SDL_GL_DestroyContext");
  bool (*real)(SDL_GLContext) = (bool (*)(SDL_GLContext))dlsym(RTLD_NEXT, "SDL_GL_DestroyContext");
  return real(context);
}

void SDL_DestroyWindow(SDL_Window* window) {
  recordCall("SDL_DestroyWindow");
  void (*real)(SDL_Window*) = (void (*)(SDL_Window*))dlsym(RTLD_NEXT, "SDL_DestroyWindow");
  real(window);
}

void SDL_Quit(void) {
  recordCall("SDL_Quit");
  void (*real)(void) = (void (*)(void))dlsym(RTLD_NEXT, "SDL_Quit");
  real();
}
