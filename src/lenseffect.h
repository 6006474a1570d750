#pragma once
// A full-screen overlay drawn over the rendered scene: eyelids, rain on the
// lens, a wavy screen, a colour tint. Scripts describe one as a Lua table
// whose "type" names the kind. The explore mode keeps any number by name and
// draws them by their order, lowest first; the story mode keeps one.
//
// The base class is the kind "none": it draws nothing.
#include <lua.hpp>

#include "util/ref.h"
#include "util/tracer.h"

class lenseffect {
 public:
  TRACED_CLASS(lenseffect);

  virtual ~lenseffect() = default;
  // Reads the kind's keys from the table on top of the stack; never fails.
  virtual void init(lua_State*) {}
  virtual void update(double) {}
  // Draws over the frame buffer in viewport pixels and restores what it changes.
  virtual void draw() {}
  // The sort key for drawing: rain 0, wavy 0.1, blink 0.2, tint 0.3.
  virtual double order() { return 0.0; }

 protected:
  // One quad over the whole viewport at z -0.5, in the pixel projection.
  static void draw_viewport_quad();
  // The pixel projection with lighting, depth writes and depth testing off
  // and blending on; the end gives white, the usual blend factors, no
  // blending, depth testing and writes, lighting and the projection back.
  static void begin_overlay();
  static void end_overlay();
};

// Builds the kind named by "type" of the table on top of the stack (the
// table stays there): "none", "wavy", "blink", "alphatint" or "rainy".
// Empty after a fatal line for anything else.
ref<lenseffect> generate_lenseffect(lua_State* L);
