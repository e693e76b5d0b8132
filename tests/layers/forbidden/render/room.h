// Breaks the layers: GL in a header.
#pragma once

#include <SDL3/SDL_opengl.h>
