// The room as an unlit wireframe: box edges, floor grid and the four window frames.
#pragma once

// Draws the box edges, the floor grid and the four window frames, with line widths given
// in layout units and multiplied by `pixelsPerLayoutUnit` (app/window_scale.h).
void drawRoom(float xMin, float xMax, float yMin, float yMax, float zMin, float zMax,
              float windowHalf, float pixelsPerLayoutUnit = 1.0f);

// The frame of the window in the wall x = wallX.
void drawWindowFrameX(float wallX, float windowHalf, float pixelsPerLayoutUnit = 1.0f);

// The frame of the window in the wall z = wallZ.
void drawWindowFrameZ(float wallZ, float windowHalf, float pixelsPerLayoutUnit = 1.0f);
