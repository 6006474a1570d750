/*
 * Checks rmatrix by building transforms and comparing either the points they move or their raw
 * elements. The sixteen elements are stored column by column, so a translation sits in m[12] to
 * m[14] and the diagonal is every fifth element. Products apply the right-hand matrix first.
 * Several cases pass a matrix as its own argument, which must give the same result as separate
 * objects.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <sstream>
#include <string>

#include "log_capture.h"
#include "util/rmatrix.h"

namespace {

const double pi = 3.14159265358979323846;

struct point {
  double x, y, z;
};

// Takes the point by value because transform_point overwrites its arguments.
point transformed(const rmatrix& m, point p) {
  m.transform_point(p.x, p.y, p.z);
  return p;
}

void expect_point(const point& got, const point& expected, const std::string& what) {
  EXPECT_NEAR(got.x, expected.x, 1e-12) << what;
  EXPECT_NEAR(got.y, expected.y, 1e-12) << what;
  EXPECT_NEAR(got.z, expected.z, 1e-12) << what;
}

void expect_identity(const rmatrix& m, double tolerance) {
  // Indices 0, 5, 10 and 15 are the diagonal.
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], (i % 5 == 0) ? 1.0 : 0.0, tolerance) << "element " << i;
}

TEST(Rmatrix, ConstructsAsIdentity) {
  rmatrix m;
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], (i % 5 == 0) ? 1.0 : 0.0) << i;
}

TEST(Rmatrix, RotationsAreRightHanded) {
  struct rotation_case {
    point axis;
    double angle;
    point in, out;
  };
  const rotation_case cases[] = {
      {{0, 0, 1}, pi / 2, {1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, pi / 2, {0, 1, 0}, {0, 0, 1}},
      {{0, 1, 0}, pi / 2, {0, 0, 1}, {1, 0, 0}}, {{0, 0, 1}, pi, {1, 2, 3}, {-1, -2, 3}},
      {{0, 0, 2}, pi / 2, {1, 0, 0}, {0, 2, 0}},  // a long axis also scales
      {{0, 0, 1}, 0, {1, 2, 3}, {1, 2, 3}},      {{0, 0, 0}, 1.0, {1, 2, 3}, {1, 2, 3}},
  };
  for (const rotation_case& c : cases) {
    rmatrix m;
    m.build_rotation(c.axis.x, c.axis.y, c.axis.z, c.angle);
    expect_point(transformed(m, c.in), c.out, "rotation by " + std::to_string(c.angle));
  }
  rmatrix none;
  // A zero axis has no direction to turn about, so the result is exactly the identity whatever the
  // angle.
  none.build_rotation(0, 0, 0, 1.0);
  EXPECT_TRUE(none == rmatrix());
}

TEST(Rmatrix, MultiplyAppliesTheOtherFirst) {
  rmatrix m, scale;
  m.build_translation(1, 2, 3);
  scale.build_uniform_scale(2);
  m.multiply(scale);
  // (1, 1, 1) is scaled to (2, 2, 2), then moved by (1, 2, 3). The other order would give (4, 6,
  // 8).
  expect_point(transformed(m, {1, 1, 1}), {3, 4, 5}, "translate after scale");

  vecco<double, 3> v{{1, 1, 1}};
  m.transform_vecco(v);
  expect_point({v[0], v[1], v[2]}, {3, 4, 5}, "vecco");
  double x = 1, y = 1, z = 1;
  m.rotate_vector(x, y, z);
  expect_point({x, y, z}, {2, 2, 2}, "rotate_vector ignores the translation");

  // Squaring in place reads the whole matrix before writing.
  m.multiply(m);
  // The origin goes to (1, 2, 3) in the first pass, and in the second to (2 + 1, 4 + 2, 6 + 3).
  expect_point(transformed(m, {0, 0, 0}), {3, 6, 9}, "self multiply");
}

TEST(Rmatrix, InverseUndoesTheTransform) {
  rmatrix t, inverse;
  t.build_translation(1, 2, 3);
  ASSERT_EQ(inverse.build_inverse(t), 0);
  rmatrix expected;
  expected.build_translation(-1, -2, -3);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(inverse.m[i], expected.m[i], 1e-15);

  // A general transform: the product with its inverse is the identity.
  rmatrix m, r, s;
  m.build_translation(4, -2, 7);
  // The axis has unit length (0.2304 + 0.36 + 0.4096 = 1), so the rotation adds no scale of its
  // own.
  r.build_rotation(0.48, 0.6, 0.64, 0.7);
  s.build_scale(2, 0.5, 3);
  m.multiply(r);
  m.multiply(s);
  m.m[3] = 0.25;  // not affine: the fourth row takes part too
  ASSERT_EQ(inverse.build_inverse(m), 0);
  rmatrix product = m;
  product.multiply(inverse);
  expect_identity(product, 1e-12);

  // Inverting into itself.
  rmatrix same = m;
  // Source and target are the same object, so the inverse must be complete before any element is
  // overwritten.
  ASSERT_EQ(same.build_inverse(same), 0);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(same.m[i], inverse.m[i], 1e-12);
}

TEST(Rmatrix, SingularInverseFailsAndKeepsTheTarget) {
  rmatrix zero, target;
  zero.build_zero();
  target.build_translation(5, 6, 7);
  const rmatrix before = target;
  // Must exist before the call below, so that the warning lands in it.
  log_capture captured;
  EXPECT_EQ(target.build_inverse(zero), -1);
  EXPECT_EQ(captured.text(), "* rmatrix build inverse warning: tried to build inverse from not-invertable matrix\n");
  EXPECT_TRUE(target == before);

  // The 9 is a marker: it survives only if a failed inversion leaves the output alone.
  double out[16] = {9};
  EXPECT_EQ(invert4(zero.m, out), -1);
  EXPECT_EQ(out[0], 9);  // nothing written
}

TEST(Rmatrix, Determinants) {
  rmatrix s, r;
  s.build_scale(2, 3, 4);
  EXPECT_DOUBLE_EQ(s.determinant(), 24);
  EXPECT_DOUBLE_EQ(s.determinant3(), 0);  // m[0..8] in groups of three: (2,0,0),(0,0,3),(0,0,0)
  r.build_rotation(0, 0.6, 0.8, 1.1);
  // The axis (0, 0.6, 0.8) has unit length, and a pure rotation keeps volume.
  EXPECT_NEAR(r.determinant(), 1.0, 1e-12);
  // Nine packed elements, unlike the first nine of a 4x4 matrix, so the diagonal lies where
  // determinant3 expects it: 2 * 3 * 4.
  const double a[9] = {2, 0, 0, 0, 3, 0, 0, 0, 4};
  EXPECT_DOUBLE_EQ(determinant3(a), 24);
}

TEST(Rmatrix, ShearBuilders) {
  rmatrix m;
  // The first argument picks the column; the two amounts fill its off-diagonal rows in ascending
  // order, and the diagonal stays 1.
  m.build_shear(0, 5, 6);
  EXPECT_EQ(m.m[1], 5);  // column 0, row 1
  EXPECT_EQ(m.m[2], 6);  // column 0, row 2
  m.build_shear(2, 5, 6);
  EXPECT_EQ(m.m[8], 5);  // column 2, row 0
  EXPECT_EQ(m.m[9], 6);
  EXPECT_EQ(m.m[10], 1);
  EXPECT_DEATH(m.build_shear(4, 1, 1), "Axis <= 3 && Axis >= 0");
}

TEST(Rmatrix, RotationBetweenVectors) {
  rmatrix m, quarter;
  // Turning x onto y is a quarter turn about z, so the two matrices must agree.
  m.build_rotation_between(1, 0, 0, 0, 1, 0);
  quarter.build_rotation(0, 0, 1, pi / 2);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], quarter.m[i], 1e-12);

  // Equal vectors have a zero cross product and thus no axis; the result is exactly the identity,
  // not merely close to it.
  m.build_rotation_between(0, 0, 1, 0, 0, 1);
  EXPECT_TRUE(m == rmatrix());

  // Opposite vectors turn about the fallback axis.
  m.build_rotation_between(1, 0, 0, -1, 0, 0, 0, 0, 1);
  expect_point(transformed(m, {1, 0, 0}), {-1, 0, 0}, "opposite");
  // x to -x alone would also fit a half turn about y, which keeps y; y going to -y shows that the
  // given axis was used.
  expect_point(transformed(m, {0, 1, 0}), {0, -1, 0}, "about z");
  m.build_rotation_between(0, 1, 0, 0, 0, 1, 1, 0, 0);
  expect_point(transformed(m, {0, 1, 0}), {0, 0, 1}, "not opposite: the fallback is unused");
}

TEST(Rmatrix, EulerTurnsAboutXThenYThenZ) {
  rmatrix m;
  m.build_euler(pi / 2, 0, pi / 2);
  // With the z turn first, y would go to -x and the x turn would leave it there.
  expect_point(transformed(m, {0, 1, 0}), {0, 0, 1}, "y goes to z, which z keeps");
  expect_point(transformed(m, {1, 0, 0}), {0, 1, 0}, "x stays, then goes to y");
}

TEST(Rmatrix, FrameMapAndBasis) {
  rmatrix m;
  m.build_frame_map(1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1);
  expect_point(transformed(m, {1, 0, 0}), {0, 1, 0}, "a1 to a2");
  expect_point(transformed(m, {0, 1, 0}), {0, 0, 1}, "b1 to b2");
  // The third direction follows from the other two: x cross y is z, and y cross z is x.
  expect_point(transformed(m, {0, 0, 1}), {1, 0, 0}, "a1 x b1 to a2 x b2");

  m.build_basis(1, 2, 3, 4, 5, 6, 7, 8, 9);
  expect_point(transformed(m, {0, 1, 0}), {4, 5, 6}, "column 1");
  EXPECT_EQ(m.m[15], 1);
  rmatrix t;
  t.build_transpose(m);
  // m.m[4] starts column 1 and holds 4; transposing swaps it with the 2 in m.m[1].
  EXPECT_EQ(t.m[1], 4);
  EXPECT_EQ(t.m[4], 2);
}

TEST(Rmatrix, QuadricReadsTheLowerHalf) {
  rmatrix m;
  m.build_scale(1, 1, 1);
  m.m[15] = -1;  // x^2 + y^2 + z^2 - 1
  EXPECT_DOUBLE_EQ(m.quadric_value(1, 0, 0), 0);
  EXPECT_DOUBLE_EQ(m.quadric_value(2, 0, 0), 3);
  m.m[1] = 0.5;  // row 1, column 0: adds x y
  m.m[4] = 100;  // above the diagonal: unused
  // The stored 0.5 counts twice, once for each half of the symmetric matrix: 2 * 0.5 * 1 * 2 = 2.
  EXPECT_DOUBLE_EQ(m.quadric_value(1, 2, 0), 1 + 4 - 1 + 2);
}

TEST(Rmatrix, NormalisedRotationAndElementOps) {
  rmatrix m;
  m.build_uniform_scale(3);
  double x = 0, y = 4, z = 0;
  m.rotate_vector_normalised(x, y, z);
  expect_point({x, y, z}, {0, 1, 0}, "normalised");
  x = y = z = 0;
  // Dividing by the zero length would give NaN.
  m.rotate_vector_normalised(x, y, z);  // a zero vector stays zero
  expect_point({x, y, z}, {0, 0, 0}, "zero");

  rmatrix sum;
  sum.add(m);
  sum.scale_elements(0.5);
  // A new matrix is the identity, so m[0] is (1 + 3) / 2, while m[15], which the uniform scale
  // leaves at 1, is (1 + 1) / 2.
  EXPECT_EQ(sum.m[0], 2);
  EXPECT_EQ(sum.m[15], 1);
  double ox, oy, oz;
  m.transform_point_to(ox, oy, oz, 1, 2, 3);
  expect_point({ox, oy, oz}, {3, 6, 9}, "to");
}

TEST(Rmatrix, PrintsColumnsAsLines) {
  rmatrix m;
  m.build_translation(1.5, 2, 3);
  std::ostringstream printed;
  std::streambuf* old = std::cout.rdbuf(printed.rdbuf());
  m.print();
  // Put back before printed goes out of scope, or cout would keep a dangling buffer.
  std::cout.rdbuf(old);
  // Each line holds four consecutive elements, a column, so the translation appears in the last
  // one.
  EXPECT_EQ(printed.str(), "\n[ 1 0 0 0 ]\n[ 0 1 0 0 ]\n[ 0 0 1 0 ]\n[ 1.5 2 3 1 ]\n");
}

}  // namespace
