// Ball spawning: what a child ball looks like.
#pragma once

#include <cstdint>

#include "sim/state.h"

// A new ball leaving the parent that has just hit the cube; spawnIndex counts the
// game's children so far.
Ball spawnChild(const Ball& parent, int32_t spawnIndex);
