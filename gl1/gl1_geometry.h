// The GL 1.x layer's arithmetic, with no GL in it: the matrices GL 1.x builds and multiplies,
// the normal matrix, how quads, quad strips and lines become the indexed triangles and
// segments a batch draws, and where the vertex shader puts a wide line's corner. gl1.cpp
// calls it; its tests run it without a GL context.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// A 4x4 matrix in GL's column-major order: row r, column c at m[c * 4 + r].
struct Gl1Matrix {
  float m[16];
};

inline constexpr Gl1Matrix kGl1Identity = {{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f,
                                            0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}};

// A 3x3 matrix, column-major as GL's: row r, column c at m[c * 3 + r].
struct Gl1Matrix3 {
  float m[9];
};

// One corner of a wide line's quad: the end it lies at, the segment's other end (both as
// indices of the recorded vertices), and the side of the line it is pushed to (-1 or +1).
struct Gl1WideLineCorner {
  size_t end;
  size_t otherEnd;
  float side;
};

// a * b.
Gl1Matrix multiplyMatrices(const Gl1Matrix& a, const Gl1Matrix& b);
// m * point, for a point or direction in homogeneous coordinates.
std::array<float, 4> transformPoint(const Gl1Matrix& m, const float point[4]);
// The inverse transpose of m's upper 3x3: what takes a normal to eye coordinates. A singular
// matrix gives zeros.
Gl1Matrix3 normalMatrix(const Gl1Matrix& m);

// m = m * translation and m = m * scale, as glTranslatef and glScalef.
void translateMatrix(Gl1Matrix& m, float x, float y, float z);
void scaleMatrix(Gl1Matrix& m, float x, float y, float z);
// glRotatef's matrix: `degrees` about the axis (x, y, z); none for an axis too short to
// give a direction, which leaves the matrix as it is.
std::optional<Gl1Matrix> rotationMatrix(float degrees, float x, float y, float z);
// glFrustum's and glOrtho's matrices; none for the arguments GL refuses (GL_INVALID_VALUE).
std::optional<Gl1Matrix> frustumMatrix(float left, float right, float bottom, float top,
                                       float zNear, float zFar);
std::optional<Gl1Matrix> orthoMatrix(float left, float right, float bottom, float top, float zNear,
                                     float zFar);

// GL_QUADS as triangles, two per quad split along v1-v3 as Mesa splits them (so colours
// interpolate alike): appends the indices, from `base`, for `count` recorded vertices, and
// returns how many of them the triangles use (a last incomplete quad is dropped).
size_t appendQuadTriangles(size_t base, size_t count, std::vector<uint16_t>& indices);
// GL_QUAD_STRIP as triangles, two per step split along v0-v3 of the step as Mesa does;
// the same contract (an odd last vertex, or fewer than four, is dropped).
size_t appendQuadStripTriangles(size_t base, size_t count, std::vector<uint16_t>& indices);

// The segments of GL_LINES (pairs; an odd last vertex is dropped) or, with `loop`, of
// GL_LINE_LOOP (each vertex to the next and the last back to the first), as pairs of indices
// into the `count` recorded vertices.
std::vector<std::pair<size_t, size_t>> lineSegments(size_t count, bool loop);
// The four corners of a wide segment's quad, in the order they are stored: both sides at
// `from`, then both sides at `to`.
std::array<Gl1WideLineCorner, 4> wideLineCorners(size_t from, size_t to);
// The two triangles over the four corners wideLineCorners gives, stored from `base`.
void appendWideLineTriangles(size_t base, std::vector<uint16_t>& indices);

// ---- A wide line's corner, shared with the vertex shader ----------------------------------------

// GLSL ES 1.00's vectors and the two built-ins the shared function below calls, for its C++
// side; in the shader they are GLSL's own.
namespace glsl {
struct vec2 {
  float x, y;
};
struct vec4 {
  float x, y, z, w;
};
inline float abs(float value) {
  return value < 0.0f ? -value : value;
}
// GLSL's mix: from * (1 - t) + to * t.
inline vec4 mix(const vec4& from, const vec4& to, float t) {
  return {from.x * (1.0f - t) + to.x * t, from.y * (1.0f - t) + to.y * t,
          from.z * (1.0f - t) + to.z * t, from.w * (1.0f - t) + to.w * t};
}
}  // namespace glsl

// VELMORA_GL1_GLSL(NAME, CODE): CODE compiled as C++ in namespace glsl, and its text as the
// string NAME, which the layer hands to the vertex shader: one function, run by the shader
// and called by the tests.
#define VELMORA_GL1_GLSL(name, ...) \
  namespace glsl {                  \
  inline __VA_ARGS__                \
  }                                 \
  inline constexpr const char* name = #__VA_ARGS__;

// One corner of a wide line in clip coordinates, as drawn: `self` is its end, `other` the
// segment's other end. Both are first clipped to the near plane (z = -w), so each has a place
// on the screen; then the corner is pushed `side` (-1 or +1) times half the line's width in
// pixels across the line, along the minor axis of its run in pixels (a run as long across as
// down counts as across), as GL rasterises wide lines. NOTE: in the words both languages
// share; GLSL ES 1.00 has no 1.0f, and C++ compares these floats with 0.0 exactly.
VELMORA_GL1_GLSL(
    kGl1WideLineCornerSource,
    vec4 wideLineCorner(vec4 self, vec4 other, float side, float halfWidth, vec2 halfViewport) {
      float selfIn = self.z + self.w;
      float otherIn = other.z + other.w;
      vec4 corner = self;
      vec4 otherEnd = other;
      if (selfIn < 0.0 && otherIn > 0.0) corner = mix(self, other, selfIn / (selfIn - otherIn));
      if (otherIn < 0.0 && selfIn > 0.0) otherEnd = mix(other, self, otherIn / (otherIn - selfIn));
      float runX = abs(otherEnd.x / otherEnd.w - corner.x / corner.w) * halfViewport.x;
      float runY = abs(otherEnd.y / otherEnd.w - corner.y / corner.w) * halfViewport.y;
      if (runX >= runY) {
        corner.y += side * halfWidth / halfViewport.y * corner.w;
      } else {
        corner.x += side * halfWidth / halfViewport.x * corner.w;
      }
      return corner;
    })
