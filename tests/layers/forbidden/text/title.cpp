// Breaks the layers: the shell, and a GL header without a GL call.
#include <SDL3/SDL_opengl.h>

#include "app/shell.h"
#include "text/decimal.h"
