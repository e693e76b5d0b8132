// Broken on purpose: the test bed includes from the tests.
#include "tests/support/image.h"
