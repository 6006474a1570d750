#pragma once
// One textured quad in the owner's rectangle, with small animations: a
// fade, a blink with an optional sound on each reappearance, a vertical
// sine bob, a periodic hop, a springy stretch after each hop, following the
// mouse, and two modes that use only the left half of the texture ("half"
// stretched over the quad, "tall" on a quad of half the width). Without a
// texture it draws nothing and measures (0, 0, 0).
#include "lui/renderable.h"
#include "lui/sound.h"
#include "util/ref.h"
#include "util/texture.h"

namespace lui {

class renderable_icon : public renderable {
 public:
  enum { mode_none = 0, mode_half = 1, mode_tall = 2 };

  void lua_init(lua_State* L) override;
  // "alpha" (0 when absent) and "alpha_rate" (unchanged when absent).
  void control(const std::map<std::string, std::string>& params) override;
  void update(double dt) override;
  void render() override;
  // The texture's size, depth 1.
  rpos get_size() override;

  ref<::texture> texture;
  rpos offset;
  bool fixed_size_flag = false;
  int icon_mode = mode_none;
  double alpha = 1;
  double alpha_rate = 0;
  double blink_time = 0;
  double blink_timer = 0;
  bool blink_hidden = false;
  ref<sound> blink_sound;
  bool is_siner = false;
  float siner_freq = 1, siner_h = 10, siner_counter = 0, siner_offset = 0;
  bool is_bumping = false;
  float bump_off_time = 1, bump_on_time = 0.5f, bump_h = 10, bump_counter = 0, bump_offset = 0;
  bool is_jiggle_on_bump = false;
  float jiggle_freq = 1, jiggle_w = 10, jiggle_h = 5, jiggle_dissipate_factor = 0.995f, jiggle_counter = 0;
  float jiggle_width = 1, jiggle_height = 1, jiggle_amplitude = 0;
  bool track_mouse_flag = false;
};

}  // namespace lui
