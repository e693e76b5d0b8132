// Breaks the layers: the GL 1.x layer by its own name, quoted and bracketed.
#include <gl1/gl1.h>

#include "gl1/gl1.h"
