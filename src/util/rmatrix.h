#pragma once
// 4x4 transform in double precision, column-major as GL takes it: the element
// in row r and column c is m[4c + r]. Points are columns, p' = M (p, 1).
// Rotations are right-handed, the same matrices glRotate makes.
#include "util/tracer.h"
#include "util/vecco.h"

class rmatrix {
 public:
  TRACED_CLASS(rmatrix);

  rmatrix();

  void build_identity();
  void build_zero();
  void build_translation(double x, double y, double z);
  void build_uniform_scale(double s);
  void build_scale(double x, double y, double z);
  // The axis is not normalised: a longer axis also scales.
  void build_rotation(double x, double y, double z, double angle);
  // Rz(a2) Ry(a1) Rx(a0): a vector turns about x first, then y, then z.
  void build_euler(double a0, double a1, double a2);
  // Turns the unit vector from onto the unit vector to. Opposite vectors have
  // no cross product to turn about; the second form turns about the fallback.
  void build_rotation_between(double fx, double fy, double fz, double tx, double ty, double tz);
  void build_rotation_between(double fx, double fy, double fz, double tx, double ty, double tz, double ax, double ay,
                              double az);
  // Columns 0, 1, 2 are a, b, c.
  void build_basis(double ax, double ay, double az, double bx, double by, double bz, double cx, double cy, double cz);
  // For orthonormal frames: turns a1 into a2 and b1 into b2.
  void build_frame_map(double a1x, double a1y, double a1z, double b1x, double b1y, double b1z, double a2x, double a2y,
                       double a2z, double b2x, double b2y, double b2z);
  void build_transpose(const rmatrix& other);
  // 0, or -1 (logged) for a singular matrix, leaving this unchanged.
  int build_inverse(const rmatrix& other);
  // Axis 0 to 3: a and b go to the next two rows of that column.
  void build_shear(int Axis, double a, double b);

  // this = this * other: other acts on a vector first.
  void multiply(const rmatrix& other);
  void add(const rmatrix& other);
  void scale_elements(double s);

  // No division by the fourth row.
  void transform_point(double& x, double& y, double& z) const;
  void transform_vecco(vecco<double, 3>& p) const;
  void transform_point_to(double& ox, double& oy, double& oz, double x, double y, double z) const;
  // Upper-left 3x3 only.
  void rotate_vector(double& x, double& y, double& z) const;
  void rotate_vecco(vecco<double, 3>& v) const;
  void rotate_vector_normalised(double& x, double& y, double& z) const;

  // v^T M v for v = (x, y, z, 1), M read as symmetric from its lower half.
  double quadric_value(double x, double y, double z) const;
  double determinant() const;
  // Of the first nine stored elements, in groups of three.
  double determinant3() const;

  bool operator==(const rmatrix& other) const;
  void print() const;

  double m[16];
};

// Helpers on plain arrays; a "group" is four consecutive stored elements.
double determinant3(const double* a);
void minor3(const double* a, int group, int element, double* out);
double determinant4(const double* a);
// 0 and the inverse in out; -1 and out untouched when |det| < 5e-12.
int invert4(const double* in, double* out);
