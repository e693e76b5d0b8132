// The spinning cube: its orientation matrix and the collision of one ball (a sphere)
// with the turning cube (an oriented box), spin added to the rebound.
#include "sim/cube.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kContactMargin = 0.002f;          // gap left between ball and cube after a push
constexpr float kDeepContactSq = 1e-6f;           // squared distance below which the centre is "in"
constexpr float kNormalizeMinLength = 1e-5f;      // shorter vectors have no usable direction
constexpr float kSpinCoupling = 0.35f;            // share of the surface velocity felt by a ball
constexpr float kStallSpeed = 1e-4f;              // below this a rebound gets kStallVelocity
constexpr Vec3 kStallVelocity{1.2f, 0.8f, 1.0f};  // world units per second, not rescaled
constexpr float kMinSpeed = 1.1f;                 // world units per second after a rebound
constexpr float kMaxSpeed = 4.2f;                 // world units per second after a rebound

// Element (row, column) of m.
float at(const Mat3& m, int row, int column) {
  return m.m[3 * row + column];
}

// R * v.
Vec3 rotate(const Mat3& r, const Vec3& v) {
  return {at(r, 0, 0) * v.x + at(r, 0, 1) * v.y + at(r, 0, 2) * v.z,
          at(r, 1, 0) * v.x + at(r, 1, 1) * v.y + at(r, 1, 2) * v.z,
          at(r, 2, 0) * v.x + at(r, 2, 1) * v.y + at(r, 2, 2) * v.z};
}

// Transpose(R) * v: world to the cube's own frame.
Vec3 rotateBack(const Mat3& r, const Vec3& v) {
  return {at(r, 0, 0) * v.x + at(r, 1, 0) * v.y + at(r, 2, 0) * v.z,
          at(r, 0, 1) * v.x + at(r, 1, 1) * v.y + at(r, 2, 1) * v.z,
          at(r, 0, 2) * v.x + at(r, 1, 2) * v.y + at(r, 2, 2) * v.z};
}

// The coordinate of v along axis 0, 1 or 2.
float& component(Vec3& v, int axis) {
  return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// The axis of least penetration, ties going to x, then y.
int leastPenetrationAxis(const Vec3& local, float halfSize) {
  const float penX = halfSize - std::abs(local.x);
  const float penY = halfSize - std::abs(local.y);
  const float penZ = halfSize - std::abs(local.z);
  if (penX <= penY && penX <= penZ) return 0;
  if (penY <= penX && penY <= penZ) return 1;
  return 2;
}

// Keeps a rebound's speed between the bounds; a stalled ball gets a fixed kick.
Vec3 boundSpeed(const Vec3& velocity) {
  const float speed = length(velocity);
  if (speed < kStallSpeed) return kStallVelocity;
  if (speed < kMinSpeed) return scale(safeNormalize(velocity), kMinSpeed);
  if (speed > kMaxSpeed) return scale(safeNormalize(velocity), kMaxSpeed);
  return velocity;
}

}  // namespace

// The product a * b.
Mat3 mat3Mul(const Mat3& a, const Mat3& b) {
  Mat3 product;
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      product.m[3 * row + column] = at(a, row, 0) * at(b, 0, column) +
                                    at(a, row, 1) * at(b, 1, column) +
                                    at(a, row, 2) * at(b, 2, column);
    }
  }
  return product;
}

// Rx * Ry * Rz, the same order in which the renderer issues its rotations.
Mat3 cubeRotation(const Vec3& anglesDegrees) {
  const float thetaX = degreesToRadians(anglesDegrees.x);
  const float thetaY = degreesToRadians(anglesDegrees.y);
  const float thetaZ = degreesToRadians(anglesDegrees.z);
  const float cx = std::cos(thetaX), sx = std::sin(thetaX);
  const float cy = std::cos(thetaY), sy = std::sin(thetaY);
  const float cz = std::cos(thetaZ), sz = std::sin(thetaZ);
  const Mat3 rotationX{{1.0f, 0.0f, 0.0f, 0.0f, cx, -sx, 0.0f, sx, cx}};
  const Mat3 rotationY{{cy, 0.0f, sy, 0.0f, 1.0f, 0.0f, -sy, 0.0f, cy}};
  const Mat3 rotationZ{{cz, -sz, 0.0f, sz, cz, 0.0f, 0.0f, 0.0f, 1.0f}};
  return mat3Mul(mat3Mul(rotationX, rotationY), rotationZ);
}

// v divided by its length, or straight up when v is too short.
Vec3 safeNormalize(const Vec3& v) {
  const float len = length(v);
  if (len > kNormalizeMinLength) return divide(v, len);
  return {0.0f, 1.0f, 0.0f};
}

// Pushes out, flashes, and reflects off the moving surface only while approaching.
bool collideWithCube(Ball& ball, const Mat3& rotation, float halfSize, const Vec3& spin) {
  const float radius = ball.radius;

  // Closest point of the box to the centre, in the cube's frame.
  Vec3 local = rotateBack(rotation, ball.position);
  const Vec3 closest{std::clamp(local.x, -halfSize, halfSize),
                     std::clamp(local.y, -halfSize, halfSize),
                     std::clamp(local.z, -halfSize, halfSize)};
  const Vec3 offset = subtract(local, closest);
  const float distanceSq = dot(offset, offset);
  if (distanceSq > radius * radius) return false;

  // Push out along the local contact normal.
  Vec3 localNormal;
  if (distanceSq > kDeepContactSq) {
    const float distance = std::sqrt(distanceSq);
    localNormal = divide(offset, distance);
    const float push = radius - distance + kContactMargin;
    local = add(local, scale(localNormal, push));
  } else {
    // NOTE: the centre is inside (or on) the box, so there is no closest-point direction;
    // leave through the nearest face instead.
    const int axis = leastPenetrationAxis(local, halfSize);
    const float sign = component(local, axis) >= 0.0f ? 1.0f : -1.0f;
    component(local, axis) = sign * (radius + halfSize + kContactMargin);
    component(localNormal, axis) = sign;
  }
  const Vec3 normal = safeNormalize(rotate(rotation, localNormal));
  ball.position = rotate(rotation, local);

  // Surface velocity of the turning cube at the contact point.
  const Vec3 contact = subtract(ball.position, scale(normal, radius));
  const Vec3 surface = scale(cross(spin, contact), kSpinCoupling);

  // Reflect the velocity relative to the surface, only while approaching.
  const Vec3 relative = subtract(ball.velocity, surface);
  const float approach = dot(normal, relative);
  if (approach < 0.0f) {
    const float twiceApproach = 2.0f * approach;
    const Vec3 reflected = add(subtract(relative, scale(normal, twiceApproach)), surface);
    ball.velocity = boundSpeed(reflected);
  }

  ball.glow = kGlowTime;
  return true;
}
