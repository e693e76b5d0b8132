// Double-precision vector helpers for the render tests: where things should land is worked
// out in double, away from the single-precision code under test.
#pragma once

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

using DVec3 = std::array<double, 3>;

// The first three values of a recorded vertex or normal.
inline DVec3 toDVec3(const std::vector<double>& values) {
  return {values[0], values[1], values[2]};
}
inline DVec3 add(const DVec3& a, const DVec3& b) {
  return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
inline DVec3 subtract(const DVec3& a, const DVec3& b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
inline DVec3 scale(const DVec3& a, double factor) {
  return {a[0] * factor, a[1] * factor, a[2] * factor};
}
inline double dot(const DVec3& a, const DVec3& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline DVec3 cross(const DVec3& a, const DVec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double length(const DVec3& a) {
  return std::sqrt(dot(a, a));
}
inline DVec3 normalized(const DVec3& a) {
  return scale(a, 1.0 / length(a));
}
inline double radians(double degrees) {
  return degrees * std::numbers::pi / 180.0;
}

// Right-handed rotations about the axes by degrees, as glRotatef turns.
inline DVec3 rotateX(const DVec3& p, double degrees) {
  const double c = std::cos(radians(degrees)), s = std::sin(radians(degrees));
  return {p[0], c * p[1] - s * p[2], s * p[1] + c * p[2]};
}
inline DVec3 rotateY(const DVec3& p, double degrees) {
  const double c = std::cos(radians(degrees)), s = std::sin(radians(degrees));
  return {c * p[0] + s * p[2], p[1], -s * p[0] + c * p[2]};
}
inline DVec3 rotateZ(const DVec3& p, double degrees) {
  const double c = std::cos(radians(degrees)), s = std::sin(radians(degrees));
  return {c * p[0] - s * p[1], s * p[0] + c * p[1], p[2]};
}
