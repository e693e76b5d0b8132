// The vector of the simulation and the few operations its step uses. Each one is written
// out component by component in a fixed order, so a result is the same single-precision
// value on every build (the simulation is compiled without fused multiply-add).
#pragma once

#include <cmath>

// Three single-precision floats: a position, a velocity or an angular velocity.
struct Vec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  bool operator==(const Vec3&) const = default;
};

// a + b.
constexpr Vec3 add(const Vec3& a, const Vec3& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}

// a - b.
constexpr Vec3 subtract(const Vec3& a, const Vec3& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// v times a number.
constexpr Vec3 scale(const Vec3& v, float factor) {
  return {v.x * factor, v.y * factor, v.z * factor};
}

// v divided by a number. NOTE: not the same floats as scaling by 1 / divisor.
constexpr Vec3 divide(const Vec3& v, float divisor) {
  return {v.x / divisor, v.y / divisor, v.z / divisor};
}

// Dot product, summed x, then y, then z.
constexpr float dot(const Vec3& a, const Vec3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Cross product a x b.
constexpr Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Euclidean length.
inline float length(const Vec3& v) {
  return std::sqrt(dot(v, v));
}
