#pragma once
// The body of a sprite: where it is, how fast it moves, which way it faces,
// where it was one step ago, and the sway force the sway physics feeds.
// Movers write it; renderables, soundables and triggers read it.
#include <lua.hpp>

#include "util/tracer.h"
#include "util/vecco.h"

class particle {
 public:
  TRACED_CLASS(particle);

  particle();

  // R(face_angle) * point + p: a point of the body's own frame into area coordinates.
  void local_to_world(vecco<double, 3>& point) const;
  // The same for the pose before the last step.
  void prev_local_to_world(vecco<double, 3>& point) const;
  // R(-face_angle) * (point - p): the inverse of local_to_world.
  void rotate_to_local(vecco<double, 3>& point) const;

  vecco<double, 3> p;  // area tile coordinates; z grows downward
  vecco<double, 3> v;  // per second
  double radius;
  double face_angle;  // radians about the z axis
  vecco<double, 3> prev_p;
  double prev_face_angle;
  vecco<double, 3> sway_f;
};

namespace game {

// Scripts see a particle as one flat table: p_x, p_y, p_z, v_x ... v_z,
// radius, face_angle, prev_p_x ... prev_p_z and sway_f_x ... sway_f_z. The
// facing before the last step is not exchanged.
void push_particle(lua_State* L, const particle& body);
// Reads those keys from the table on top, which the caller has checked is a
// table; a missing or non-numeric key reads as 0, radius included.
void read_particle(lua_State* L, particle& body);

}  // namespace game
