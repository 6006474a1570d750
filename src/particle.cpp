#include "particle.h"

#include "util/rmatrix.h"

namespace {

void rotate_about_z(vecco<double, 3>& point, double angle) {
  if (angle == 0) return;
  rmatrix r;
  r.build_rotation(0, 0, 1, angle);
  r.transform_vecco(point);
}

}  // namespace

particle::particle()
    : p{{0, 0, 0}},
      v{{0, 0, 0}},
      radius(1.0),
      face_angle(0),
      prev_p{{0, 0, 0}},
      prev_face_angle(0),
      sway_f{{0, 0, 0}} {}

void particle::local_to_world(vecco<double, 3>& point) const {
  rotate_about_z(point, face_angle);
  for (int i = 0; i < 3; ++i) point[i] += p[i];
}

void particle::prev_local_to_world(vecco<double, 3>& point) const {
  rotate_about_z(point, prev_face_angle);
  for (int i = 0; i < 3; ++i) point[i] += prev_p[i];
}

void particle::rotate_to_local(vecco<double, 3>& point) const {
  for (int i = 0; i < 3; ++i) point[i] -= p[i];
  rotate_about_z(point, -face_angle);
}
