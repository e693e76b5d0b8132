// Breaks the layers: a GL call in the shell, and the web GL layer outside the web entry
// point; SDL and all layers are allowed.
#include <SDL3/SDL.h>

#include "render/frame.h"
#include "gl1/gl1.h"

void setUp() {
  glEnable(GL_DEPTH_TEST);
}
