#include "mover_collide.h"

#include <cmath>
#include <set>
#include <string>

#include "area.h"
#include "particle.h"
#include "util/luahelp.h"

namespace {

// A neighbour tile further than this from the walker's altitude cannot be entered.
constexpr double max_step = 1.125;
// How close to the edges of its tile a body may come where it cannot cross.
constexpr double near_edge = 0.1, far_edge = 0.9;
// Half-unit sub-steps enough to cross the 49 tiles a body can stand on
// diagonally and more.
constexpr int max_sub_steps = 200;

const std::set<std::string> no_barriers;

}  // namespace

void mover_collide::update(particle* body, double) {
  if (!owner) return;
  double x = body->prev_p[0], y = body->prev_p[1], z = body->prev_p[2];
  const double dx = body->p[0] - x, dy = body->p[1] - y;
  const double length = std::hypot(dx, dy);
  // A motion that is not a number has no sub-steps to replay.
  if (!std::isfinite(length) || !std::isfinite(z)) return;

  // No sub-step longer than 0.5. A motion too long for max_sub_steps (a body
  // thrown across the world in one frame) is cut to that many in its own
  // direction: more could not bring it further than the walkable tiles go,
  // only keep the frame from ending.
  const double count = std::ceil(2 * length);
  const int steps = count <= 1 ? 1 : count <= max_sub_steps ? static_cast<int>(count) : max_sub_steps;
  const double scale = count <= max_sub_steps ? 1 : max_sub_steps / count;
  const double step_x = steps == 1 ? dx : dx * scale / steps, step_y = steps == 1 ? dy : dy * scale / steps;
  for (int i = 0; i < steps; ++i) sub_step(x, y, z, step_x, step_y);
  body->p[0] = x;
  body->p[1] = y;
  body->p[2] = z;
}

void mover_collide::sub_step(double& x, double& y, double& z, double dx, double dy) const {
  const int ix = luahelp::truncate_to_int(x), iy = luahelp::truncate_to_int(y);
  // A component of 0 counts as a motion towards lower coordinates.
  const int nx = dx > 0 ? ix + 1 : ix - 1, ny = dy > 0 ? iy + 1 : iy - 1;
  const auto blocked = [&](int tx, int ty) {
    return std::fabs(owner->get_step_altitude(tx, ty, no_barriers, z) - z) > max_step;
  };
  const bool blocked_x = blocked(nx, iy), blocked_y = blocked(ix, ny), blocked_d = blocked(nx, ny);

  x += dx;
  y += dy;
  const bool past_x = dx > 0 ? x > ix + far_edge : x < ix + near_edge;
  const bool past_y = dy > 0 ? y > iy + far_edge : y < iy + near_edge;
  bool clamp_x = blocked_x, clamp_y = blocked_y;
  if (!blocked_x && !blocked_y && blocked_d) {
    // Not through the corner of the blocked diagonal tile.
    if (past_x) clamp_y = true;
    if (past_y) clamp_x = true;
  }
  if (clamp_x) x = dx > 0 ? std::fmin(x, ix + far_edge) : std::fmax(x, ix + near_edge);
  if (clamp_y) y = dy > 0 ? std::fmin(y, iy + far_edge) : std::fmax(y, iy + near_edge);

  z = owner->get_step_altitude(luahelp::truncate_to_int(x), luahelp::truncate_to_int(y), no_barriers, z);
}
