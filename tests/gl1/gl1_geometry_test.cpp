// The GL 1.x layer's arithmetic against results worked out by hand: matrix products, the
// matrices glTranslatef, glScalef, glRotatef, glFrustum and glOrtho build, points through a
// matrix, the normal matrix, and the triangles and segments quads, quad strips and lines
// become, and where the vertex shader puts a wide line's corner. Every table names its case
// and the entry or index that is wrong.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "gl1/gl1_geometry.h"

namespace {

constexpr float kTolerance = 1.0e-5f;  // single precision, on entries of size about 1 to 10

using Rows4 = std::array<std::array<float, 4>, 4>;
using Rows3 = std::array<std::array<float, 3>, 3>;

// A matrix written as it is printed, row by row, stored column-major as GL stores it.
constexpr Gl1Matrix fromRows(const Rows4& rows) {
  Gl1Matrix matrix{};
  for (int32_t row = 0; row < 4; ++row) {
    for (int32_t column = 0; column < 4; ++column) matrix.m[column * 4 + row] = rows[row][column];
  }
  return matrix;
}

constexpr Gl1Matrix3 fromRows(const Rows3& rows) {
  Gl1Matrix3 matrix{};
  for (int32_t row = 0; row < 3; ++row) {
    for (int32_t column = 0; column < 3; ++column) matrix.m[column * 3 + row] = rows[row][column];
  }
  return matrix;
}

Gl1Matrix translation(float x, float y, float z) {
  return fromRows({{{1, 0, 0, x}, {0, 1, 0, y}, {0, 0, 1, z}, {0, 0, 0, 1}}});
}

Gl1Matrix scaling(float x, float y, float z) {
  return fromRows({{{x, 0, 0, 0}, {0, y, 0, 0}, {0, 0, z, 0}, {0, 0, 0, 1}}});
}

// The rotation by a quarter turn about +z, written out: x goes to y, y to -x.
constexpr Gl1Matrix kQuarterTurnZ =
    fromRows({{{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});

// A column-major matrix of `size` rows, printed row by row.
std::string printed(const float* m, int32_t size) {
  std::ostringstream out;
  for (int32_t row = 0; row < size; ++row) {
    out << "\n   ";
    for (int32_t column = 0; column < size; ++column) out << ' ' << m[column * size + row];
  }
  return out.str();
}

// A vector as "(x, y, ...)".
std::string printed(const std::vector<float>& vector) {
  std::ostringstream out;
  out << '(';
  for (size_t i = 0; i < vector.size(); ++i) out << (i ? ", " : "") << vector[i];
  out << ')';
  return out.str();
}

// Fails naming the case, its input, the components (x, y, z, w) that differ, and both
// vectors.
void expectVector(const std::string& name, const std::string& input,
                  const std::vector<float>& expected, const std::vector<float>& actual) {
  std::string wrong;
  for (size_t i = 0; i < expected.size(); ++i) {
    if (!(std::fabs(expected[i] - actual[i]) <= kTolerance)) wrong += std::string(" ") + "xyzw"[i];
  }
  if (!wrong.empty()) {
    ADD_FAILURE() << name << ": wrong in" << wrong << "\n  input    " << input << "\n  expected "
                  << printed(expected) << "\n  actual   " << printed(actual);
  }
}

// Fails naming the case, every entry (row, column) that differs, and both matrices.
void expectMatrix(const std::string& name, const float* expected, const float* actual,
                  int32_t size) {
  std::ostringstream wrong;
  for (int32_t column = 0; column < size; ++column) {
    for (int32_t row = 0; row < size; ++row) {
      const int32_t index = column * size + row;
      if (!(std::fabs(expected[index] - actual[index]) <= kTolerance)) {
        wrong << " (" << row << ", " << column << ")";
      }
    }
  }
  if (!wrong.str().empty()) {
    ADD_FAILURE() << name << ": wrong at (row, column)" << wrong.str() << "\n  expected"
                  << printed(expected, size) << "\n  actual" << printed(actual, size);
  }
}

void expectMatrix(const std::string& name, const Gl1Matrix& expected, const Gl1Matrix& actual) {
  expectMatrix(name, expected.m, actual.m, 4);
}

// The same for a matrix that may be refused: none expected, none given, or both equal.
void expectMatrix(const std::string& name, const std::optional<Gl1Matrix>& expected,
                  const std::optional<Gl1Matrix>& actual) {
  if (expected.has_value() != actual.has_value()) {
    ADD_FAILURE() << name << ": expected " << (expected ? "a matrix" : "none") << ", got "
                  << (actual ? "a matrix" + printed(actual->m, 4) : std::string("none"));
  } else if (expected) {
    expectMatrix(name, *expected, *actual);
  }
}

// m with glTranslatef's or glScalef's change applied, as a value.
Gl1Matrix translated(Gl1Matrix m, float x, float y, float z) {
  translateMatrix(m, x, y, z);
  return m;
}

Gl1Matrix scaled(Gl1Matrix m, float x, float y, float z) {
  scaleMatrix(m, x, y, z);
  return m;
}

TEST(Gl1Matrices, ProductsMatchTheirWorkedResults) {
  const Gl1Matrix a = fromRows({{{1, 2, 0, 1}, {0, 1, 3, 0}, {2, 0, 1, 4}, {0, 0, 0, 1}}});
  const Gl1Matrix b = fromRows({{{0, 1, 0, 2}, {1, 0, 0, 3}, {0, 0, 2, 1}, {0, 0, 0, 1}}});
  const Gl1Matrix perspective =
      fromRows({{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -2, -3}, {0, 0, -1, 0}}});
  struct Case {
    const char* name;
    Gl1Matrix left, right, expected;
  };
  const Case cases[] = {
      {"identity * a", kGl1Identity, a, a},
      {"a * identity", a, kGl1Identity, a},
      {"a * b", a, b, fromRows({{{2, 1, 0, 9}, {1, 0, 6, 6}, {0, 2, 2, 9}, {0, 0, 0, 1}}})},
      {"b * a", b, a, fromRows({{{0, 1, 3, 2}, {1, 2, 0, 4}, {4, 0, 2, 9}, {0, 0, 0, 1}}})},
      // The last row counts too: a projection's w comes from z.
      {"perspective * translation", perspective, translation(1, 2, 3),
       fromRows({{{1, 0, 0, 1}, {0, 1, 0, 2}, {0, 0, -2, -9}, {0, 0, -1, -3}}})},
  };
  for (const Case& c : cases) {
    expectMatrix(c.name, c.expected, multiplyMatrices(c.left, c.right));
  }
}

// Each GL call multiplies the current matrix on the right: translate-then-scale moves by the
// unscaled offset, scale-then-translate by the scaled one.
TEST(Gl1Matrices, GlCallsBuildTheirMatrices) {
  struct Case {
    const char* name;
    std::optional<Gl1Matrix> actual, expected;
  };
  const float kHalf = std::sqrt(0.5f);
  const Case cases[] = {
      {"translate", translated(kGl1Identity, 1, 2, 3), translation(1, 2, 3)},
      {"scale, then translate", translated(scaling(2, 3, 4), 1, 1, 1),
       fromRows({{{2, 0, 0, 2}, {0, 3, 0, 3}, {0, 0, 4, 4}, {0, 0, 0, 1}}})},
      {"translate, then scale", scaled(translation(1, 1, 1), 2, 3, 4),
       fromRows({{{2, 0, 0, 1}, {0, 3, 0, 1}, {0, 0, 4, 1}, {0, 0, 0, 1}}})},
      {"rotate 90 about z", rotationMatrix(90, 0, 0, 1), kQuarterTurnZ},
      {"rotate 90 about a long z axis", rotationMatrix(90, 0, 0, 5), kQuarterTurnZ},
      {"rotate 90 about x", rotationMatrix(90, 1, 0, 0),
       fromRows({{{1, 0, 0, 0}, {0, 0, -1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}})},
      {"rotate -90 about y", rotationMatrix(-90, 0, 1, 0),
       fromRows({{{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}}})},
      // A third of a turn about the diagonal carries x to y, y to z and z to x.
      {"rotate 120 about (1, 1, 1)", rotationMatrix(120, 1, 1, 1),
       fromRows({{{0, 0, 1, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}})},
      {"rotate 90 about (1, 1, 0)", rotationMatrix(90, 1, 1, 0),
       fromRows({{{0.5f, 0.5f, kHalf, 0},
                  {0.5f, 0.5f, -kHalf, 0},
                  {-kHalf, kHalf, 0, 0},
                  {0, 0, 0, 1}}})},
      {"rotate about no axis", rotationMatrix(90, 0, 0, 0), std::nullopt},
      {"rotate about a too short axis", rotationMatrix(90, 0, 0, 1.0e-5f), std::nullopt},
      {"frustum", frustumMatrix(-1, 1, -1, 1, 1, 3),
       fromRows({{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -2, -3}, {0, 0, -1, 0}}})},
      {"off-centre frustum", frustumMatrix(0, 2, 0, 1, 1, 3),
       fromRows({{{1, 0, 1, 0}, {0, 2, 1, 0}, {0, 0, -2, -3}, {0, 0, -1, 0}}})},
      {"frustum, near 0", frustumMatrix(-1, 1, -1, 1, 0, 3), std::nullopt},
      {"frustum, far below 0", frustumMatrix(-1, 1, -1, 1, 1, -3), std::nullopt},
      {"frustum, near = far", frustumMatrix(-1, 1, -1, 1, 2, 2), std::nullopt},
      {"frustum, left = right", frustumMatrix(1, 1, -1, 1, 1, 3), std::nullopt},
      {"frustum, bottom = top", frustumMatrix(-1, 1, 1, 1, 1, 3), std::nullopt},
      {"ortho", orthoMatrix(0, 4, 0, 2, -1, 1),
       fromRows({{{0.5f, 0, 0, -1}, {0, 1, 0, -1}, {0, 0, -1, 0}, {0, 0, 0, 1}}})},
      {"ortho, near below 0 and far beyond", orthoMatrix(-2, 2, -1, 1, -2, 6),
       fromRows({{{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -0.25f, -0.5f}, {0, 0, 0, 1}}})},
      {"ortho, left = right", orthoMatrix(1, 1, 0, 2, -1, 1), std::nullopt},
      {"ortho, bottom = top", orthoMatrix(0, 4, 2, 2, -1, 1), std::nullopt},
      {"ortho, near = far", orthoMatrix(0, 4, 0, 2, 1, 1), std::nullopt},
  };
  for (const Case& c : cases) expectMatrix(c.name, c.expected, c.actual);
}

// What the projection predicts: the corners of the view volume land on the corners of the
// cube of normalised device coordinates, near on -1 and far on +1.
TEST(Gl1Matrices, ProjectionsTakeTheirVolumeToTheUnitCube) {
  struct Case {
    const char* name;
    std::optional<Gl1Matrix> projection;
    std::array<float, 4> eye;     // a point in eye coordinates
    std::array<float, 3> device;  // where it must land, after the divide by w
  };
  const std::optional<Gl1Matrix> frustum = frustumMatrix(-2, 1, -1, 3, 0.5f, 10);
  const std::optional<Gl1Matrix> ortho = orthoMatrix(-2, 1, -1, 3, 0.5f, 10);
  // At the far plane the frustum is far / near = 20 times as wide as at the near one.
  const Case cases[] = {
      {"frustum, near left bottom", frustum, {-2, -1, -0.5f, 1}, {-1, -1, -1}},
      {"frustum, near right top", frustum, {1, 3, -0.5f, 1}, {1, 1, -1}},
      {"frustum, far left top", frustum, {-40, 60, -10, 1}, {-1, 1, 1}},
      {"frustum, far right bottom", frustum, {20, -20, -10, 1}, {1, -1, 1}},
      {"ortho, near left bottom", ortho, {-2, -1, -0.5f, 1}, {-1, -1, -1}},
      {"ortho, far right top", ortho, {1, 3, -10, 1}, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(c.projection) << c.name;
    const std::array<float, 4> clip = transformPoint(*c.projection, c.eye.data());
    expectVector(c.name, "eye " + printed({c.eye.begin(), c.eye.end()}),
                 {c.device.begin(), c.device.end()},
                 {clip[0] / clip[3], clip[1] / clip[3], clip[2] / clip[3]});
  }
}

// glLightfv's position goes through the model-view: a point takes its translation, a
// direction (w 0) does not.
TEST(Gl1Matrices, PointsAndDirectionsGoThroughTheMatrix) {
  struct Case {
    const char* name;
    Gl1Matrix matrix;
    std::array<float, 4> input, expected;
  };
  const Gl1Matrix turnedAndMoved = multiplyMatrices(translation(1, 2, 3), kQuarterTurnZ);
  const Case cases[] = {
      {"point through identity", kGl1Identity, {1, 2, 3, 1}, {1, 2, 3, 1}},
      {"point, turned and moved", turnedAndMoved, {1, 0, 0, 1}, {1, 3, 3, 1}},
      {"direction, turned and moved", turnedAndMoved, {1, 0, 0, 0}, {0, 1, 0, 0}},
      {"point with w 2, moved", translation(1, 2, 3), {1, 1, 1, 2}, {3, 5, 7, 2}},
  };
  for (const Case& c : cases) {
    const std::array<float, 4> actual = transformPoint(c.matrix, c.input.data());
    expectVector(c.name, printed({c.input.begin(), c.input.end()}) + printed(c.matrix.m, 4),
                 {c.expected.begin(), c.expected.end()}, {actual.begin(), actual.end()});
  }
}

// The normal matrix undoes a scale where the matrix applies it (a normal of a surface
// stretched along x tips away from x), keeps rotations, and ignores translations.
TEST(Gl1Matrices, NormalMatrixIsTheInverseTransposeOfTheUpper3x3) {
  struct Case {
    const char* name;
    Gl1Matrix modelView;
    Gl1Matrix3 expected;
  };
  const Gl1Matrix scale = scaling(2, 4, 0.5f);
  const Gl1Matrix rotatedScale = multiplyMatrices(kQuarterTurnZ, scale);
  const Case cases[] = {
      {"identity", kGl1Identity, fromRows(Rows3{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}})},
      {"scale (2, 4, 0.5)", scale, fromRows(Rows3{{{0.5f, 0, 0}, {0, 0.25f, 0}, {0, 0, 2}}})},
      {"quarter turn about z", kQuarterTurnZ, fromRows(Rows3{{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}})},
      // (R S)^-T = R S^-1 for a rotation R.
      {"quarter turn of the scale", rotatedScale,
       fromRows(Rows3{{{0, -0.25f, 0}, {0.5f, 0, 0}, {0, 0, 2}}})},
      {"moved, turned and scaled", multiplyMatrices(translation(5, -6, 7), rotatedScale),
       fromRows(Rows3{{{0, -0.25f, 0}, {0.5f, 0, 0}, {0, 0, 2}}})},
      {"shear of x by y", fromRows({{{1, 1, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}),
       fromRows(Rows3{{{1, 0, 0}, {-1, 1, 0}, {0, 0, 1}}})},
      {"flattened (singular)", scaling(1, 1, 0), Gl1Matrix3{}},
  };
  for (const Case& c : cases) {
    expectMatrix(c.name, c.expected.m, normalMatrix(c.modelView).m, 3);
  }
}

// Fails naming the case, the first index that differs, and both lists with the count used.
void expectIndices(const std::string& name, size_t expectedUsed,
                   const std::vector<uint16_t>& expected, size_t actualUsed,
                   const std::vector<uint16_t>& actual) {
  const auto list = [](const std::vector<uint16_t>& indices) {
    std::ostringstream out;
    for (uint16_t index : indices) out << ' ' << index;
    return out.str();
  };
  size_t first = 0;
  while (first < expected.size() && first < actual.size() && expected[first] == actual[first]) {
    ++first;
  }
  EXPECT_EQ(actualUsed, expectedUsed) << name << ": vertices used";
  if (expected != actual) {
    ADD_FAILURE() << name << ": index " << first << " is the first wrong\n  expected"
                  << list(expected) << "\n  actual  " << list(actual);
  }
}

struct SplitCase {
  const char* name;
  size_t base;   // vertices already in the batch
  size_t count;  // vertices recorded between glBegin and glEnd
  size_t used;
  std::vector<uint16_t> indices;
};

// Two triangles per quad sharing the diagonal v1-v3, as Mesa splits them.
TEST(Gl1Primitives, QuadsSplitAlongV1V3) {
  const SplitCase cases[] = {
      {"no vertices", 0, 0, 0, {}},
      {"three vertices: no quad", 0, 3, 0, {}},
      {"one quad", 0, 4, 4, {0, 1, 3, 1, 2, 3}},
      {"one quad and a stray vertex", 0, 5, 4, {0, 1, 3, 1, 2, 3}},
      {"two quads after 10 vertices", 10, 8, 8, {10, 11, 13, 11, 12, 13, 14, 15, 17, 15, 16, 17}},
  };
  for (const SplitCase& c : cases) {
    std::vector<uint16_t> indices;
    const size_t used = appendQuadTriangles(c.base, c.count, indices);
    expectIndices(c.name, c.used, c.indices, used, indices);
  }
}

// Each step of a strip (v0 v1 v3 v2 around its edge) as two triangles sharing v0-v3.
TEST(Gl1Primitives, QuadStripStepsSplitAlongV0V3) {
  const SplitCase cases[] = {
      {"two vertices: no step", 0, 2, 0, {}},
      {"three vertices: no step", 0, 3, 0, {}},
      {"one step", 0, 4, 4, {2, 0, 3, 0, 1, 3}},
      {"one step and a stray vertex", 0, 5, 4, {2, 0, 3, 0, 1, 3}},
      {"two steps after 3 vertices", 3, 6, 6, {5, 3, 6, 3, 4, 6, 7, 5, 8, 5, 6, 8}},
  };
  for (const SplitCase& c : cases) {
    std::vector<uint16_t> indices;
    const size_t used = appendQuadStripTriangles(c.base, c.count, indices);
    expectIndices(c.name, c.used, c.indices, used, indices);
  }
}

TEST(Gl1Primitives, LinesAndLoopsBecomeSegments) {
  using Segments = std::vector<std::pair<size_t, size_t>>;
  struct Case {
    const char* name;
    size_t count;
    bool loop;
    Segments expected;
  };
  const Case cases[] = {
      {"lines, one vertex", 1, false, {}},
      {"lines, two", 2, false, {{0, 1}}},
      {"lines, five: the last alone", 5, false, {{0, 1}, {2, 3}}},
      {"loop, one vertex", 1, true, {}},
      {"loop, two: there and back", 2, true, {{0, 1}, {1, 0}}},
      {"loop, four: closed", 4, true, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}},
  };
  for (const Case& c : cases) {
    const Segments actual = lineSegments(c.count, c.loop);
    std::ostringstream expected, got;
    for (const auto& [from, to] : c.expected) expected << " " << from << "-" << to;
    for (const auto& [from, to] : actual) got << " " << from << "-" << to;
    EXPECT_TRUE(actual == c.expected)
        << c.name << "\n  expected" << expected.str() << "\n  actual  " << got.str();
  }
}

// A wide segment's quad: both sides at its first end, then both at its second, each corner
// knowing the other end (the shader widens across the segment's direction in pixels), and
// two triangles over them sharing the diagonal from the first end's -1 side to the second
// end's +1 side, so the quad has no hole or fold.
TEST(Gl1Primitives, WideLineCornersAndTheirTriangles) {
  struct Case {
    const char* name;
    size_t from, to, base;
    std::array<Gl1WideLineCorner, 4> corners;
    std::vector<uint16_t> indices;
  };
  const Case cases[] = {
      {"segment 0-1",
       0,
       1,
       0,
       {{{0, 1, -1.0f}, {0, 1, 1.0f}, {1, 0, -1.0f}, {1, 0, 1.0f}}},
       {0, 1, 3, 0, 3, 2}},
      {"loop's closing segment 3-0 after 12 corners",
       3,
       0,
       12,
       {{{3, 0, -1.0f}, {3, 0, 1.0f}, {0, 3, -1.0f}, {0, 3, 1.0f}}},
       {12, 13, 15, 12, 15, 14}},
  };
  for (const Case& c : cases) {
    const std::array<Gl1WideLineCorner, 4> corners = wideLineCorners(c.from, c.to);
    for (size_t i = 0; i < corners.size(); ++i) {
      const Gl1WideLineCorner& want = c.corners[i];
      const Gl1WideLineCorner& got = corners[i];
      EXPECT_TRUE(got.end == want.end && got.otherEnd == want.otherEnd && got.side == want.side)
          << c.name << ": corner " << i << "\n  expected end " << want.end << ", other end "
          << want.otherEnd << ", side " << want.side << "\n  actual   end " << got.end
          << ", other end " << got.otherEnd << ", side " << got.side;
    }
    std::vector<uint16_t> indices;
    appendWideLineTriangles(c.base, indices);
    expectIndices(c.name, 4, c.indices, 4, indices);
  }
}

// Where the vertex shader puts a wide line's corner, in clip coordinates, on a viewport of
// 200 x 100 pixels and a line 3 pixels wide: a corner moves across by 1.5 pixels, 0.015 of
// the half width in x or 0.03 of the half height in y, times w.
TEST(Gl1Primitives, WideLineCornersAreClippedAtTheNearPlaneThenPushedAcross) {
  using glsl::vec4;
  struct Case {
    const char* name;
    vec4 self, other;
    float side;
    vec4 expected;
  };
  const Case cases[] = {
      {"run across: pushed up", {0, 0, 0, 1}, {0.5f, 0.1f, 0, 1}, 1, {0, 0.03f, 0, 1}},
      {"run down: pushed left", {0, 0, 0, 1}, {0.1f, 0.5f, 0, 1}, -1, {-0.015f, 0, 0, 1}},
      {"as long across as down: pushed up", {0, 0, 0, 1}, {0.25f, 0.5f, 0, 1}, 1, {0, 0.03f, 0, 1}},
      {"w 2: pushed twice as far in clip space",
       {0, 0, 0, 2},
       {1, 0.1f, 0, 2},
       1,
       {0, 0.06f, 0, 2}},
      // Two thirds of the way to the other end the segment meets z = -w.
      {"this end behind the near plane: moved onto it",
       {-1, 0, -3, 1},
       {1, 0, 0, 1},
       1,
       {1.0f / 3.0f, 0.03f, -1, 1}},
      // Unclipped, the other end would be at infinity (w 0) and the run unknown; clipped,
      // it lies straight across from this end.
      {"other end behind the near plane: the run is to where it is clipped",
       {0.5f, 0, 0, 1},
       {2, 0, -1, 0},
       1,
       {0.5f, 0.03f, 0, 1}},
      {"both ends behind the near plane: left for ES to clip away",
       {0, 0, -3, 1},
       {1, 0, -2, 1},
       1,
       {0, 0.03f, -3, 1}},
  };
  for (const Case& c : cases) {
    const vec4 actual = glsl::wideLineCorner(c.self, c.other, c.side, 1.5f, {100, 50});
    const auto components = [](const vec4& v) { return std::vector<float>{v.x, v.y, v.z, v.w}; };
    expectVector(c.name,
                 "self " + printed(components(c.self)) + ", other " + printed(components(c.other)) +
                     ", side " + (c.side > 0 ? "+1" : "-1"),
                 components(c.expected), components(actual));
  }
}

}  // namespace
