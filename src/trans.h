#pragma once
// A screen transition covering a change of scene. The world steps it each
// update until it reports done (holding the current area still while it
// pauses the world), keeps drawing it for a few more updates, then drops it.
// It draws in the world's transition pass, in viewport pixels; it may write
// 0 into the lowest stencil bit to let the sky pass after it show there.
//
// The base class is the kind "none": done at once, and drawing nothing.
#include <lua.hpp>

#include "util/ref.h"

class rstate;

class trans {
 public:
  virtual ~trans() = default;
  // Reads the kind's keys from the table on top of the stack; never fails.
  virtual void init(lua_State*) {}
  virtual void update(double) {}
  // The world passes false as the flag; no kind reads it.
  virtual void draw(rstate*, bool) {}
  virtual bool is_done() { return true; }
  virtual bool pauses_world() { return true; }

 protected:
  // Projection of x from 0 to the viewport width and y from 0 at the top
  // to the viewport height; model-view matrix selected; lighting off.
  static void begin_pixel_projection();
  // Depth test and depth writes on, lighting on, the projection back.
  static void end_pixel_projection();
};

// Builds the kind named by "type" of the table on top of the stack (the
// table stays there): "none", "slide", "rip", "warp" or "blackout". Empty
// after a fatal line for anything else.
ref<trans> generate_trans(lua_State* L);
