// Breaks the layers: a relative path up and across.
#include "../render/frame.h"
