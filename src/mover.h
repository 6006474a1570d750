#pragma once
// The movement component of a sprite: once a frame it changes the sprite's
// particle. Built from a Lua table whose "type" names the kind.
#include <lua.hpp>

#include "util/ref.h"
#include "util/tracer.h"
#include "util/vecco.h"

class area;
class particle;

class mover {
 public:
  TRACED_CLASS(mover);

  mover() = default;
  virtual ~mover() = default;
  // Reads the kind's keys from the table on top of the stack.
  virtual void init(lua_State*) {}
  // Moves the body by one step of dt seconds.
  virtual void update(particle*, double) {}

  // The area the mover works in, for sprite lookups, ground altitudes and
  // path searches; not owned.
  area* owner = nullptr;

  // The steps several kinds share.
  // Turns the heading towards `heading`, closing the fraction `weight` of the
  // gap the short way round; a gap below the weight (or equal to it, with
  // snap_at_equal) is closed at once.
  static void turn(double& face_angle, double heading, double weight, bool snap_at_equal);
  // Each component of v becomes (1 - w) v + w desired, w being the weight
  // rounded to single precision.
  static void blend_velocity(vecco<double, 3>& v, const vecco<double, 3>& desired, double weight);
  // The same with a weight of its own for z.
  static void blend_velocity(vecco<double, 3>& v, const vecco<double, 3>& desired, double weight, double weight_z);
  // base^(40 dt): a factor given per 1/40 s. A negative base has no real
  // power for most dt and counts as 0.
  static double attenuation(double base, double dt);
};

// Builds the mover the table on top of the stack describes, for the area
// (which may be null); the table stays. Empty after a fatal line when the
// value is not a table or names no kind.
ref<mover> generate_mover(area* owner, lua_State* L);
