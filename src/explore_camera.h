#pragma once
// The explore mode's camera. Scripts give it targets (a centre, an altitude,
// an angle and a tilt) or a sprite to follow; each update eases the current
// values toward them at the same pace whatever the frame rate, turns the
// angle with a limited angular velocity, adds an optional shake and keeps
// the reported point inside a fixed box.
#include "sprite.h"
#include "util/ref.h"
#include "util/vecco.h"

class camera_struct {
 public:
  virtual ~camera_struct() = default;

  // One easing step of dt seconds.
  void update(double dt);
  // The clamped centre plus the shake: what the render state looks at.
  vecco<double, 3> eye_position() const;
  double get_altitude() const { return altitude; }
  double get_angle() const { return angle; }
  double get_tilt() const { return tilt; }

  void set_targets(const vecco<double, 3>& center, double altitude, double angle);
  void set_tilt(double tilt);
  // Jumps onto the targets; the eye follows at the next update, which
  // recomputes the clamped centre and the shake.
  void snap();
  void track(const ref<sprite>& s) { tracked = s; }
  void untrack() { tracked.release(); }
  // The phases go on from where they are.
  void set_shake(const vecco<double, 3>& amplitude, const vecco<double, 3>& frequency);
  void set_position(const vecco<double, 3>& point);
  void reset();

  ref<sprite> tracked;  // followed while not empty
  double altitude = 0;
  double target_altitude = 0;
  vecco<double, 3> center{{0, 0, 0}};
  vecco<double, 3> target_center{{0, 0, 0}};
  double angle = 1.5707963267948966;
  double target_angle = 1.5707963267948966;
  double tilt = 0;
  double target_tilt = 0;
  double angular_velocity = 0;  // radians per second
  vecco<double, 3> clamped_center{{0, 0, 0}};
  // Only x and y shake.
  vecco<double, 3> shake_amplitude{{0, 0, 0}};
  vecco<double, 3> shake_frequency{{0, 0, 0}};  // radians per second
  vecco<double, 3> shake_phase{{0, 0, 0}};
  vecco<double, 3> shake_offset{{0, 0, 0}};

 private:
  // The tracked sprite's position, else the target centre.
  vecco<double, 3> goal() const;
};
