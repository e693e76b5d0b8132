// The frame step: advances one game by one time step.
#pragma once

#include "sim/state.h"

// Turns the cube and the camera, moves and collides every ball, drops the balls that
// left, appends the children of permitted cube hits and ends the game when none is left.
void stepSimulation(SimState& state, float dt);
