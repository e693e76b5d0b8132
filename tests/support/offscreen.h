// Pixel read-back for the drawing tests, on the windows and contexts of the test bed
// (testbed/gl_context.h).
#pragma once

#include <cstdint>

#include "testbed/gl_context.h"
#include "tests/support/image.h"

// Reads the back buffer of the current desktop GL context (what the next swap would show).
Image readBackBuffer(int32_t width, int32_t height);
