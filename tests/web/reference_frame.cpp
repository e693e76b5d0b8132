// Writes the native picture of the game's start state (the first frame the game draws, on
// SDL's offscreen driver at the window's 900 x 700, read back before the swap) and prints
// the state's window title, for the browser tests to compare the page with.
// Usage: velmora_reference_frame OUT.png
#include <SDL3/SDL_opengl.h>

#include <cstdio>
#include <string>

#include "render/frame.h"
#include "sim/state.h"
#include "tests/support/image.h"
#include "tests/support/offscreen.h"
#include "text/title.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.png\n", argv[0]);
    return 2;
  }
  BedWindow gl;
  std::string error;
  if (!openGameGl(gl, error)) {
    std::fprintf(stderr, "no offscreen GL: %s\n", error.c_str());
    return 1;
  }
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(gl.window, &width, &height);
  const SimState start;
  drawScene(width, height, start);
  glFinish();
  const Image image = readBackBuffer(width, height);
  closeGameGl(gl);
  if (!writePng(argv[1], image)) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("size: %d %d\ntitle: %s\n", width, height, buildTitle(start).c_str());
  return 0;
}
