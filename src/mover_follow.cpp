/*
 * Drags a body along the path of an anchor, the offset point carried by the leader. The first
 * usable step measures the distance to keep and fills a ring of points between anchor and body.
 * Later steps record the anchor once it has moved far enough, then walk back along the ring until
 * the kept distance is used up and put the body there, facing the anchor.
 */
#include "mover_follow.h"

#include <cmath>

#include "area.h"
#include "particle.h"
#include "util/log.h"
#include "util/luahelp.h"

namespace {

constexpr int max_resolution = 4096;

double distance(const vecco<double, 3>& a, const vecco<double, 3>& b) {
  const vecco<double, 3> d{{a[0] - b[0], a[1] - b[1], a[2] - b[2]}};
  return d.length();
}

}  // namespace

void mover_follow::init(lua_State* L) {
  follow_sprite = luahelp::table_get_string(L, "follow_sprite", "");
  offset = luahelp::table_get_vec3(L, "offset", {{0, 0, 0}});
  const double n = luahelp::table_get_number(L, "resolution", 5);
  // A negative count has no ring; it behaves as 0, which never moves. The
  // ring is allocated from the count, so a huge one is cut down.
  if (n > max_resolution) {
    log_line('!', "mover follow lua init warning: resolution ", n, " too large, using ", max_resolution);
    resolution = max_resolution;
  } else {
    // Fractions are dropped, so 2.9 gives 2 and 0.5 gives 0; NaN fails both comparisons and also
    // gives 0.
    resolution = n > 0 ? static_cast<int>(n) : 0;
  }
}

void mover_follow::update(particle* body, double dt) {
  if (dt == 0 || !owner) return;
  const ref<particle> leader = owner->get_sprite_particle(follow_sprite);
  if (leader) follow(body, *leader, dt);
}

void mover_follow::follow(particle* body, const particle& leader, double dt) {
  vecco<double, 3> anchor = offset;
  leader.local_to_world(anchor);
  // The ring is sized once from this value, so resolution must not change after the first fill.
  const int n = resolution;
  const int slots = n + 1;

  if (trail.empty()) {
    const vecco<double, 3> e{{anchor[0] - body->p[0], anchor[1] - body->p[1], anchor[2] - body->p[2]}};
    follow_length = e.length();
    // Tried again next frame: a body on its anchor has no distance to keep.
    if (follow_length == 0) return;
    head = 0;
    // With n = 0 this is infinite: no further point is recorded and the head == last test below
    // returns.
    spacing = follow_length / n;
    // Filled from the anchor back to the body, so slots ascending from head run from newest to
    // oldest.
    for (int i = 0; i < n; ++i)
      trail.push_back({{body->p[0] + e[0] * i / n, body->p[1] + e[1] * i / n, body->p[2] + e[2] * i / n}});
    trail.push_back(body->p);
  }

  if (distance(anchor, trail[head]) > spacing) {
    // Steps back onto the oldest slot: with n = 5, head 0 becomes 5, then 4. Recorded points lie
    // more than spacing apart, so the n segments span follow_length, up to rounding.
    head = (head + n) % slots;
    trail[head] = anchor;
  }

  const int last = (head + n) % slots;
  if (head == last) return;
  int at = head;
  double walked = distance(anchor, trail[at]);
  int next;
  double segment;
  for (;;) {
    next = (at + 1) % slots;
    segment = distance(trail[at], trail[next]);
    if (walked + segment >= follow_length || next == last) break;
    at = next;
    walked += segment;
  }

  // With follow_length 10, walked 8 and segment 4, f is 0.5, halfway along the segment.
  const double f = segment > 0 ? (follow_length - walked) / segment : 0;
  vecco<double, 3> place;
  for (int i = 0; i < 3; ++i) place[i] = trail[at][i] + f * (trail[next][i] - trail[at][i]);
  const double speed = distance(body->p, place) / dt;
  body->v = {{speed, speed, speed}};
  body->p = place;
  body->face_angle = std::atan2(anchor[1] - place[1], anchor[0] - place[0]);
}
