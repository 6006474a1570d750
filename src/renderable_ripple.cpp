/*
 * Leaves spreading, fading quads along the path of a moving body. update first moves and ages the
 * live ripples and drops the dead ones, then spawns new ones by timer while the body is fast
 * enough, and sorts the list for drawing. Corners are kept in world coordinates, so a ripple does
 * not follow the body after its birth. render draws them inside the sky stencil in a single pass.
 */
#include "renderable_ripple.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "game_rn.h"
#include "particle.h"
#include "util/loader.h"
#include "util/luahelp.h"
#include "util/rmatrix.h"
#include "util/rstate.h"

namespace {

constexpr double two_pi = 6.283185307179586;

}  // namespace

void renderable_ripple::lua_init(lua_State* L) {
  const std::string name = luahelp::table_get_string(L, "texture", "");
  texture = loader_instance->load_texture(name, true, false);
  rng.seed(static_cast<uint64_t>(static_cast<int64_t>(game::draw_RN_seed())));
  ripple_z = luahelp::table_get_number(L, "ripple_z", -0.05);
  // A rate of 10 per second gives a period of 0.1 seconds.
  ripple_period = 1 / luahelp::table_get_number(L, "ripple_rate", 10);
  ripple_size = luahelp::table_get_number(L, "ripple_size", 0.75);
  ripple_size_rate = luahelp::table_get_number(L, "ripple_size_rate", 1.25);
  ripple_stretch = luahelp::table_get_number(L, "ripple_stretch", 0.5);
  ripple_rotate_flag = luahelp::table_get_bool(L, "ripple_rotate_flag", true);
  ripple_alpha = luahelp::table_get_number(L, "ripple_alpha", 0.5);
  ripple_alpha_rate = luahelp::table_get_number(L, "ripple_alpha_rate", -1);
  fade_in_rate = luahelp::table_get_number(L, "fade_in_rate", 15);
  max_ripples = luahelp::table_get_int(L, "max_ripples", 10);
  min_speed = luahelp::table_get_number(L, "min_speed", 5);
  spawn_timer = 0;
}

void renderable_ripple::update(particle* body, double dt) {
  // Live ripples advance before any are spawned, because spawn_ripple already gives a new one its
  // share of this frame; the other order would move it twice.
  for (ripple& r : ripples) {
    for (int c = 0; c < 4; ++c)
      for (int i = 0; i < 3; ++i) r.corners[c][i] = static_cast<float>(r.corners[c][i] + r.corner_v[c][i] * dt);
    r.alpha += r.alpha_rate * dt;
    r.fade_in = std::min(1.0, r.fade_in + fade_in_rate * dt);
  }
  // With alpha 0.5 and a rate of -1 a ripple lasts about half a second. Removing the dead ones
  // here frees places under max_ripples for the spawning below.
  ripples.erase(std::remove_if(ripples.begin(), ripples.end(), [](const ripple& r) { return r.alpha <= 0; }),
                ripples.end());

  // A missing or slow body stops the timer without resetting it, while the ripples already made go
  // on fading.
  if (!body || body->v.length() < min_speed) return;
  spawn_timer += dt;
  // A full list keeps the timer's excess: spawning resumes when one dies.
  while (spawn_timer > ripple_period && static_cast<int>(ripples.size()) < max_ripples) {
    // Subtracting one period keeps the remainder: with a period of 0.1 a timer at 0.25 spawns two
    // ripples and leaves 0.05 for the next frame.
    spawn_timer -= ripple_period;
    spawn_ripple(*body, rng.uniform(), dt);
  }
  // Faintest first; a NaN alpha sorts last, keeping the order a strict weak one.
  std::sort(ripples.begin(), ripples.end(), [](const ripple& a, const ripple& b) {
    return a.alpha < b.alpha || (b.alpha != b.alpha && a.alpha == a.alpha);
  });
}

// Here u places the birth within the frame: 0 is the body's present position, 1 its previous one.
// The ripple is therefore already t = u * dt old when the frame ends, which spreads births along
// the path instead of bunching them at one point.
void renderable_ripple::spawn_ripple(const particle& body, double u, double dt) {
  const double t = u * dt;
  const double speed = body.v.length();
  // Lengthens the quad along its local x with speed, up to a limit at 15: a speed of 7.5 with
  // ripple_stretch 0.5 gives 1.25.
  const double stretch = 1 + ripple_stretch * std::min(speed / 15, 1.0);
  const double h = (0.75 + 0.5 * rng.uniform()) * ripple_size;
  double local[4][3] = {{-h * stretch, -h, 0}, {h * stretch, -h, 0}, {h * stretch, h, 0}, {-h * stretch, h, 0}};
  const double g = (0.75 + 0.5 * rng.uniform()) * ripple_size_rate;
  double velocity[4][3];
  for (int c = 0; c < 4; ++c) {
    const double n = std::sqrt(local[c][0] * local[c][0] + local[c][1] * local[c][1] + local[c][2] * local[c][2]);
    // Every corner moves straight out from the centre at the same speed g, however far out it
    // starts. A quad of size zero has no outward direction, so x is used to avoid dividing by
    // zero.
    for (int i = 0; i < 3; ++i) velocity[c][i] = n == 0 ? (i == 0 ? g : 0) : local[c][i] / n * g;
  }

  const double horizontal = std::sqrt(body.v[0] * body.v[0] + body.v[1] * body.v[1]);
  double dx = 1, dy = 0, angle;
  if (horizontal != 0) {
    dx = body.v[0] / horizontal;
    dy = body.v[1] / horizontal;
    angle = std::atan2(dy, dx);
  } else {
    // Without horizontal motion there is no heading to normalise, so the turn is random; dx and dy
    // keep their defaults for the forward shift.
    angle = rng.uniform() * two_pi;
  }
  // Fraction u of the way back along this frame's path, then forward by h.
  const double mx = (1 - u) * body.p[0] + u * body.prev_p[0] + dx * h;
  const double my = (1 - u) * body.p[1] + u * body.prev_p[1] + dy * h;
  // Ripples drift with a quarter of the body's horizontal velocity. This is already in world axes,
  // so it is added after the turn below.
  const double wx = 0.25 * body.v[0], wy = 0.25 * body.v[1];
  rmatrix turn;
  turn.build_rotation(0, 0, 1, angle);

  ripple r;
  for (int c = 0; c < 4; ++c) {
    if (ripple_rotate_flag) {
      // The turn is about the origin, so it must come before the position is added. The velocity
      // turns as well, or the corners would no longer spread outward.
      turn.rotate_vector(local[c][0], local[c][1], local[c][2]);
      turn.rotate_vector(velocity[c][0], velocity[c][1], velocity[c][2]);
    }
    r.corners[c][0] = static_cast<float>(local[c][0] + mx);
    r.corners[c][1] = static_cast<float>(local[c][1] + my);
    r.corners[c][2] = static_cast<float>(ripple_z);  // absolute, not the body's height
    r.corner_v[c][0] = static_cast<float>(velocity[c][0] + wx);
    r.corner_v[c][1] = static_cast<float>(velocity[c][1] + wy);
    r.corner_v[c][2] = static_cast<float>(velocity[c][2]);
  }
  r.alpha = (0.9 + 0.2 * rng.uniform()) * ripple_alpha;
  r.alpha_rate = (0.9 + 0.2 * rng.uniform()) * ripple_alpha_rate;
  r.fade_in = 0;
  // Catches up on the age t, for alpha here and for the corners below. fade_in stays 0, so the
  // ripple is invisible until the next update raises it.
  r.alpha += r.alpha_rate * t;
  for (int c = 0; c < 4; ++c)
    for (int i = 0; i < 3; ++i) r.corners[c][i] = static_cast<float>(r.corners[c][i] + r.corner_v[c][i] * t);
  ripples.push_back(r);
}

void renderable_ripple::render(particle*, rstate* rs) {
  // Only the main pass's stencil; without its texture a ripple has no shape.
  if (rs->pass != 1 || !texture) return;
  begin_sky_stencil();
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture->gl_name);
  glBegin(GL_QUADS);
  for (const ripple& r : ripples) {
    // fade_in climbs to 1 and softens the start, while alpha carries the decay: 0.5 at half
    // fade-in draws at 0.25.
    glColor4d(1, 1, 1, r.alpha * r.fade_in);
    glTexCoord2f(0, 1);
    glVertex3fv(r.corners[3]);
    glTexCoord2f(1, 1);
    glVertex3fv(r.corners[2]);
    glTexCoord2f(1, 0);
    glVertex3fv(r.corners[1]);
    glTexCoord2f(0, 0);
    glVertex3fv(r.corners[0]);
  }
  glEnd();
  glDisable(GL_TEXTURE_2D);
  end_sky_stencil();
}

void renderable_ripple::get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) {
  // Grows the given box by the ripples' world positions in x and y only; z is left alone, and with
  // no ripples nothing changes.
  for (const ripple& r : ripples)
    for (const auto& c : r.corners)
      for (int i = 0; i < 2; ++i) {
        lo[i] = std::min(lo[i], double(c[i]));
        hi[i] = std::max(hi[i], double(c[i]));
      }
}
