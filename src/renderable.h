#pragma once
// Everything a sprite draws: built from a Lua table whose "type" names the
// kind. A kind reads its settings in lua_init, advances in update, draws the
// render pass the render state holds, and reports its axis-aligned box.
//
// The box is in the frame the renderable draws in; the sprite turns it into
// a cull radius around its particle. Wrapper kinds hold their child from the
// key "base"; a wrapper whose child could not be built forwards nothing.
#include <lua.hpp>
#include <string>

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

// Builds the kind the table on top of the stack names under "type" and lets
// it read the table; the stack is left as it was. An empty handle, logged,
// for a value that is not a table or an unknown type. A Lua error inside the
// kind's lua_init (a failed number check) reaches the calling script, and the
// half-built renderable is released on the way.
ref<renderable> generate_renderable(lua_State* L);
// generate_renderable of the table at the key of the table on top of the
// stack; an empty handle, logged unless quiet, when the value is not a table.
ref<renderable> generate_renderable_from_table(lua_State* L, const std::string& key, bool quiet);
// The longer of the box corners' distances from the origin.
double get_renderable_radius(renderable& r);

// The box that holds nothing: every lower component above every upper one.
// A sprite with it gets a cull radius of about 5.9e38 and is never culled.
constexpr double renderable_empty_extent = 3.4028234663852886e38;
void set_empty_box(vecco<double, 3>& lo, vecco<double, 3>& hi);
// Grows lo..hi by the box a child reports from a fresh (0, 0, 0) pair, so a
// child that reports nothing adds the origin.
void merge_child_box(renderable& child, vecco<double, 3>& lo, vecco<double, 3>& hi);

// The drawing state in which what is drawn marks its pixels as sky: stencil
// 0 wherever its alpha passes 0.2, without writing colour or depth, so that
// the sky drawn after the main pass shows through them. The end returns to
// the main pass's state (stencil 1, colour and depth writes on).
void begin_sky_stencil();
void end_sky_stencil();
