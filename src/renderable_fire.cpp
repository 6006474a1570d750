/*
 * Simulates and draws a fixed pool of flames. lua_init reads the settings and fills the pool with
 * dead entries; update sorts the pool, then goes through it once, refilling dead entries with
 * spawn_flame while whole flames are owed and moving the flames with step_flame. The dead flag
 * ties these together: step_flame sets it, update reuses the entry and render skips it. The pool
 * keeps its size between calls to lua_init, so num_flames limits how many flames can burn at once.
 */
#include "renderable_fire.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "particle.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/rstate.h"

void renderable_fire::lua_init(lua_State* L) {
  rng.seed(static_cast<uint64_t>(static_cast<int64_t>(luahelp::table_get_int(L, "seed", 1))));
  physics_flag = luahelp::table_get_bool(L, "physics_flag", false);
  num_flames = luahelp::table_get_int(L, "num_flames", 100);
  // A negative count would turn into a huge size in the cast to size_t below.
  if (num_flames < 0) num_flames = 0;
  if (num_flames > max_flames) {
    log_line('!', "renderable fire lua init warning: num_flames ", num_flames, " is more than ", max_flames, "; using ",
             max_flames);
    num_flames = max_flames;
  }
  emit_rate = luahelp::table_get_number(L, "emit_rate", 15);
  const double radius = luahelp::table_get_number(L, "emit_radius", 1);
  // The same key is read as a single number first, and that number is the fallback for both halves
  // of the pair.
  const auto r = luahelp::table_get_vec2(L, "emit_radius", {radius, radius});
  emit_radius[0] = r.first;
  emit_radius[1] = r.second;
  rise_rate = luahelp::table_get_number(L, "rise_rate", 2.5);
  rise_accel = luahelp::table_get_number(L, "rise_accel", 0);
  spread_rate = luahelp::table_get_number(L, "spread_rate", 0);
  tip_flag = luahelp::table_get_bool(L, "tip_flag", false);
  forward_flag = luahelp::table_get_bool(L, "forward_flag", false);
  billboard_flag = luahelp::table_get_bool(L, "billboard_flag", false);
  puff_flag = luahelp::table_get_bool(L, "puff_flag", false);
  true_alpha_flag = luahelp::table_get_bool(L, "true_alpha_flag", false);
  center_radius_length = luahelp::table_get_number(L, "center_radius_length", 1.25);
  const vecco<double, 3> offset = luahelp::table_get_vec3(L, "init_offset", {{0, 0, 0}});
  const vecco<double, 3> velocity = luahelp::table_get_vec3(L, "init_velocity", {{0, 0, 0}});
  for (int i = 0; i < 3; ++i) {
    init_offset[i] = offset[i];
    init_velocity[i] = velocity[i];
  }
  init_sink = luahelp::table_get_number(L, "init_sink", 0);
  init_radius = luahelp::table_get_number(L, "init_radius", 1);
  init_alpha = luahelp::table_get_number(L, "init_alpha", 1);
  init_spread = luahelp::table_get_number(L, "init_spread", 0);
  // The default limits follow the starting values, so those must be read first: an init_alpha of
  // 0.8 gives a min_alpha of 0.2.
  min_alpha = luahelp::table_get_number(L, "min_alpha", 0.25 * init_alpha);
  min_radius = luahelp::table_get_number(L, "min_radius", 0.1 * init_radius);
  max_z = luahelp::table_get_number(L, "max_z", 10);
  base_color = luahelp::table_get_fcolor(L, "base_color", {0.5f, 0.25f, 0.15f, 1});
  // By default each colour channel varies between the base value and twice that value, so red runs
  // from 0.5 to 1, while alpha doesn't vary.
  rn_color = luahelp::table_get_fcolor(L, "rn_color", {base_color.r, base_color.g, base_color.b, 0});
  alpha_factor = luahelp::table_get_number(L, "alpha_factor", 0.95);
  radius_factor = luahelp::table_get_number(L, "radius_factor", 0.95);
  grey_factor = luahelp::table_get_number(L, "grey_factor", 0.95);
  const fcolor grey = luahelp::table_get_fcolor(L, "grey_color", {1, 1, 1, 1});
  // Each fade step blends the colour towards grey: with a factor of 0.95, red 0.5 and grey 1 give
  // 0.475 + 0.05 = 0.525.
  const float keep = static_cast<float>(1 - grey_factor);
  grey_step_color = {grey.r * keep, grey.g * keep, grey.b * keep, grey.a * keep};

  flame idle{};
  idle.dead = true;
  flames.assign(static_cast<size_t>(num_flames), idle);
  emit_accumulator = 0;
  // One puff emits as many flames as the pool holds.
  puff_count = num_flames;
}

void renderable_fire::update(particle* body, double dt) {
  // Most opaque first. A NaN alpha (from a script's 0/0) sorts last, so the
  // order stays a strict weak one.
  std::sort(flames.begin(), flames.end(), [](const flame& a, const flame& b) {
    return a.alpha > b.alpha || (b.alpha != b.alpha && a.alpha == a.alpha);
  });
  vecco<double, 3> origin{{0, 0, 0}};
  // body may be null, and the origin then stays at zero. The position is used only at spawning, so
  // flames already burning don't follow the body.
  if (body && physics_flag) origin = body->p;
  // Fractions carry over: at 15 flames a second a dt of 0.1 owes 1.5, so one is spawned and 0.5 is
  // kept. When no entry is free the debt waits for later updates.
  emit_accumulator += dt * emit_rate;
  for (flame& f : flames) {
    if (f.dead && emit_accumulator >= 1) {
      spawn_flame(f, origin);
      step_flame(f, rng.uniform() * dt);  // new flames spread over the frame
      --puff_count;
      emit_accumulator -= 1;
    } else {
      step_flame(f, dt);
    }
    // Tested inside the loop so that no further entry is filled once the puff is used up. Zeroing
    // emit_rate keeps the emitter off until lua_init runs again.
    if (puff_flag && puff_count <= 0) {
      emit_rate = 0;
      emit_accumulator = 0;
    }
  }
}

void renderable_fire::spawn_flame(flame& f, const vecco<double, 3>& o) {
  // All six draws are taken up front in a fixed order, whatever branches follow, so each spawn
  // uses the same amount of the stream.
  const double u1 = rng.uniform(), u2 = rng.uniform(), u3 = rng.uniform();
  const double u4 = rng.uniform(), u5 = rng.uniform(), u6 = rng.uniform();
  // emit_radius spans the full width: a value of 1 places flames from -0.5 to 0.5 on that axis.
  vecco<double, 3> d{{(2 * u2 - 1) * 0.5 * emit_radius[0], (2 * u1 - 1) * 0.5 * emit_radius[1], 0}};
  // This has to come before the sink is stored, or the ring's radius would include the depth.
  if (init_spread != 0) d.set_length(init_spread);  // on a ring
  d[2] = init_sink;
  // The length includes init_sink, so a deeper start also makes a smaller flame. With the default
  // settings, a flame 0.25 from the centre gets a half size between 0.5 and 0.75.
  const double d_length = d.length();
  for (int i = 0; i < 3; ++i) f.p[i] = d[i] + o[i] + init_offset[i];
  // Far from the centre a flame starts small; beyond center_radius_length
  // its size is negative and it dies in its first step.
  f.half_size[0] = f.half_size[1] = (0.5 + 0.25 * u3) * init_radius * (center_radius_length - d_length);
  f.color = {static_cast<float>(base_color.r + rn_color.r * u6), static_cast<float>(base_color.g + rn_color.g * u5),
             static_cast<float>(base_color.b + rn_color.b * u4), base_color.a + rn_color.a};
  f.alpha = init_alpha;
  f.fade_clock = 0;
  if (spread_rate == 0) {
    f.v[0] = f.v[1] = f.v[2] = 0;
  } else if (d_length == 0) {
    // A flame exactly at the centre has no direction to spread in, so it goes along +x instead of
    // dividing by zero.
    f.v[0] = spread_rate, f.v[1] = 0, f.v[2] = 0;
  } else {
    for (int i = 0; i < 3; ++i) f.v[i] = d[i] / d_length * spread_rate;
  }
  f.v[0] += init_velocity[0];
  f.v[1] += init_velocity[1];
  // Assigned, not added: the vertical part of the spread is discarded.
  f.v[2] = -rise_rate + init_velocity[2];  // up: z grows downward
  f.dead = false;
}

void renderable_fire::step_flame(flame& f, double t) const {
  // The velocity changes before the position does. Up is negative z, so a positive rise_accel
  // speeds the climb.
  f.v[2] -= rise_accel * t;
  for (int i = 0; i < 3; ++i) f.p[i] += f.v[i] * t;
  // Fading goes by elapsed time, not by calls: a t of 0.05 adds 1.5, which makes one fade step and
  // leaves 0.5 for the next call. A long t runs several steps at once.
  f.fade_clock += 30 * t;
  while (f.fade_clock > 1) {
    f.fade_clock -= 1;
    f.alpha *= alpha_factor;
    f.half_size[0] *= radius_factor;
    f.half_size[1] *= radius_factor;
    f.color.r = static_cast<float>(f.color.r * grey_factor + grey_step_color.r);
    f.color.g = static_cast<float>(f.color.g * grey_factor + grey_step_color.g);
    f.color.b = static_cast<float>(f.color.b * grey_factor + grey_step_color.b);
    f.color.a = static_cast<float>(f.color.a * grey_factor + grey_step_color.a);
  }
  // Testing one half size is enough, as both start equal and shrink by the same factor. max_z is a
  // floor, since z grows downward.
  f.dead = f.alpha < min_alpha || f.half_size[0] < min_radius || f.p[2] > max_z;
}

void renderable_fire::render(particle*, rstate* rs) {
  if (rs->pass == 12) return;  // flames are never picked
  // Flames are still depth-tested but write no depth, so they can't hide one another.
  glDepthMask(GL_FALSE);
  glDisable(GL_LIGHTING);
  glEnable(GL_BLEND);
  // One glBegin covers the whole pool, so the loop may only issue colours and vertices; state
  // changes are not allowed before glEnd.
  glBegin(GL_QUADS);
  glNormal3f(0, 0, -1);
  const vecco<double, 3>& right = rs->right;
  const vecco<double, 3>& up = rs->up;
  for (const flame& f : flames) {
    if (f.dead) continue;
    const double alpha = f.alpha;
    // With the flag only the alpha component fades and f.color.a goes unused. Without it all four
    // components are scaled, so the colour also darkens as the flame fades.
    if (true_alpha_flag)
      glColor4d(f.color.r, f.color.g, f.color.b, alpha);
    else
      glColor4d(f.color.r * alpha, f.color.g * alpha, f.color.b * alpha, f.color.a * alpha);
    const double x = f.p[0], y = f.p[1], z = f.p[2], a = f.half_size[0], b = f.half_size[1];
    // The first flag set wins: tip lies in the xy plane, forward stands in the yz plane, and with
    // no flag the quad stands in the xz plane.
    if (tip_flag) {
      glVertex3d(x - a, y + b, z);
      glVertex3d(x + a, y + b, z);
      glVertex3d(x + a, y - b, z);
      glVertex3d(x - a, y - b, z);
    } else if (forward_flag) {
      glVertex3d(x, y - a, z + b);
      glVertex3d(x, y + a, z + b);
      glVertex3d(x, y + a, z - b);
      glVertex3d(x, y - a, z - b);
    } else if (billboard_flag) {
      // Across along the camera's right, the second axis along its up.
      const auto corner = [&](double s, double t) {
        glVertex3d(x + s * a * right[0] + t * b * up[0], y + s * a * right[1] + t * b * up[1],
                   z + s * a * right[2] + t * b * up[2]);
      };
      corner(-1, -1);
      corner(1, -1);
      corner(1, 1);
      corner(-1, 1);
    } else {
      glVertex3d(x - a, y, z + b);
      glVertex3d(x + a, y, z + b);
      glVertex3d(x + a, y, z - b);
      glVertex3d(x - a, y, z - b);
    }
  }
  glEnd();
  // Later drawing gets fixed values back: no blending, lighting, depth writes and a white colour.
  glDisable(GL_BLEND);
  glEnable(GL_LIGHTING);
  glDepthMask(GL_TRUE);
  glColor4f(1, 1, 1, 1);
}

void renderable_fire::get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) {
  lo = {{-1, -1, -1}};
  hi = {{1, 1, 1}};
}
