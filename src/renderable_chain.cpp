/*
 * Builds, moves and draws a chain of boxes hanging from an anchor on the body. lua_init fills the
 * links and records a display list for each; update does the work of the drag or follow mode,
 * computing in world space and storing each link's position and yaw back in the body's frame,
 * where render picks them up. Links are handled in order because each one is placed from the point
 * or path distance reached by the one before. Follow mode also keeps a ring of the anchor's past
 * places between updates.
 */
#include "renderable_chain.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "particle.h"
#include "util/loader.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/mesh.h"
#include "util/rstate.h"

namespace {

constexpr double pi = 3.14159265358979323846;

double distance(const vecco<double, 3>& a, const vecco<double, 3>& b) {
  const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(0 + dx * dx + dy * dy + dz * dz);
}

vecco<double, 3> minus(const vecco<double, 3>& a, const vecco<double, 3>& b) {
  return {{a[0] - b[0], a[1] - b[1], a[2] - b[2]}};
}

vecco<double, 3> plus(const vecco<double, 3>& a, const vecco<double, 3>& b) {
  return {{a[0] + b[0], a[1] + b[1], a[2] + b[2]}};
}

}  // namespace

void renderable_chain::lua_init(lua_State* L) {
  rng.seed(static_cast<uint64_t>(static_cast<int64_t>(luahelp::table_get_int(L, "seed", 1))));
  const std::string name = luahelp::table_get_string(L, "texture", "");
  if (!name.empty()) {
    texture = loader_instance->load_texture(name, true, false);
    has_texture = static_cast<bool>(texture);
  }
  anchor = luahelp::table_get_vec3(L, "anchor", {{0, 0, 0}});
  rigidity = luahelp::table_get_number(L, "rigidity", 0);
  const double width = luahelp::table_get_number(L, "width", 0.5);
  const double height = luahelp::table_get_number(L, "height", 0.5);
  const fcolor color = luahelp::table_get_fcolor(L, "color", {1, 1, 1, 1});

  lua_getfield(L, -1, "links");
  if (lua_istable(L, -1)) {
    vecco<double, 3> prev{{0, 0, 0}};
    lua_pushnil(L);
    while (lua_next(L, -2)) {
      if (lua_istable(L, -1)) {
        const vecco<double, 3> p = luahelp::table_get_vec3(L, "p", {{0, 0, 0}});
        link l;
        l.width = luahelp::table_get_number(L, "width", width);
        l.height = luahelp::table_get_number(L, "height", height);
        l.color = luahelp::table_get_fcolor(L, "color", color);
        l.length = distance(p, prev);
        l.rest_position = l.position = plus(anchor, p);
        l.yaw = 0;
        build_link_list(l);
        links.push_back(l);
        prev = p;
      } else {
        log_line('!', "renderable chain lua init warning: link ", links.size(), " is not a table; skipping");
      }
      // Drop the value but keep the key, which lua_next needs to find the next entry.
      lua_pop(L, 1);
    }
  } else {
    log_line('!', "renderable chain lua init warning: no links table");
  }
  lua_pop(L, 1);

  if (links.empty()) {
    log_line('*', "renderable chain lua init fatal: no links");
    // Returning with mode still static keeps update_follow, which divides by the number of links,
    // from running on an empty chain.
    return;
  }
  const std::string mode_name = luahelp::table_get_string(L, "mode", "");
  if (mode_name == "static") {
    mode = mode_static;
  } else if (mode_name == "drag") {
    mode = mode_drag;
  } else if (mode_name == "follow") {
    mode = mode_follow;
  } else {
    log_line('!', "renderable chain lua init warning: unknown mode ``", mode_name, "''; defaulting to static");
    mode = mode_static;
  }
}

void renderable_chain::build_link_list(link& l) {
  // The box reaches back from the link's point and up from it (z grows down).
  mesh::object box;
  mesh_add_cube(box, l.length / 2, l.width, l.height, -l.length / 2, 0, -l.height, rng, 0, cube_texture_random);
  l.list = record_displaylist([&] { mesh_draw_triangles(box); });
}

void renderable_chain::update(particle* body, double dt) {
  if (!body) return;
  // The weight of the rest pose in drag mode: a rigidity of 0.5 gives 0.5 for a dt of 1/40. For a
  // positive dt, 0 leaves pure dragging and 1 holds the links to the rest pose.
  const double k = std::pow(rigidity, 40 * dt);
  if (mode == mode_drag)
    update_drag(*body, k);
  else if (mode == mode_follow)
    update_follow(*body);
}

void renderable_chain::update_drag(particle& body, double k) {
  vecco<double, 3> a = anchor;
  body.local_to_world(a);
  const double kf = static_cast<float>(k);
  for (link& l : links) {
    vecco<double, 3> last = l.position;
    // The stored position belongs to the body's previous pose; taking it to the world through that
    // pose leaves the link where it was while the body moves on, which is what makes it trail.
    body.prev_local_to_world(last);
    vecco<double, 3> d1 = minus(last, a);
    d1.set_length(l.length);
    const vecco<double, 3> dragged = plus(a, d1);
    vecco<double, 3> rest = l.rest_position;
    body.local_to_world(rest);
    vecco<double, 3> d2 = minus(rest, a);
    d2.set_length(l.length);
    const vecco<double, 3> home = plus(a, d2);
    vecco<double, 3> moved;
    // A straight mix of two points at the link's length from a, so the result can lie nearer: at
    // length 1, weight 0.5 and a right angle between them the distance is about 0.71.
    for (int i = 0; i < 3; ++i) moved[i] = kf * home[i] + (1 - kf) * dragged[i];
    l.position = moved;
    body.rotate_to_local(l.position);
    // World heading less the body's, since the chain is drawn under the body's transform.
    l.yaw = std::atan2(d1[1], d1[0]) - body.face_angle;
    a = moved;  // the next link hangs from this one
  }
}

void renderable_chain::update_follow(particle& body) {
  vecco<double, 3> a = anchor;
  body.local_to_world(a);
  const int n = static_cast<int>(links.size()) + 1;
  if (trail.empty()) {
    trail_head = 0;
    trail.push_back(a);
    double total = 0;
    for (const link& l : links) {
      vecco<double, 3> w = l.position;
      body.local_to_world(w);
      trail.push_back(w);
      total += l.length;
    }
    trail_spacing = total / static_cast<double>(links.size());
  }
  if (distance(trail[static_cast<size_t>(trail_head)], a) > trail_spacing) {
    trail_head = (trail_head + n - 1) % n;  // overwrites the oldest point
    trail[static_cast<size_t>(trail_head)] = a;
  }

  // The ring runs from the newest point to the oldest: with n of 4 and the head at 3 the order is
  // 3, 0, 1, 2, so stop is 2.
  const int stop = (trail_head + n - 1) % n;
  int cur = trail_head;
  double acc = distance(a, trail[static_cast<size_t>(cur)]);
  double target = 0;
  vecco<double, 3> prev = a;
  for (link& l : links) {
    target += l.length;
    int next;
    double seg;
    for (;;) {
      next = (cur + 1) % n;
      seg = distance(trail[static_cast<size_t>(next)], trail[static_cast<size_t>(cur)]);
      // Walks back along the trail to the segment holding the target distance. cur never reaches
      // stop, so the walk cannot wrap round to the newest point; a trail too short for the chain
      // is extended straight past its oldest point.
      if (acc + seg >= target || next == stop) break;
      acc += seg;
      cur = next;
    }
    // With acc 0.2, a segment of 1 and a target of 0.7, t is 0.5. The guard avoids dividing by
    // zero when two trail points coincide.
    const double t = seg > 0 ? (target - acc) / seg : 0;
    const vecco<double, 3>& from = trail[static_cast<size_t>(cur)];
    const vecco<double, 3>& to = trail[static_cast<size_t>(next)];
    // Links take the anchor's current height, whatever heights the trail has.
    const vecco<double, 3> w{{(1 - t) * from[0] + t * to[0], (1 - t) * from[1] + t * to[1], a[2]}};
    l.position = w;
    body.rotate_to_local(l.position);
    l.yaw = std::atan2(w[1] - prev[1], w[0] - prev[0]) - body.face_angle;
    prev = w;
  }
}

void renderable_chain::render(particle*, rstate* rs) {
  const bool colour_picking = rs->pass == 12 && !rs->select_flag;
  if (colour_picking) {
    rs->flat_color_on();
  } else {
    glColor4f(1, 1, 1, 1);
    glEnable(GL_COLOR_MATERIAL);
    if (has_texture) {
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, texture->gl_name);
    }
  }
  for (const link& l : links) {
    glPushMatrix();
    glTranslated(l.position[0], l.position[1], l.position[2]);
    glRotated(l.yaw * 180 / pi, 0, 0, 1);
    // Left out in colour picking, which needs the flat colour set above.
    if (!colour_picking) glColor4f(l.color.r, l.color.g, l.color.b, l.color.a);
    glCallList(static_cast<GLuint>(l.list->list));
    glPopMatrix();
  }
  if (colour_picking) {
    rs->flat_color_off();
  } else {
    glDisable(GL_COLOR_MATERIAL);
    glColor4f(1, 1, 1, 1);
    if (has_texture) glDisable(GL_TEXTURE_2D);
  }
}

void renderable_chain::get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) {
  for (const link& l : links)
    for (int i = 0; i < 3; ++i) {
      lo[i] = std::min(lo[i], l.position[i]);
      hi[i] = std::max(hi[i], l.position[i]);
    }
}
