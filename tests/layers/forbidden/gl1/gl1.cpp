// Breaks the layers: the shell and SDL from the GL 1.x layer; ES 2.0 and its own header are
// allowed.
#include <GLES2/gl2.h>
#include <SDL3/SDL.h>

#include "app/shell.h"
#include "gl1/gl1.h"
