// Breaks the layers: two includes from above.
#include "render/frame.h"
#include "sim/cube.h"
#include "text/title.h"

#include <vector>
