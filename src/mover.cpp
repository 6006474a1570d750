/*
 * Holds the arithmetic that movers share for turning, smoothing velocity and scaling a factor to
 * the frame time.
 */
#include "mover.h"

#include <algorithm>
#include <cmath>

#include "util/periodic.h"

void mover::turn(double& face_angle, double heading, double weight, bool snap_at_equal) {
  const double gap = wrapped_distance(face_angle, heading, 2 * M_PI);
  // weight is both a limit in radians and a fraction: at 0.1 a gap of 0.05 closes at once, while a
  // gap of 1 shrinks to 0.9.
  if (gap < weight || (snap_at_equal && gap == weight))
    face_angle = heading;
  else
    face_angle = wrapped_lerp(face_angle, heading, weight, 2 * M_PI);
}

void mover::blend_velocity(vecco<double, 3>& v, const vecco<double, 3>& desired, double weight) {
  blend_velocity(v, desired, weight, weight);
}

void mover::blend_velocity(vecco<double, 3>& v, const vecco<double, 3>& desired, double weight, double weight_z) {
  const double w[3] = {static_cast<float>(weight), static_cast<float>(weight), static_cast<float>(weight_z)};
  for (int i = 0; i < 3; ++i) v[i] = (1 - w[i]) * v[i] + w[i] * desired[i];
}

// With base 0.1, dt = 0.05 gives 0.1^2 = 0.01; dt = 0 gives 1.
double mover::attenuation(double base, double dt) { return std::pow(std::max(base, 0.0), 40 * dt); }
