// Breaks the layers: the layer's arithmetic reaches for ES 2.0 and the layer's GL header, and
// makes a GL call, where it should need neither a context nor GL's types.
#include <GLES2/gl2.h>

#include "gl1/gl1.h"
#include "gl1/gl1_geometry.h"

void clearMatrix() {
  glClear(GL_COLOR_BUFFER_BIT);
}
