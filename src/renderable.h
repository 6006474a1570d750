#pragma once
// Everything a sprite draws: built from a Lua table whose "type" names the
// kind. A kind reads its settings in lua_init, advances in update, draws the
// render pass the render state holds, and reports its axis-aligned box.
#include <lua.hpp>

#include "util/ref.h"
#include "util/tracer.h"
#include "util/vecco.h"

class particle;
class rstate;

class renderable {
 public:
  TRACED_CLASS(renderable);

  virtual ~renderable() = default;
  // Reads the kind's settings from the table on top of the stack, leaving the stack as it was.
  virtual void lua_init(lua_State*) {}
  virtual void update(particle*, double) {}
  // body may be null: the UI library draws renderables without a sprite.
  virtual void render(particle*, rstate*) {}
  virtual void get_bounds(vecco<double, 3>&, vecco<double, 3>&) {}
};
