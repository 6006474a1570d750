/*
 * Moves a body by interpolating between neighbouring path points on a timer. init sets the time
 * per segment, the first update with a nonzero dt has build_path fill points, and updates then
 * count time_left down, step index forward and place the body between two points. The position is
 * written directly; the facing follows from the change since prev_p.
 */
#include "mover_path.h"

#include <algorithm>
#include <cmath>

#include "area.h"
#include "particle.h"
#include "util/log.h"
#include "util/luahelp.h"

void mover_path::init(lua_State* L) {
  speed = luahelp::table_get_number(L, "speed", 0);
  turn_rate = luahelp::table_get_number(L, "turn_rate", 8);
  destination[0] = luahelp::table_get_number(L, "x", 0);
  destination[1] = luahelp::table_get_number(L, "y", 0);
  destination[2] = luahelp::table_get_number(L, "z", 0);
  disable_turning = luahelp::table_get_bool(L, "disable_turning", false);
  reqs = luahelp::table_get_strings(L, "reqs");
  segment_time = 1 / speed;
  time_left = segment_time;
}

void mover_path::build_path(const particle& body) {
  points.clear();
  if (owner) owner->find_path(body.p, destination, points, 0, reqs);
  index = 0;
  if (points.empty()) log_line('!', "mover path build path warning: path is 0");
}

void mover_path::update(particle* body, double dt) {
  if (dt == 0) return;
  if (!started) {
    build_path(*body);
    started = true;
  }
  if (points.empty()) {
    if (!warned) {
      log_line('-', "mover path apply warning: no path, so warping to destination position");
      body->p = destination;
      warned = true;
    }
    // The search is not repeated, so later updates end here too and leave the body where it is.
    return;
  }

  const size_t last = points.size() - 1;
  // Without a positive, finite segment time (a speed of 0, the default, gives
  // none) the body waits on its current point instead of taking a position
  // that is no number.
  const bool moving = segment_time > 0 && std::isfinite(segment_time);
  double f = 0;
  if (moving) {
    time_left -= dt;
    if (time_left <= 0) {
      // At most one point a frame; the overshoot is dropped.
      index = std::min(index + 1, last);
      time_left = segment_time;
    }
    // With 0.5 s per segment and 0.2 s left, f is 0.6: the body stands six tenths of the way to
    // the next point.
    f = 1 - time_left / segment_time;
  }
  const vecco<double, 3>& from = points[index];
  // On the last point both ends are the same, so the body rests there whatever f is.
  const vecco<double, 3>& next = points[std::min(index + 1, last)];
  for (int i = 0; i < 3; ++i) body->p[i] = (1 - f) * from[i] + f * next[i];

  if (disable_turning) return;
  const double dx = body->p[0] - body->prev_p[0], dy = body->p[1] - body->prev_p[1], dz = body->p[2] - body->prev_p[2];
  // atan2(0, 0) would give heading 0 and turn a resting body, so it keeps its facing instead.
  if (dx == 0 && dy == 0 && dz == 0) return;
  turn(body->face_angle, std::atan2(dy, dx), turn_rate * dt, false);
}
