#pragma once
// The child from "base" with one small procedural animation around it,
// chosen by "mode": a transform that advances in update and is applied in
// render, or (blinker, switcher, flasher) a choice of what to draw. The
// child itself is updated and drawn normally underneath; the box is the
// child's, without the animation.
#include <string>

#include "renderable.h"
#include "util/rmatrix.h"
#include "util/rngen.h"

class renderable_animate : public renderable {
 public:
  TRACED_CLASS(renderable_animate);

  enum : int {
    mode_none = 0,
    mode_rocker,
    mode_slider,
    mode_grower,
    mode_blinker,
    mode_switcher,
    mode_hover,
    mode_spinner,
    mode_exploder,
    mode_turner,
    mode_bouncer,
    mode_stretcher,
    mode_jumper,
    mode_flasher,
  };

  void lua_init(lua_State* L) override;
  void update(particle* body, double dt) override;
  void render(particle* body, rstate* rs) override;
  void get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) override;

  ref<renderable> base;
  int mode = mode_none;
  rngen random;  // the blinker's spells and the bouncer's tilts

  // Phases and angles in radians; rates as read, see lua_init.
  double rocker_phase = 0, rocker_rate = 0, rocker_sharpness = 0;
  vecco<double, 3> rocker_range{{0, 0, 0}};
  bool rocker_altistep = false;

  double slider_phase = 0, slider_rate = 0, slider_range = 0, slider_offset = 0;
  int slider_axis = 0;

  double grower_phase = 0, grower_rate = 0, grower_dampen_time = 0, grower_timer = 0;
  vecco<double, 3> grower_scale{{0, 0, 0}}, grower_offset{{0, 0, 0}}, grower_dampen_factor{{0, 0, 0}};

  double blinker_on_time = 0, blinker_off_time = 0, blinker_randomization = 0, blinker_timer = 0;
  bool blinker_off = false;
  ref<renderable> blink_alternate;

  double switcher_time = 0, switcher_time_off = 0, switcher_counter = 0;
  int switcher_state = 0;
  ref<renderable> switch_alternate;

  double hover_rate = 0, hover_phase = 0, hover_range = 0, hover_dampen_factor = 0, hover_dampen_time = 0,
         hover_timer = 0;

  double spinner_rate = 0, spinner_angle = 0;
  vecco<double, 3> spinner_axis{{0, 0, 0}};

  double exploder_rate = 0, exploder_accel = 0, exploder_scale = 1;

  double turner_range = 0, turner_rate = 0, turner_phase = 0;
  vecco<double, 3> turner_axis{{0, 0, 0}};

  double bouncer_height = 0, bouncer_floor = 0, bouncer_factor = 0, bouncer_gravity = 0, bouncer_speed = 0,
         bouncer_epsilon = 0, bouncer_twist_amt = 0;
  bool bouncer_twist_hold = false, bouncer_done = false;
  rmatrix twist;

  vecco<double, 3> stretcher_scale{{1, 1, 1}}, stretcher_rate{{0, 0, 0}};

  double jumper_height = 0, jumper_rate = 0, jumper_counter = 0, jumper_clip = 1, jumper_offset = 0;

  double flasher_counter = 0;
  bool flasher_visible = true;

 private:
  void read_mode_keys(lua_State* L);
  void random_twist();
  void draw(renderable* shown, particle* body, rstate* rs);
};
