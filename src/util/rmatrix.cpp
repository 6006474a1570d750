/*
 * Builds, combines and applies 4x4 transforms held in one array of 16 doubles. The build functions
 * overwrite the whole matrix, mostly by starting from the identity and setting a few elements,
 * while multiply, add and scale_elements change what is there. Composite builders chain the
 * simpler ones through multiply. Determinants and inverses rest on the plain-array helpers at the
 * end, which work on stored groups of four and so do not care whether a group is seen as a row or
 * a column.
 */
#include "util/rmatrix.h"

#include <cassert>
#include <cmath>
#include <cstring>
#include <iostream>

#include "util/log.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// out is filled while a and b are still being read, so it must not overlap either of them.
void cross(const double* a, const double* b, double* out) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

double length(double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); }

}  // namespace

rmatrix::rmatrix() { build_identity(); }

void rmatrix::build_identity() { std::memcpy(m, identity, sizeof m); }

void rmatrix::build_zero() {
  for (double& e : m) e = 0.0;
}

void rmatrix::build_translation(double x, double y, double z) {
  build_identity();
  m[12] = x;
  m[13] = y;
  m[14] = z;
}

void rmatrix::build_uniform_scale(double s) { build_scale(s, s, s); }

void rmatrix::build_scale(double x, double y, double z) {
  build_identity();
  m[0] = x;
  m[5] = y;
  m[10] = z;
}

// Angle in radians, about an axis through the origin. With axis z and angle pi/2, c = 0 and s = 1,
// so m[1] = 1 and m[4] = -1, and (1, 0, 0) goes to (0, 1, 0). A zero axis returns the identity,
// because the formula would otherwise shrink everything by cos(angle).
void rmatrix::build_rotation(double x, double y, double z, double angle) {
  build_identity();
  if (angle == 0.0 || (x == 0.0 && y == 0.0 && z == 0.0)) return;
  double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
  m[0] = t * x * x + c;
  m[1] = t * x * y + s * z;
  m[2] = t * x * z - s * y;
  m[4] = t * x * y - s * z;
  m[5] = t * y * y + c;
  m[6] = t * y * z + s * x;
  m[8] = t * x * z + s * y;
  m[9] = t * y * z - s * x;
  m[10] = t * z * z + c;
}

// This matrix starts as the z rotation; each multiply adds a factor on the right, which acts
// earlier on a vector. Swapping the two calls would change the turning order.
void rmatrix::build_euler(double a0, double a1, double a2) {
  rmatrix rx, ry;
  rx.build_rotation(1, 0, 0, a0);
  ry.build_rotation(0, 1, 0, a1);
  build_rotation(0, 0, 1, a2);
  multiply(ry);
  multiply(rx);
}

void rmatrix::build_rotation_between(double fx, double fy, double fz, double tx, double ty, double tz) {
  build_identity();
  double angle = std::acos(fx * tx + fy * ty + fz * tz);
  // Nearly parallel vectors have a cross product too short to give a dependable axis, so the
  // identity stands.
  if (std::fabs(angle) < 1e-5) return;
  const double from[3] = {fx, fy, fz}, to[3] = {tx, ty, tz};
  double axis[3];
  cross(from, to, axis);
  double len = length(axis[0], axis[1], axis[2]);
  if (len != 0.0) {
    for (double& a : axis) a /= len;
  }
  build_rotation(axis[0], axis[1], axis[2], angle);
}

void rmatrix::build_rotation_between(double fx, double fy, double fz, double tx, double ty, double tz, double ax,
                                     double ay, double az) {
  double angle = std::acos(fx * tx + fy * ty + fz * tz);
  // Within 0.001 radians of opposite, the cross product almost vanishes and its direction is
  // mostly rounding error, so the caller's axis is used. It should have unit length, as
  // build_rotation does not normalise it.
  if (std::fabs(std::fabs(angle) - pi) <= 0.001) {
    build_rotation(ax, ay, az, angle);
    return;
  }
  build_rotation_between(fx, fy, fz, tx, ty, tz);
}

void rmatrix::build_basis(double ax, double ay, double az, double bx, double by, double bz, double cx, double cy,
                          double cz) {
  build_identity();
  m[0] = ax, m[1] = ay, m[2] = az;
  m[4] = bx, m[5] = by, m[6] = bz;
  m[8] = cx, m[9] = cy, m[10] = cz;
}

// The result is C times A transposed. For an orthonormal frame the transpose is the inverse, so A
// transposed takes a1 to the x axis and C then takes the x axis to a2; b1 reaches b2 through y in
// the same way. The cross products supply the third axis of each frame.
void rmatrix::build_frame_map(double a1x, double a1y, double a1z, double b1x, double b1y, double b1z, double a2x,
                              double a2y, double a2z, double b2x, double b2y, double b2z) {
  const double a1[3] = {a1x, a1y, a1z}, b1[3] = {b1x, b1y, b1z}, a2[3] = {a2x, a2y, a2z}, b2[3] = {b2x, b2y, b2z};
  double c1[3], c2[3];
  cross(a1, b1, c1);
  cross(a2, b2, c2);
  rmatrix a_transposed, c;
  c.build_basis(a2x, a2y, a2z, b2x, b2y, b2z, c2[0], c2[1], c2[2]);
  // The rows of A^T are a1, b1 and their cross product.
  a_transposed.build_basis(a1[0], b1[0], c1[0], a1[1], b1[1], c1[1], a1[2], b1[2], c1[2]);
  c.multiply(a_transposed);
  std::memcpy(m, c.m, sizeof m);
}

// Filled through a temporary, so a matrix can be transposed into itself.
void rmatrix::build_transpose(const rmatrix& other) {
  double t[16];
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) t[4 * r + c] = other.m[4 * c + r];
  std::memcpy(m, t, sizeof m);
}

int rmatrix::build_inverse(const rmatrix& other) {
  if (invert4(other.m, m) != 0) {
    log_line('*', "rmatrix build inverse warning: tried to build inverse from not-invertable matrix");
    return -1;
  }
  return 0;
}

// The rows wrap modulo 3: Axis 0 sets m[1] and m[2], Axis 1 sets m[6] and then m[4]. Axis 3 writes
// m[13] and m[14], a translation in y and z.
void rmatrix::build_shear(int Axis, double a, double b) {
  assert(Axis <= 3 && Axis >= 0);
  build_identity();
  m[4 * Axis + (Axis + 1) % 3] = a;
  m[4 * Axis + (Axis + 2) % 3] = b;
}

void rmatrix::multiply(const rmatrix& other) {
  // Both operands are read whole before anything is written: a matrix may
  // be multiplied by itself.
  double r[16];
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      double sum = 0.0;
      for (int k = 0; k < 4; ++k) sum += m[4 * k + row] * other.m[4 * c + k];
      r[4 * c + row] = sum;
    }
  std::memcpy(m, r, sizeof m);
}

void rmatrix::add(const rmatrix& other) {
  for (int i = 0; i < 16; ++i) m[i] += other.m[i];
}

void rmatrix::scale_elements(double s) {
  for (double& e : m) e *= s;
}

// The inputs are copies, so the outputs may be the same variables; transform_point depends on
// this.
void rmatrix::transform_point_to(double& ox, double& oy, double& oz, double x, double y, double z) const {
  ox = m[0] * x + m[4] * y + m[8] * z + m[12];
  oy = m[1] * x + m[5] * y + m[9] * z + m[13];
  oz = m[2] * x + m[6] * y + m[10] * z + m[14];
}

void rmatrix::transform_point(double& x, double& y, double& z) const { transform_point_to(x, y, z, x, y, z); }

void rmatrix::transform_vecco(vecco<double, 3>& p) const { transform_point(p.v[0], p.v[1], p.v[2]); }

void rmatrix::rotate_vector(double& x, double& y, double& z) const {
  // x, y and z are references, so all three results are worked out before one is overwritten.
  double rx = m[0] * x + m[4] * y + m[8] * z;
  double ry = m[1] * x + m[5] * y + m[9] * z;
  double rz = m[2] * x + m[6] * y + m[10] * z;
  x = rx, y = ry, z = rz;
}

void rmatrix::rotate_vecco(vecco<double, 3>& v) const { rotate_vector(v.v[0], v.v[1], v.v[2]); }

void rmatrix::rotate_vector_normalised(double& x, double& y, double& z) const {
  rotate_vector(x, y, z);
  double len = length(x, y, z);
  // A vector that rotates to zero length stays zero rather than becoming NaN.
  if (len != 0.0) x /= len, y /= len, z /= len;
}

// Each off-diagonal element stands for two equal terms, hence the factor 2. With diagonal 1, 1, 1,
// -1 and zeros elsewhere the value is x² + y² + z² - 1: negative inside the unit sphere, 0 on it.
double rmatrix::quadric_value(double x, double y, double z) const {
  const double v[4] = {x, y, z, 1.0};
  double sum = 0.0;
  for (int i = 0; i < 4; ++i) {
    sum += m[5 * i] * v[i] * v[i];
    for (int j = 0; j < i; ++j) sum += 2.0 * m[4 * j + i] * v[i] * v[j];
  }
  return sum;
}

double rmatrix::determinant() const { return determinant4(m); }

// The :: reaches the free function, which the member of the same name hides here.
double rmatrix::determinant3() const { return ::determinant3(m); }

// Compares bit patterns, with no tolerance: results that differ by rounding are unequal, and so
// are 0.0 and -0.0.
bool rmatrix::operator==(const rmatrix& other) const { return std::memcmp(m, other.m, sizeof m) == 0; }

// Each bracket is one stored group, which is a column, so a translation shows in the last bracket.
void rmatrix::print() const {
  std::cout << "\n";
  for (int g = 0; g < 4; ++g) {
    std::cout << "[ ";
    for (int e = 0; e < 4; ++e) std::cout << m[4 * g + e] << " ";
    std::cout << "]\n";
  }
  std::cout.flush();
}

double determinant3(const double* a) {
  return a[0] * (a[4] * a[8] - a[7] * a[5]) - a[1] * (a[3] * a[8] - a[5] * a[6]) + a[2] * (a[3] * a[7] - a[6] * a[4]);
}

// Copies the nine elements outside the given group and position, in stored order, ready for
// determinant3.
void minor3(const double* a, int group, int element, double* out) {
  int n = 0;
  for (int g = 0; g < 4; ++g) {
    if (g == group) continue;
    for (int e = 0; e < 4; ++e)
      if (e != element) out[n++] = a[4 * g + e];
  }
}

// Expands along the first group, with signs +, -, +, -.
double determinant4(const double* a) {
  double sum = 0.0, minor[9];
  for (int k = 0; k < 4; ++k) {
    minor3(a, 0, k, minor);
    sum += ((k & 1) ? -1.0 : 1.0) * a[k] * determinant3(minor);
  }
  return sum;
}

int invert4(const double* in, double* out) {
  double d = determinant4(in);
  // The limit is absolute, so scale counts too: a uniform scale of 1e-4 has determinant 1e-12 and
  // is refused.
  if (std::fabs(d) < 5e-12) return -1;
  double result[16], minor[9];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      minor3(in, i, j, minor);
      // The cofactor of group i, element j lands at group j, element i. That transposition is what
      // makes the result the inverse.
      result[4 * j + i] = (((i + j) & 1) ? -1.0 : 1.0) * determinant3(minor) / d;
    }
  // Written only now: in and out may be the same array.
  std::memcpy(out, result, sizeof result);
  return 0;
}
