// Breaks the layers: a second GL header, and SDL outside frame.cpp.
#include <GL/gl.h>
#include <SDL3/SDL.h>

void drawSomething() {
  glEnd();
}
