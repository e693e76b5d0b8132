// The GL 1.x layer's arithmetic: matrices as GL 1.x defines them, the normal matrix, and the
// triangles and segments its primitives become. Single precision, in the order GL's formulas
// are written, so the layer's pictures do not move with a rewrite of a sum.
#include "gl1/gl1_geometry.h"

#include <cmath>

namespace {

constexpr float kDegreesToRadians = 3.14159265f / 180.0f;
constexpr float kMinAxisLength = 1.0e-4f;  // a shorter rotation axis leaves the matrix as it is

// Index `offset` past `base`, as the 16-bit index a batch holds.
void appendIndex(std::vector<uint16_t>& indices, size_t base, size_t offset) {
  indices.push_back(static_cast<uint16_t>(base + offset));
}

}  // namespace

Gl1Matrix multiplyMatrices(const Gl1Matrix& a, const Gl1Matrix& b) {
  Gl1Matrix product;
  for (int32_t column = 0; column < 4; ++column) {
    for (int32_t row = 0; row < 4; ++row) {
      float sum = 0.0f;
      for (int32_t k = 0; k < 4; ++k) sum += a.m[k * 4 + row] * b.m[column * 4 + k];
      product.m[column * 4 + row] = sum;
    }
  }
  return product;
}

std::array<float, 4> transformPoint(const Gl1Matrix& m, const float point[4]) {
  std::array<float, 4> result;
  for (int32_t row = 0; row < 4; ++row) {
    result[row] = m.m[row] * point[0] + m.m[4 + row] * point[1] + m.m[8 + row] * point[2] +
                  m.m[12 + row] * point[3];
  }
  return result;
}

Gl1Matrix3 normalMatrix(const Gl1Matrix& m) {
  const float a = m.m[0], b = m.m[4], c = m.m[8];  // rows of the 3x3
  const float d = m.m[1], e = m.m[5], f = m.m[9];
  const float g = m.m[2], h = m.m[6], i = m.m[10];
  const float cofactors[9] = {e * i - f * h,    -(d * i - f * g), d * h - e * g,
                              -(b * i - c * h), a * i - c * g,    -(a * h - b * g),
                              b * f - c * e,    -(a * f - c * d), a * e - b * d};
  const float determinant = a * cofactors[0] + b * cofactors[1] + c * cofactors[2];
  const float scale = determinant != 0.0f ? 1.0f / determinant : 0.0f;
  // The inverse transpose is the cofactor matrix over the determinant; cofactors[] is in row
  // order (row r, column s at r * 3 + s), so column-major storage swaps them.
  Gl1Matrix3 result;
  for (int32_t row = 0; row < 3; ++row) {
    for (int32_t column = 0; column < 3; ++column) {
      result.m[column * 3 + row] = cofactors[row * 3 + column] * scale;
    }
  }
  return result;
}

void translateMatrix(Gl1Matrix& m, float x, float y, float z) {
  // Only the last column changes: m * T.
  for (int32_t row = 0; row < 4; ++row) {
    m.m[12 + row] = m.m[row] * x + m.m[4 + row] * y + m.m[8 + row] * z + m.m[12 + row];
  }
}

void scaleMatrix(Gl1Matrix& m, float x, float y, float z) {
  for (int32_t row = 0; row < 4; ++row) {
    m.m[row] *= x;
    m.m[4 + row] *= y;
    m.m[8 + row] *= z;
  }
}

std::optional<Gl1Matrix> rotationMatrix(float degrees, float x, float y, float z) {
  const float length = std::sqrt(x * x + y * y + z * z);
  if (length <= kMinAxisLength) return std::nullopt;
  x /= length;
  y /= length;
  z /= length;
  const float s = std::sin(degrees * kDegreesToRadians);
  const float c = std::cos(degrees * kDegreesToRadians);
  const float t = 1.0f - c;
  // GL's rotation matrix about the unit axis (x, y, z), column-major.
  return Gl1Matrix{{x * x * t + c, y * x * t + z * s, x * z * t - y * s, 0.0f, x * y * t - z * s,
                    y * y * t + c, y * z * t + x * s, 0.0f, x * z * t + y * s, y * z * t - x * s,
                    z * z * t + c, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}};
}

std::optional<Gl1Matrix> frustumMatrix(float left, float right, float bottom, float top,
                                       float zNear, float zFar) {
  const float l = left, r = right, b = bottom, t = top, n = zNear, f = zFar;
  if (n <= 0.0f || f <= 0.0f || l == r || b == t || n == f) return std::nullopt;
  return Gl1Matrix{{(2.0f * n) / (r - l), 0.0f, 0.0f, 0.0f, 0.0f, (2.0f * n) / (t - b), 0.0f, 0.0f,
                    (r + l) / (r - l), (t + b) / (t - b), -(f + n) / (f - n), -1.0f, 0.0f, 0.0f,
                    -(2.0f * f * n) / (f - n), 0.0f}};
}

std::optional<Gl1Matrix> orthoMatrix(float left, float right, float bottom, float top, float zNear,
                                     float zFar) {
  const float l = left, r = right, b = bottom, t = top, n = zNear, f = zFar;
  if (l == r || b == t || n == f) return std::nullopt;
  return Gl1Matrix{{2.0f / (r - l), 0.0f, 0.0f, 0.0f, 0.0f, 2.0f / (t - b), 0.0f, 0.0f, 0.0f, 0.0f,
                    -2.0f / (f - n), 0.0f, -(r + l) / (r - l), -(t + b) / (t - b),
                    -(f + n) / (f - n), 1.0f}};
}

size_t appendQuadTriangles(size_t base, size_t count, std::vector<uint16_t>& indices) {
  const size_t used = count - count % 4;
  for (size_t quad = 0; quad < used; quad += 4) {
    for (size_t offset : {0, 1, 3, 1, 2, 3}) appendIndex(indices, base, quad + offset);
  }
  return used;
}

size_t appendQuadStripTriangles(size_t base, size_t count, std::vector<uint16_t>& indices) {
  const size_t used = count - count % 2;
  if (used < 4) return 0;
  for (size_t step = 0; step + 3 < used; step += 2) {
    for (size_t offset : {2, 0, 3, 0, 1, 3}) appendIndex(indices, base, step + offset);
  }
  return used;
}

std::vector<std::pair<size_t, size_t>> lineSegments(size_t count, bool loop) {
  std::vector<std::pair<size_t, size_t>> segments;
  if (!loop) {
    for (size_t i = 0; i + 1 < count; i += 2) segments.emplace_back(i, i + 1);
  } else if (count >= 2) {
    for (size_t i = 0; i + 1 < count; ++i) segments.emplace_back(i, i + 1);
    segments.emplace_back(count - 1, 0);
  }
  return segments;
}

std::array<Gl1WideLineCorner, 4> wideLineCorners(size_t from, size_t to) {
  return {{{from, to, -1.0f}, {from, to, 1.0f}, {to, from, -1.0f}, {to, from, 1.0f}}};
}

void appendWideLineTriangles(size_t base, std::vector<uint16_t>& indices) {
  for (size_t offset : {0, 1, 3, 0, 3, 2}) appendIndex(indices, base, offset);
}
