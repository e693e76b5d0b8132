// The room's walls, floor and ceiling, and the four exit windows in the side walls.
#pragma once

#include <cstdint>

#include "sim/state.h"

constexpr int32_t kNoExit = -1;  // collideWithRoom: the ball stays in the room

// Bounces the ball off every wall it overlaps; returns the WindowId it leaves through,
// or kNoExit.
int32_t collideWithRoom(Ball& ball, float xMin, float xMax, float yMin, float yMax, float zMin,
                        float zMax, float windowHalf);
