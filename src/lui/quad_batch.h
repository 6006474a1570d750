#pragma once
// The quads of the UI's looks, gathered in draw order so that consecutive
// quads that need the same GL state go out in one glBegin/glEnd after one
// state change. A quad needs blending on or off and a texture or none; an
// untextured quad joins a textured run when the texture has a white texel
// to draw it with (colour times white is the colour), so a button's box
// and its label share a run.
//
// Quads wait while a scope is open (the context opens one around its
// frame) and go out when the state they need changes, before anything
// else draws (a matrix change, a model) and when the last scope closes.
// Outside every scope each look's quads go out at the end of the look.
// Between scopes the GL state is as every look leaves it: blending and
// texturing off, the colour the look set last, its texture still bound.
#include <cstdint>
#include <vector>

#include "lui/color.h"

namespace lui {

// A texel whose 3 x 3 neighbourhood is opaque white, as texture
// coordinates of its centre; negative when the texture has none.
struct white_texel {
  float s = -1, t = -1;
  bool found() const { return s >= 0; }
};

class quad_batch {
 public:
  class scope {
   public:
    scope();
    ~scope();
    scope(const scope&) = delete;
    scope& operator=(const scope&) = delete;
  };

  // The corners of the next quad are drawn with this state; texture 0
  // draws untextured, and `white` is the texture's white texel.
  void begin_quad(bool blend, uint32_t texture, white_texel white = {});
  // The colour of the corners that follow, and what GL's current colour
  // is when the batch has drawn.
  void color(float r, float g, float b, float a) {
    current_ = {r, g, b, a};
    dirty_ = true;
  }
  void color(const fcolor& c) {
    current_ = c;
    dirty_ = true;
  }
  void corner(double s, double t, double x, double y, double z);

  // Draws the quads that wait, keeping the state they were drawn with, so
  // that the batch may go on with it: for matrix changes between quads.
  void flush();
  // Draws the quads that wait and leaves GL as a look leaves it, for a
  // drawing of another kind (which may change any state) to follow.
  void restore();

  // How many glBegin/glEnd runs the batch has drawn.
  uint64_t runs() const { return runs_; }

 private:
  struct vertex {
    float r, g, b, a;
    float s, t;
    float x, y, z;
    bool textured;
  };
  void emit();

  std::vector<vertex> pending_;
  fcolor current_{1, 1, 1, 1};
  int depth_ = 0;
  // The state of the quads that wait.
  bool blend_ = false;
  uint32_t texture_ = 0;
  white_texel white_;
  // The GL state as the batch left it; `known_` false and the binding 0
  // after others drew.
  bool gl_blend_ = false, gl_textured_ = false, known_ = true;
  uint32_t gl_bound_ = 0;
  bool quad_textured_ = false;  // what the quad being given needs
  bool dirty_ = false;          // drawn or coloured since the last restore
  uint64_t runs_ = 0;

  friend class scope;
};

// The one batch of the UI: the UI draws on one thread in one GL context.
quad_batch& ui_batch();

// The white texel of a texture, read back from GL (level 0, RGBA).
white_texel find_white_texel(uint32_t gl_name);

}  // namespace lui
