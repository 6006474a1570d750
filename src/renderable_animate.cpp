/*
 * Wraps one child renderable in a single procedural animation. lua_init builds the child, seeds
 * the random generator and reads the keys of the chosen mode alone; update advances the child
 * first and then steps that mode's phase, timer or speed by dt; render turns the stored state into
 * a matrix around the child's drawing, or into a choice of what to draw. render changes none of
 * these fields. Blinker and bouncer share the seeded generator code, so adding or reordering a
 * draw changes how they play out.
 */
#include "renderable_animate.h"

#include <GL/glew.h>

#include <cmath>

#include "particle.h"
#include "util/log.h"
#include "util/luahelp.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double two_pi = 2 * pi;

// Indexed by the mode enum, so the order must match it: mode_spinner is 7 and names entry 7,
// counted from 0.
const char* const mode_names[] = {"none",    "rocker",   "slider", "grower",  "blinker",   "switcher", "hover",
                                  "spinner", "exploder", "turner", "bouncer", "stretcher", "jumper",   "flasher"};

double number(lua_State* L, const char* key, double default_value) {
  return luahelp::table_get_number(L, key, default_value);
}
vecco<double, 3> vector(lua_State* L, const char* key, const vecco<double, 3>& default_value) {
  return luahelp::table_get_vec3(L, key, default_value);
}
// Keys that count half-turns.
double half_turns(lua_State* L, const char* key, double default_value) { return number(L, key, default_value) * pi; }

void rotate(double radians, const vecco<double, 3>& axis) {
  glRotatef(static_cast<float>(radians * 180 / pi), static_cast<float>(axis[0]), static_cast<float>(axis[1]),
            static_cast<float>(axis[2]));
}

}  // namespace

void renderable_animate::lua_init(lua_State* L) {
  base = generate_renderable_from_table(L, "base", false);
  // Seed before read_mode_keys, which already draws numbers for the blinker's first spell and the
  // bouncer's first tilt.
  random.seed(static_cast<uint32_t>(luahelp::table_get_int(L, "seed", 1)));
  const std::string name = luahelp::table_get_string(L, "mode", "");
  mode = -1;
  for (int i = 0; i <= mode_flasher; ++i)
    if (name == mode_names[i]) {
      mode = i;
      break;
    }
  if (mode < 0) {
    log_line('!', "sprite animate lua init warning: unknown mode ``", name, "'', switching to none");
    mode = mode_none;
  }
  read_mode_keys(L);
}

void renderable_animate::read_mode_keys(lua_State* L) {
  switch (mode) {
    case mode_rocker:
      rocker_phase = half_turns(L, "rocker_phase", 0);
      rocker_rate = half_turns(L, "rocker_rate", 1);
      rocker_range = vector(L, "rocker_range", {{1.0 / 30, -0.5, 0.05}});
      rocker_sharpness = number(L, "rocker_sharpness", 1);
      rocker_altistep = luahelp::table_get_bool(L, "rocker_altistep_flag", false);
      break;
    case mode_slider: {
      slider_phase = half_turns(L, "slider_phase", 0);
      slider_rate = half_turns(L, "slider_rate", 1);
      slider_range = number(L, "slider_range", 1);
      slider_offset = number(L, "slider_offset", 0);
      // An index past the three axes would leave the vector: clamp it.
      const int axis = luahelp::table_get_int(L, "slider_axis", 0);
      slider_axis = axis < 0 ? 0 : axis > 2 ? 2 : axis;
      if (slider_axis != axis)
        log_line('!', "sprite animate lua init warning: slider axis ", axis, " is outside 0 to 2, using ", slider_axis);
      break;
    }
    case mode_grower:
      grower_phase = half_turns(L, "grower_phase", 0);
      grower_rate = number(L, "grower_rate", 0);
      grower_scale = vector(L, "grower_scale", {{0.1, 0.1, 0.1}});
      // The default keeps the smallest factor at 1: a scale of 0.1 gives an offset of 1.1, so the
      // sine swings the size between 1.0 and 1.2. Damping later shrinks the scale but leaves the
      // offset.
      grower_offset = vector(L, "grower_offset", {{grower_scale[0] + 1, grower_scale[1] + 1, grower_scale[2] + 1}});
      grower_dampen_factor = vector(L, "grower_dampen_factor", {{1, 1, 1}});
      grower_dampen_time = number(L, "grower_dampen_time", 0.1);
      grower_timer = grower_dampen_time;
      break;
    case mode_blinker:
      blinker_on_time = number(L, "blinker_on_time", 1.5);
      blinker_off_time = number(L, "blinker_off_time", 0.1);
      blinker_randomization = number(L, "blinker_randomization", 0);
      // Quiet because the alternate is optional: without it the off spell draws nothing.
      blink_alternate = generate_renderable_from_table(L, "blinker_renderable", true);
      blinker_off = false;
      blinker_timer = random.uniform() * blinker_on_time;
      break;
    case mode_switcher:
      switcher_time = number(L, "switcher_time", 0.5);
      switcher_time_off = number(L, "switcher_time_off", switcher_time);
      // A starting counter of 0 makes the first update flip the state, so by default the
      // alternate's turn comes first.
      switcher_counter = number(L, "switcher_counter", 0);
      switcher_state = luahelp::table_get_int(L, "switcher_state", 0);
      switch_alternate = generate_renderable_from_table(L, "switcher_renderable", true);
      break;
    case mode_hover:
      hover_rate = half_turns(L, "hover_rate", 2);
      hover_phase = number(L, "hover_counter", 0);
      hover_range = number(L, "hover_range", 0.5);
      hover_dampen_factor = number(L, "hover_dampen_factor", 1);
      hover_dampen_time = number(L, "hover_dampen_time", 0.1);
      hover_timer = hover_dampen_time;
      break;
    case mode_spinner:
      spinner_rate = half_turns(L, "spinner_rate", 2);
      spinner_angle = number(L, "spinner_counter", 0);
      spinner_axis = vector(L, "spinner_axis", {{0, 0, 1}});
      break;
    case mode_exploder:
      exploder_rate = number(L, "exploder_rate", 1);
      exploder_accel = number(L, "exploder_accel", 1);
      exploder_scale = 1;
      break;
    case mode_turner:
      turner_range = number(L, "turner_range", 0.3141592653589793);
      turner_rate = number(L, "turner_rate", 1);
      turner_phase = number(L, "turner_counter", 0);
      turner_axis = vector(L, "turner_axis", {{0, 0, 1}});
      break;
    case mode_bouncer: {
      bouncer_height = number(L, "bouncer_height", -1);
      bouncer_floor = number(L, "bouncer_floor", 0);
      bouncer_factor = number(L, "bouncer_factor", 0.8);
      bouncer_gravity = number(L, "bouncer_gravity", 50);
      bouncer_speed = number(L, "bouncer_speed", 0);
      bouncer_epsilon = number(L, "bouncer_epsilon", 5);
      bouncer_twist_amt = number(L, "bouncer_twist_amt", 0.1);
      bouncer_twist_hold = luahelp::table_get_bool(L, "bouncer_twist_hold_flag", false);
      bouncer_done = luahelp::table_get_bool(L, "bouncer_endstate_flag", false);
      if (bouncer_done) bouncer_height = bouncer_floor;
      random_twist();
      break;
    }
    case mode_stretcher:
      stretcher_scale = vector(L, "stretcher_scale", {{1, 1, 1}});
      stretcher_rate = vector(L, "stretcher_rate", {{0, 0, 0}});
      break;
    case mode_jumper: {
      jumper_height = number(L, "jumper_height", -2);
      const double time = number(L, "jumper_time", 2);
      jumper_rate = number(L, "jumper_rate", 1 / time);
      jumper_counter = number(L, "jumper_counter", 0);
      jumper_clip = number(L, "jumper_clip", 1);
      // Scaling the rate by the clip keeps a cycle at jumper_time: with time 2 and clip 0.5 the
      // rate is 0.25, which reaches 0.5 after 2 seconds.
      jumper_rate *= jumper_clip;
      jumper_offset = 0;
      break;
    }
    case mode_flasher:
      flasher_counter = number(L, "flasher_counter", 0.1);
      flasher_visible = true;
      break;
    default:
      break;
  }
}

// Tilts about a horizontal axis at a random heading, by the twist amount in half-turns: 0.1 gives
// 18 degrees. Unless held, the amount then shrinks by the bounce factor, so with the defaults the
// tilts go 0.1, 0.08, 0.064.
void renderable_animate::random_twist() {
  const double a = two_pi * random.uniform();
  twist.build_rotation(std::cos(a), std::sin(a), 0, pi * bouncer_twist_amt);
  if (!bouncer_twist_hold) bouncer_twist_amt *= bouncer_factor;
}

void renderable_animate::update(particle* body, double dt) {
  if (base) base->update(body, dt);
  switch (mode) {
    case mode_rocker:
      rocker_phase = std::fmod(rocker_phase + rocker_rate * dt, two_pi);
      // A step onto another half-unit level restarts the waddle on the nearer foot.
      if (rocker_altistep && body && std::floor(2 * body->prev_p[2]) != std::floor(2 * body->p[2]))
        rocker_phase = rocker_phase > pi / 2 && rocker_phase < 3 * pi / 2 ? 0 : pi;
      break;
    case mode_slider:
      slider_phase = std::fmod(slider_phase + slider_rate * dt, two_pi);
      break;
    case mode_grower:
      grower_phase = std::fmod(grower_phase + grower_rate * dt, two_pi);
      grower_timer -= dt;
      if (grower_timer <= 0) {
        // Adding the period keeps the overshoot, so the damping holds its average pace; one update
        // damps once at most, however large dt is.
        grower_timer += grower_dampen_time;
        for (int i = 0; i < 3; ++i) grower_scale[i] *= grower_dampen_factor[i];
      }
      break;
    case mode_blinker:
      if (blink_alternate) blink_alternate->update(body, dt);
      blinker_timer -= dt;
      if (blinker_timer <= 0) {
        blinker_off = !blinker_off;
        // Two statements fix the order of the draws, which a single expression would leave
        // unspecified. With uniform draws from 0 to 1, an on time of 1.5 lasts 1.5 to 6 seconds,
        // and a randomization of 1 further scales that by 0.5 to 1.5.
        const double u1 = random.uniform();
        const double u2 = random.uniform();
        blinker_timer = (1 + 3 * u1) * (blinker_off ? blinker_off_time : blinker_on_time);
        blinker_timer *= 1 + (u2 - 0.5) * blinker_randomization;
      }
      break;
    case mode_switcher:
      if (switch_alternate) switch_alternate->update(body, dt);
      switcher_counter -= dt;
      if (switcher_counter <= 0) {
        switcher_state = switcher_state == 0 ? 1 : 0;
        // State 1, the alternate, lasts switcher_time and state 0 lasts switcher_time_off. Adding
        // rather than assigning carries the overshoot into the next spell, so the rhythm does not
        // drift.
        switcher_counter += switcher_state ? switcher_time : switcher_time_off;
      }
      break;
    case mode_hover:
      hover_phase = std::fmod(hover_phase + hover_rate * dt, two_pi);
      hover_timer -= dt;
      if (hover_timer < 0) {
        hover_timer += hover_dampen_time;
        hover_range *= hover_dampen_factor;
      }
      break;
    case mode_spinner:
      spinner_angle = std::fmod(spinner_angle + spinner_rate * dt, two_pi);
      break;
    case mode_exploder: {
      const double rate = exploder_rate;
      exploder_scale += rate * dt;
      exploder_rate = rate + exploder_accel * dt;
      break;
    }
    case mode_turner:
      turner_phase = std::fmod(turner_phase + turner_rate * dt, two_pi);
      break;
    case mode_bouncer: {
      if (bouncer_done) break;
      // Half the speed gained in this step, which makes the fall exact under constant gravity:
      // from rest with gravity 50 and dt 0.1, w is 2.5, the height grows by 0.25 and the speed
      // ends at 5.
      const double w = bouncer_gravity * dt / 2;
      bouncer_height += dt * (bouncer_speed + w);
      bouncer_speed += 2 * w;
      if (bouncer_height <= bouncer_floor) break;  // still above the floor: z grows downward
      bouncer_height = bouncer_floor;
      // Too slow an impact ends the bouncing for good. With factor 0.8 and epsilon 5, landing at 6
      // rebounds at 4.8, and the next landing, at about that speed, comes to rest.
      if (std::fabs(bouncer_speed) < bouncer_epsilon) {
        bouncer_done = true;
        if (!bouncer_twist_hold) twist.build_identity();
        break;
      }
      bouncer_speed = -bouncer_factor * bouncer_speed;
      random_twist();
      break;
    }
    case mode_stretcher:
      for (int i = 0; i < 3; ++i) stretcher_scale[i] += stretcher_rate[i] * dt;
      break;
    case mode_jumper: {
      jumper_counter = std::fmod(jumper_counter + jumper_rate * dt, jumper_clip);
      // A parabola over the counter: 0 gives k of -1 and no offset, 0.5 gives the full height, 1
      // is back at none. A clip below 1 cuts the arc short and starts again from the ground.
      const double k = 2 * jumper_counter - 1;
      jumper_offset = jumper_height * (1 - k * k);
      break;
    }
    case mode_flasher:
      if (flasher_visible) {
        // Tested before subtracting, so a counter of 0.1 with steps of 0.05 hides the child in the
        // third update. Nothing in update turns it visible again.
        if (flasher_counter <= 0) flasher_visible = false;
        flasher_counter -= dt;
      }
      break;
    default:
      break;
  }
}

void renderable_animate::draw(renderable* shown, particle* body, rstate* rs) {
  if (shown) shown->render(body, rs);
}

void renderable_animate::render(particle* body, rstate* rs) {
  renderable* shown = base.get();
  switch (mode) {
    case mode_blinker:
      if (blinker_off) shown = blink_alternate.get();
      break;
    case mode_switcher:
      if (switcher_state != 0) shown = switch_alternate.get();
      break;
    case mode_flasher:
      if (!flasher_visible) shown = nullptr;
      break;
    default:
      break;
  }
  // Leaves before glPushMatrix, so a missing child or hidden flasher skips the pop too and the
  // matrix stack stays balanced.
  if (!shown) return;

  glPushMatrix();
  switch (mode) {
    case mode_rocker: {
      // atan squashes the sine towards a square wave as the sharpness grows, with pi / 2 as its
      // limit. At sharpness 1 it peaks at pi / 4, half the limit, so the default tilt range of
      // 1/30 turn gives 6 degrees.
      const double s = std::atan(std::sin(rocker_phase) * rocker_sharpness);
      glRotatef(static_cast<float>(s * rocker_range[0] * 360 / (pi / 2)), 1, 0, 0);
      glRotatef(static_cast<float>(std::sin(rocker_phase) * rocker_range[2] * 360), 0, 0, 1);
      // The absolute value lifts the child once per side, twice a cycle; the negative default
      // range means up.
      glTranslatef(0, 0, static_cast<float>(std::fabs(s) * rocker_range[1] / (pi / 2)));
      break;
    }
    case mode_slider: {
      float t[3] = {0, 0, 0};
      t[slider_axis] = static_cast<float>(std::sin(slider_phase) * slider_range + slider_offset);
      glTranslatef(t[0], t[1], t[2]);
      break;
    }
    case mode_grower: {
      const double k = std::sin(grower_phase);
      glScalef(static_cast<float>(grower_offset[0] + k * grower_scale[0]),
               static_cast<float>(grower_offset[1] + k * grower_scale[1]),
               static_cast<float>(grower_offset[2] + k * grower_scale[2]));
      break;
    }
    case mode_hover:
      glTranslatef(0, 0, static_cast<float>(std::sin(hover_phase) * hover_range));
      break;
    case mode_spinner:
      rotate(spinner_angle, spinner_axis);
      break;
    case mode_exploder:
      glScalef(static_cast<float>(exploder_scale), static_cast<float>(exploder_scale),
               static_cast<float>(exploder_scale));
      break;
    case mode_turner:
      rotate(std::sin(turner_phase) * turner_range, turner_axis);
      break;
    case mode_bouncer:
      // The lift comes before the tilt in the matrix order, so the child tilts about its own
      // origin and then moves straight up or down.
      glTranslatef(0, 0, static_cast<float>(bouncer_height));
      glMultMatrixd(twist.m);
      break;
    case mode_stretcher:
      glScaled(stretcher_scale[0], stretcher_scale[1], stretcher_scale[2]);
      break;
    case mode_jumper:
      glTranslatef(0, 0, static_cast<float>(jumper_offset));
      break;
    default:
      break;
  }
  draw(shown, body, rs);
  glPopMatrix();
}

void renderable_animate::get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) {
  // Without a child the caller's box is left as it was.
  if (base) base->get_bounds(lo, hi);
}
