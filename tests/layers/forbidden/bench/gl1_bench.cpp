// Broken on purpose: a benchmark that includes from the tests.
#include "tests/gl1/gl1_scene.h"
