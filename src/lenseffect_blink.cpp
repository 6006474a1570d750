/*
 * Drives two black lids from one closure value, level. init seeds the private stream before
 * drawing the starting phases from it, so the same seed and time steps give the same blinks.
 * update advances the phases, picks a new target from them at random intervals and lets level
 * chase it; draw scales the lids by level.
 */
#include "lenseffect_blink.h"

#include <GL/glew.h>

#include <cmath>

#include "util/luahelp.h"
#include "util/viewport.h"

namespace {

constexpr double two_pi = 6.283185307179586;
constexpr double speeds[lenseffect_blink::oscillators] = {4.1, 4.3, 2.1, 2.35, 1.21};
// The weights add up to 3 and tanh stays within -1 to 1, so target lies between -3 and 3.
constexpr double weights[lenseffect_blink::oscillators] = {0.4, 0.5, 0.6, 0.7, 0.8};

void top_lid(double a) {
  glBegin(GL_QUADS);
  glVertex3d(0, a, 0);
  glVertex3d(view_width, a, 0);
  glVertex3d(view_width, 0, 0);
  glVertex3d(0, 0, 0);
  glEnd();
}

void bottom_lid(double b) {
  glBegin(GL_QUADS);
  glVertex3d(0, view_height, 0);
  glVertex3d(view_width, view_height, 0);
  glVertex3d(view_width, view_height - b, 0);
  glVertex3d(0, view_height - b, 0);
  glEnd();
}

}  // namespace

void lenseffect_blink::init(lua_State* L) {
  stream.seed(static_cast<uint64_t>(static_cast<int64_t>(luahelp::table_get_int(L, "seed", 1))));
  black_counter = luahelp::table_get_number(L, "init_black_counter", 0);
  offset = luahelp::table_get_number(L, "offset", 0);
  lock_flag = luahelp::table_get_bool(L, "lock_flag", false);
  locked = false;
  for (double& phase : phases) phase = two_pi * stream.uniform();
  blink_counter = 0;
  total = 0;
  level = luahelp::table_get_number(L, "init_level", 0);
}

void lenseffect_blink::update(double dt) {
  if (locked) return;
  if (black_counter > 0) {
    black_counter -= dt;
    level = 1.5;
    return;
  }
  for (int i = 0; i < oscillators; ++i) phases[i] = std::fmod(phases[i] + dt * speeds[i], two_pi);
  blink_counter -= dt;
  if (blink_counter <= 0) {
    target = 0;
    for (int i = 0; i < oscillators; ++i) target += weights[i] * std::tanh(2.5 * (std::sin(phases[i]) + offset));
    // Mostly short waits, below a second.
    const double u1 = stream.uniform();
    blink_counter = u1 * stream.uniform();
    total = 0;
  }
  total += 7 * dt;
  const double d = target - total;
  // With 0.85 of level kept, a steady d would settle level at d, and the 0.3 caps that at 2. As
  // total grows, d turns negative and level decays towards 0.
  const double step = d > 2 ? 0.3 : d < 0 ? 0 : 0.15 * d;
  level = 0.85 * level + step;
  // The lids cover level / 2 and level / 3 of the height, so they meet at 1.2; at 1.25 they
  // already overlap.
  if (level >= 1.25 && lock_flag) locked = true;
}

void lenseffect_blink::draw() {
  push_pixel_projection();
  glEnable(GL_BLEND);
  const double x = level * view_height;
  glColor4f(0, 0, 0, 1);
  top_lid(0.5 * x);
  bottom_lid(x / 3);
  // The soft edge.
  glColor4f(0, 0, 0, 0.5f);
  top_lid(0.5 * x * 1.2);
  bottom_lid(1.1 * x / 3);
  glColor4f(1, 1, 1, 1);
  glDisable(GL_BLEND);
  pop_pixel_projection();
}
