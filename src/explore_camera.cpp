/*
 * Eases a camera toward scripted targets or a followed sprite. The setters mostly store targets,
 * and update moves the current values, then derives the shake and the clamped centre that
 * eye_position adds together.
 */
#include "explore_camera.h"

#include <algorithm>
#include <cmath>

#include "particle.h"
#include "util/periodic.h"

namespace {

constexpr double pi = 3.141592653589793;
constexpr double two_pi = 2 * pi;
constexpr double half_pi = 1.5707963267948966;
// Turning toward a smaller angle accelerates half as fast.
constexpr double turn_up = 5 * pi;
constexpr double turn_down = -2.5 * pi;
constexpr double top_speed = 0.35 * pi;
constexpr double near_angle = pi / 16;
// The box the eye stays in, symmetric about (24.5, 23.5).
constexpr double box_x[2] = {4.972704866564905, 44.027295133435096};
constexpr double box_y[2] = {3.730461265239989, 43.26953873476001};

}  // namespace

vecco<double, 3> camera_struct::goal() const {
  if (tracked && tracked->particle) return tracked->particle->p;
  return target_center;
}

void camera_struct::update(double dt) {
  // Each factor is raised to 90 dt: the gap shrinks by the same share per
  // 1/90 s whatever the frame rate.
  const double k = 90 * dt;
  const vecco<double, 3> to = goal();

  for (int i = 0; i < 2; ++i) {
    // Wrapping keeps the phase small, so the sine stays precise over a long shake.
    shake_phase[i] = std::fmod(shake_phase[i] + dt * shake_frequency[i], two_pi);
    shake_offset[i] = std::sin(shake_phase[i]) * shake_amplitude[i];
  }

  // The share of the gap that remains: two steps of 1/180 s multiply to the same 0.975 as one of
  // 1/90 s, and after a second about a tenth is left.
  const double a = std::pow(0.975, k);
  altitude = altitude * a + target_altitude * (1 - a);

  const double g = std::pow(0.95, k);
  for (int i = 0; i < 3; ++i) center[i] = g * center[i] + (1 - g) * to[i];

  // The difference is not wrapped, unlike the tilt's, so a target a full turn away makes a full
  // turn.
  const double d = target_angle - angle;
  const bool near = std::fabs(d) < near_angle;
  double acceleration = 0;
  if (near)
    angular_velocity *= std::pow(0.75, k);
  else
    acceleration = d >= 0 ? turn_up : turn_down;
  // Half the velocity change applies before the move and half after it. From rest with dt = 0.02
  // and turn_up, h is 0.05 pi, the angle moves 0.001 pi and the velocity ends at 0.1 pi.
  const double h = acceleration * dt * 0.5;
  const double v = std::clamp(angular_velocity + h, -top_speed, top_speed);
  angle += dt * v;
  angular_velocity = v + h;
  if (near) {
    const double b = std::pow(0.995, k);
    angle = angle * b + target_angle * (1 - b);
  }

  tilt = wrapped_lerp(tilt, target_tilt, 1 - std::pow(0.95, k), two_pi);

  // The clamp goes to a copy, so the centre itself can keep easing toward a goal outside the box.
  clamped_center[0] = std::clamp(center[0], box_x[0], box_x[1]);
  clamped_center[1] = std::clamp(center[1], box_y[0], box_y[1]);
  clamped_center[2] = center[2];
}

vecco<double, 3> camera_struct::eye_position() const {
  vecco<double, 3> eye;
  for (int i = 0; i < 3; ++i) eye[i] = clamped_center[i] + shake_offset[i];
  return eye;
}

void camera_struct::set_targets(const vecco<double, 3>& c, double alt, double ang) {
  target_center = c;
  target_altitude = alt;
  target_angle = ang;
}

void camera_struct::set_tilt(double t) { target_tilt = t; }

// The tilt is not part of the jump and goes on easing.
void camera_struct::snap() {
  altitude = target_altitude;
  center = goal();
  angle = target_angle;
  angular_velocity = 0;
}

void camera_struct::set_shake(const vecco<double, 3>& amplitude, const vecco<double, 3>& frequency) {
  shake_amplitude = amplitude;
  shake_frequency = frequency;
}

// The target moves too, or the next update would ease back to the old one; a tracked sprite still
// takes precedence.
void camera_struct::set_position(const vecco<double, 3>& point) {
  center = point;
  target_center = point;
}

// The centre, the shake and the tracked sprite stay as they are.
void camera_struct::reset() {
  altitude = target_altitude = 0;
  angle = target_angle = half_pi;
  tilt = target_tilt = 0;
  angular_velocity = 0;
}
