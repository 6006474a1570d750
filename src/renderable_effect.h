#pragma once
// The child from "base" drawn under extra fixed-function state: texture
// coordinate generation, an animated texture matrix (scale, a sliding
// offset, a sine wave along one axis, optionally sampled in jumps at random
// intervals), a blend function, depth writes or the depth test switched off,
// and a sky-stencil mode in which the child only marks its pixels as sky.
// In the pick pass the child is drawn plainly. Without a child it does
// nothing.
#include "renderable.h"
#include "util/rngen.h"

class renderable_effect : public renderable {
 public:
  TRACED_CLASS(renderable_effect);

  void lua_init(lua_State* L) override;
  void update(particle* body, double dt) override;
  void render(particle* body, rstate* rs) override;
  void get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) override;

  rngen rng;  // the jump intervals
  ref<renderable> base;
  double texcoord_scale[3] = {0, 0, 0};
  double texcoord_offset[3] = {0, 0, 0};  // advanced by the slide
  double texcoord_slide[3] = {0, 0, 0};   // per second
  int texcoord_wave_axis = 0;             // 0, 1 or 2
  double texcoord_wave_rate = 0;          // cycles per second
  double texcoord_wave_range = 0;
  double texcoord_wave_phase = 0;  // radians
  double wave_offset[3] = {0, 0, 0};
  bool texture_matrix_flag = false;
  bool jump_flag = false;
  double jump_countdown = 0;
  double jump_time = 0;  // each interval lasts between half of it and all of it
  double texcoord_translation[3] = {0, 0, 0};
  int texgen_mode_s = 0;  // a GL texture-generation mode, 0 for none
  int texgen_mode_t = 0;
  int blend_func_src = 0;  // GL blend factors, 0 for unset
  int blend_func_dst = 0;
  bool disable_depth_mask = false;
  bool disable_depth_test = false;
  bool sky_stencil_flag = false;
};

// GL_SPHERE_MAP, GL_REFLECTION_MAP or GL_NORMAL_MAP by their names; 0 for any other.
int texgen_mode_from_name(const std::string& name);
// GL_ONE, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_SRC_COLOR or GL_ONE_MINUS_SRC_COLOR; 0 for any other.
int blend_func_from_name(const std::string& name);
