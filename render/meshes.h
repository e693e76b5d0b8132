// The solid objects: the six-coloured cube with its wire edges, and the balls with halos.
#pragma once

#include "sim/state.h"

// The six lit faces of the cube of half-size 1 around the current origin.
void drawCubeFaces();

// The twelve white edges of the cube of half-size `half`, their width given in layout units
// and multiplied by `pixelsPerLayoutUnit` (app/window_scale.h).
void drawCubeEdges(float half, float pixelsPerLayoutUnit = 1.0f);

// One ball as a lit sphere, with an additive halo while it glows.
void drawBall(const Ball& ball);
