#pragma once
// The movement component of a sprite: once a frame it changes the sprite's
// particle. Built from a Lua table whose "type" names the kind.
#include <lua.hpp>

#include "util/ref.h"
#include "util/tracer.h"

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
};
