// The room's walls, floor and ceiling, and the four exit windows: one ball at a time,
// bounced by sign and clamped to touching, or let out through a window.
#include "sim/room.h"

#include <cmath>

namespace {

// True when the centre is in front of a window square spanned by two coordinates
// (edges included).
bool inWindow(float first, float second, float windowHalf) {
  return std::abs(first) <= windowHalf && std::abs(second) <= windowHalf;
}

}  // namespace

// NOTE: the tests run in a fixed order and each sees the ball as the earlier ones left
// it, so the z windows are judged on x and y after this call's own bounces.
int32_t collideWithRoom(Ball& ball, float xMin, float xMax, float yMin, float yMax, float zMin,
                        float zMax, float windowHalf) {
  Vec3& position = ball.position;
  Vec3& velocity = ball.velocity;
  const float radius = ball.radius;
  bool bounced = false;

  // x min wall, window 0.
  if (position.x - radius < xMin) {
    if (inWindow(position.y, position.z, windowHalf)) return kWindowXMin;
    velocity.x = std::abs(velocity.x);
    position.x = xMin + radius;
    bounced = true;
  }
  // x max wall, window 1.
  if (position.x + radius > xMax) {
    if (inWindow(position.y, position.z, windowHalf)) return kWindowXMax;
    velocity.x = -std::abs(velocity.x);
    position.x = xMax - radius;
    bounced = true;
  }
  // Floor.
  if (position.y - radius < yMin) {
    velocity.y = std::abs(velocity.y);
    position.y = yMin + radius;
    bounced = true;
  }
  // Ceiling.
  if (position.y + radius > yMax) {
    velocity.y = -std::abs(velocity.y);
    position.y = yMax - radius;
    bounced = true;
  }
  // z min wall, window 2.
  if (position.z - radius < zMin) {
    if (inWindow(position.x, position.y, windowHalf)) return kWindowZMin;
    velocity.z = std::abs(velocity.z);
    position.z = zMin + radius;
    bounced = true;
  }
  // z max wall, window 3.
  if (position.z + radius > zMax) {
    if (inWindow(position.x, position.y, windowHalf)) return kWindowZMax;
    velocity.z = -std::abs(velocity.z);
    position.z = zMax - radius;
    bounced = true;
  }

  if (bounced) ball.glow = kGlowTime;
  return kNoExit;
}
