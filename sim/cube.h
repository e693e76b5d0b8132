// The spinning cube: its orientation matrix and the ball-cube collision.
#pragma once

#include <array>

#include "sim/state.h"

// 3x3 matrix, row-major: element (row i, column j) at index 3 * i + j; acts on columns.
struct Mat3 {
  std::array<float, 9> m{};
  bool operator==(const Mat3&) const = default;
};

// The product a * b.
Mat3 mat3Mul(const Mat3& a, const Mat3& b);

// The cube's orientation from its angles in degrees: Rx * Ry * Rz, local to world.
Mat3 cubeRotation(const Vec3& anglesDegrees);

// v scaled to unit length, or (0, 1, 0) when it is too short to have a direction.
Vec3 safeNormalize(const Vec3& v);

// Pushes the ball out of the cube, reflects it off the moving surface when it approaches
// and keeps its speed in bounds; true on contact (touching included).
bool collideWithCube(Ball& ball, const Mat3& rotation, float halfSize, const Vec3& spin);
