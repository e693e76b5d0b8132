// Breaks the layers: the renderer from the text layer.
#include "render/frame.h"
#include "sim/state.h"
