// Breaks the layers: a GL call in the shell; SDL and all layers are allowed.
#include <SDL3/SDL.h>

#include "render/frame.h"

void setUp() {
  glEnable(GL_DEPTH_TEST);
}
