// Breaks the layers: the shadow header hands the drawers raw ES 2.0 beside the layer.
#pragma once

#include <GLES2/gl2.h>

#include "gl1/gl1.h"
