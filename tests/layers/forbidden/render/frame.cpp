// Breaks the layers: the shell from the renderer; SDL here is allowed.
#include <SDL3/SDL.h>

#include "app/shell.h"
#include "text/hud.h"
