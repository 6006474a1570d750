#pragma once
// A point on a spring that makes things sway: the body's sway force pushes
// it, a spring that stiffens with the square of the offset pulls it back, a
// drifting breeze and noise that grows with the push stir it, its velocity
// is damped ten times a second, and its speed and offset are kept in limits.
// Users hold it by value and read position after each update.
#include <lua.hpp>
#include <vector>

#include "util/rngen.h"
#include "util/vecco.h"

class particle;

// The steps the sway point shares with the area's sway simulation.
// Three draws 2u - 1 scaled to the length; (1, 0, 0) when the draw has no direction.
vecco<double, 3> sway_initial_breeze(rngen& random, double breeze_factor);
// Pulls the offset back: -position with the length snapspeed (snapback |position|)^2.
vecco<double, 3> sway_spring(const vecco<double, 3>& position, double snapspeed, double snapback);
// Lowers the timer by dt; for every 0.1 s below zero the breeze keeps three
// quarters of itself and takes a fresh random quarter of breeze_factor.
void sway_drift_breeze(rngen& random, vecco<double, 3>& breeze, double& timer, double breeze_factor, double dt);
// Accelerates by the force, moves, keeps speed and offset within their limits
// and damps the velocity once for every 0.1 s of the timer.
void sway_move(vecco<double, 3>& position, vecco<double, 3>& velocity, const vecco<double, 3>& force, double dt,
               double max_speed, double max_distance, double dampening, double& dampening_timer);

class swaysim {
 public:
  swaysim();
  virtual ~swaysim() = default;

  // Reads "mass", "snapback", "snapspeed", "dampening", "noise_factor",
  // "breeze_factor", "max_speed" and "max_distance" from the table on top of
  // the stack (which stays) and sets up with the seed.
  void init(lua_State* L, int seed);
  void setup(int seed, double mass, double snapback, double snapspeed, double dampening, double noise_factor,
             double breeze_factor, double max_speed, double max_distance);
  // One step of dt, at most 0.1 s: longer frames are shortened, not split.
  void update(particle* body, double dt);
  void step(particle* body, double dt);

  vecco<double, 3> acceleration;  // the body's sway force over the mass, as of the last step
  vecco<double, 3> position;      // the offset from rest
  vecco<double, 3> velocity;
  double mass = 1;
  double snapspeed = 100;
  double snapback = 1;
  double dampening = 0.9;
  double noise_factor = 0.1;
  double breeze_factor = 0;
  double max_speed = 100;
  double max_distance = 0.5;
  rngen random;
  vecco<double, 3> breeze;
  double dampening_timer = 0;
  double breeze_timer = 0;
  std::vector<double> noise_ring;
  int ring_index = 0;

 private:
  // The next two ring entries as (x, y, 0) of the given length.
  vecco<double, 3> noise_vector(double length);
};
