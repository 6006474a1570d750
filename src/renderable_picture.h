#pragma once
// One image as a single textured quad sized from its pixel size (times
// "scale"): flat, upright, or turned to face the camera in every draw. It can
// blend additively, pulse its alpha, show both sides, reverse its winding,
// or be drawn only into the shadow map.
#include "renderable.h"
#include "util/texture.h"

class renderable_picture : public renderable {
 public:
  TRACED_CLASS(renderable_picture);

  void lua_init(lua_State* L) override;
  void update(particle* body, double dt) override;
  void render(particle* body, rstate* rs) override;
  // Without a texture nothing is written; the box ignores offset, loft and fronting.
  void get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) override;

  ref<::texture> texture;
  double scale[2] = {0, 0};
  double half_width = 0;
  double half_height = 0;
  double offset[3] = {0, 0, 0};
  float color[4] = {0, 0, 0, 0};
  double loft = 0;
  bool nocull_flag = false;
  bool blend_add_flag = false;
  bool upright_flag = false;
  double fronting = 0;
  bool billboard_flag = false;
  double corners[4][3] = {};
  bool pulse_alpha_flag = false;
  double pulse_alpha_rate = 0;  // radians per second
  double pulse_phase = 0;
  bool shadow_casting_flag = false;

 private:
  void draw_quad(rstate* rs);
};
