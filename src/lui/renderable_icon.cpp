/*
 * Animates and draws one textured quad for its owner element. lua_init reads the settings and sets
 * the starting state, and control changes the fade. update advances each running effect and leaves
 * its result in a member (alpha, blink_hidden, the offsets, the jiggle sizes); render only applies
 * these to the owner's rectangle. Hop and stretch are coupled: the end of a hop sets
 * jiggle_amplitude, so update computes the stretch after the hop.
 */
#include "lui/renderable_icon.h"

#include <GL/glew.h>

#include <cmath>

#include "lui/element.h"
#include "lui/quad_batch.h"
#include "util/loader.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/stringutil.h"

namespace lui {

namespace {

constexpr double two_pi = 2 * M_PI;

float read_float(lua_State* L, const char* key, float fallback) {
  return static_cast<float>(luahelp::table_get_number(L, key, fallback));
}

}  // namespace

void renderable_icon::lua_init(lua_State* L) {
  const std::string texture_name = luahelp::table_get_string(L, "icon_texture", "");
  if (loader_instance) texture = loader_instance->load_texture(texture_name, true, true);
  const vecco<double, 3> o = luahelp::table_get_vec3(L, "offset", {{0, 0, 0}});
  offset = {o[0], o[1], o[2]};
  fixed_size_flag = luahelp::table_get_bool(L, "fixed_size_flag", false);
  blink_time = blink_timer = luahelp::table_get_number(L, "blink_time", 0);
  blink_hidden = false;
  blink_sound = read_sound(L, "blink_sound");
  is_siner = luahelp::table_get_bool(L, "is_siner", false);
  siner_freq = read_float(L, "siner_freq", 1);
  siner_h = read_float(L, "siner_h", 10);
  siner_counter = read_float(L, "siner_counter", 0);
  siner_offset = 0;
  is_bumping = luahelp::table_get_bool(L, "is_bumping", false);
  bump_off_time = read_float(L, "bump_off_time", 1);
  bump_on_time = read_float(L, "bump_on_time", 0.5f);
  bump_h = read_float(L, "bump_h", 10);
  bump_counter = read_float(L, "bump_counter", 0);
  bump_offset = 0;
  is_jiggle_on_bump = luahelp::table_get_bool(L, "is_jiggle_on_bump", false);
  jiggle_freq = read_float(L, "jiggle_freq", 1);
  jiggle_w = read_float(L, "jiggle_w", 10);
  jiggle_h = read_float(L, "jiggle_h", 5);
  jiggle_dissipate_factor = read_float(L, "jiggle_dissipate_factor", 0.995f);
  jiggle_counter = read_float(L, "jiggle_counter", 0);
  jiggle_width = jiggle_height = 1;
  jiggle_amplitude = 0;
  track_mouse_flag = luahelp::table_get_bool(L, "track_mouse_flag", false);
  alpha = 1;
  alpha_rate = 0;
  const std::string mode = luahelp::table_get_string(L, "icon_mode", "");
  if (mode.empty()) {
    icon_mode = mode_none;
  } else if (mode == "half") {
    icon_mode = mode_half;
  } else if (mode == "tall") {
    icon_mode = mode_tall;
  } else {
    log_line('!', "renderable icon warning: unknown icon mode ``", mode, "''; will default to none");
    icon_mode = mode_none;
  }
}

void renderable_icon::control(const std::map<std::string, std::string>& params) {
  alpha = strmap_get_double(params, "alpha", 0);
  alpha_rate = strmap_get_double(params, "alpha_rate", alpha_rate);
}

void renderable_icon::update(double dt) {
  double a = alpha + alpha_rate * dt;
  if (a > 1) a = 1;
  if (a < 0) a = 0;
  alpha = a;

  if (blink_time > 0) {
    blink_timer -= dt;
    if (blink_timer < 0) {
      // The timer restarts from the whole blink_time, so any overrun is dropped and one update
      // toggles at most once, however large dt is.
      blink_timer = blink_time;
      blink_hidden = !blink_hidden;
      if (!blink_hidden && blink_sound) blink_sound->play();
    }
  }

  if (is_siner) {
    siner_counter = static_cast<float>(std::fmod(siner_counter + siner_freq * dt, two_pi));
    siner_offset = static_cast<float>(std::sin(siner_counter) * siner_h);
  }

  // A cycle of no length has no hop to make.
  const float cycle = bump_on_time + bump_off_time;
  if (is_bumping && cycle != 0) {
    // Kept so that the kick below comes only on the update that crosses bump_on_time, not on every
    // update of the pause.
    const float old_counter = bump_counter;
    bump_counter = static_cast<float>(std::fmod(bump_counter + dt, cycle));
    if (bump_counter < bump_on_time) {
      // The root equals the absolute sine of half that angle, one arch per hop: with bump_on_time
      // 0.5 and bump_h 10 the offset is 0 at counter 0, about 7.07 at 0.125 and 10 at 0.25.
      bump_offset = static_cast<float>(bump_h * std::sqrt(0.5 - 0.5 * std::cos(two_pi * bump_counter / bump_on_time)));
    } else {
      bump_offset = 0;
      // The end of each hop kicks the jiggle.
      if (is_jiggle_on_bump && old_counter < bump_on_time) jiggle_amplitude = 1;
    }
  }

  if (is_jiggle_on_bump) {
    jiggle_counter = static_cast<float>(std::fmod(jiggle_counter + jiggle_freq * dt, two_pi));
    // Raising the factor to a power of dt makes the decay independent of the step size: 0.995
    // leaves about 0.61 after dt 0.1, in one step or in ten.
    jiggle_amplitude = static_cast<float>(jiggle_amplitude * std::pow(jiggle_dissipate_factor, dt * 1000));
    const double s = std::sin(jiggle_counter);
    // Width swings both ways while height only grows: with jiggle_w 10, jiggle_h 5 and amplitude
    // 1, s = 1 adds 10 to the width and nothing to the height, and s = -1 takes 10 off the width
    // and adds 10 to the height.
    jiggle_width = static_cast<float>(jiggle_w * s * jiggle_amplitude);
    jiggle_height = static_cast<float>((1 - s) * jiggle_h * jiggle_amplitude);
  }
}

void renderable_icon::render() {
  if (!owner || blink_hidden || !texture) return;
  quad_batch::scope batching;
  quad_batch& batch = ui_batch();
  batch.color(1, 1, 1, static_cast<float>(alpha));
  rpos p = owner->position + offset;
  if (track_mouse_flag) {
    const rpos mouse = owner->get_mouse_position();
    // Replaces the x and y that included the offset, centring an owner-sized quad on the mouse;
    // the fixed-size shift below keeps that centre.
    p.x = mouse.x - owner->size.x / 2;
    p.y = mouse.y - owner->size.y / 2;
  }
  if (is_siner) p.y += siner_offset;
  if (is_bumping) p.y += bump_offset;
  double w = owner->size.x, h = owner->size.y;
  if (fixed_size_flag) {
    w = texture->width;
    h = texture->height;
    p.x -= (texture->width - owner->size.x) / 2;
    p.y -= (texture->height - owner->size.y) / 2;
  }
  if (is_jiggle_on_bump) {
    w += jiggle_width;
    h += jiggle_height;
    p.x -= jiggle_width * 0.5;
    p.y -= jiggle_height * 0.5;
  }
  if (icon_mode == mode_tall) {
    // w is already halved when the shift uses it: a quad 64 wide becomes 32 wide and moves right
    // by 16, which keeps its centre.
    w *= 0.5;
    p.x += w * 0.5;
  }
  const double u = icon_mode == mode_none ? 1 : 0.5;
  batch.begin_quad(true, texture->gl_name);
  batch.corner(0, 1, p.x, p.y + h, 0);
  batch.corner(u, 1, p.x + w, p.y + h, 0);
  batch.corner(u, 0, p.x + w, p.y, 0);
  batch.corner(0, 0, p.x, p.y, 0);
}

rpos renderable_icon::get_size() {
  if (!texture) return rpos{};
  return {static_cast<double>(texture->width), static_cast<double>(texture->height), 1};
}

}  // namespace lui
