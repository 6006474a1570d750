/*
 * Draws a child renderable at a body and decides which passes it takes part in. render filters by
 * pass using the transparent and casts_shadow flags, and placed_drawing then applies shadow state,
 * moves and turns the child, and adds the marker post in build mode. Updates and bounds go
 * straight to the child.
 */
#include "renderable_physics.h"

#include <GL/glew.h>

#include <cmath>

#include "particle.h"
#include "play.h"
#include "util/luahelp.h"
#include "util/periodic.h"
#include "util/rngen.h"
#include "util/rstate.h"
#include "util/shadowmap.h"
#include "world.h"

namespace {

constexpr double pi = 3.14159265358979323846;

bool in_build_mode() { return cur_playmode == playmode_build; }
// The world's shadow map, while there is one.
shadowmap* world_shadowmap() { return cur_world ? cur_world->shadowmap.get() : nullptr; }

}  // namespace

mesh::object& renderable_physics::debug_mesh() {
  static mesh::object post;
  return post;
}

void renderable_physics::lua_init(lua_State* L) {
  mesh::object& post = debug_mesh();
  // The mesh is shared by all instances, so it is filled only while empty; otherwise each new
  // instance would add another box to it.
  if (post.vertices.empty()) {
    rngen fresh;
    mesh_add_cube(post, 0.1, 0.1, 1.0, 0, 0, -1, fresh, 0, cube_texture_none);
  }
  base = generate_renderable_from_table(L, "base", false);
  vecco<double, 3> lo{{0, 0, 0}}, hi{{0, 0, 0}};
  get_bounds(lo, hi);
  // Needs the base to exist already. A base reaching z = -3 gives 4, which scales the post of
  // height 2 to 8, well above the base.
  debug_height = std::fabs(lo[2]) + 1;

  casts_shadow = luahelp::table_get_number(L, "shadow_alpha", 0) > 0;
  ignore_position = luahelp::table_get_bool(L, "ignore_position_flag", false);
  ignore_rotation = luahelp::table_get_bool(L, "ignore_rotation_flag", false);
  fixed_face_angle = luahelp::table_get_number(L, "fixed_face_angle", 0);
  fixed_face_factor = luahelp::table_get_number(L, "fixed_face_factor", 0);
  receive_shadows = luahelp::table_get_bool(L, "receive_shadows_flag", false);
  transparent = luahelp::table_get_bool(L, "transparent_flag", false);
}

void renderable_physics::update(particle* body, double dt) {
  if (base) base->update(body, dt);
}

void renderable_physics::render(particle* body, rstate* rs) {
  if (!base) return;
  if (!body) {
    base->render(body, rs);
    return;
  }
  switch (rs->pass) {
    // The opaque and transparent passes exclude each other, so a child is never drawn in both.
    case 1:
      if (!transparent) placed_drawing(body, rs, true);
      break;
    case 3:
      if (transparent) placed_drawing(body, rs, true);
      break;
    case 8:
    case 12:
      if (!transparent) placed_drawing(body, rs, false);
      break;
    // Here transparency does not matter: a transparent child that casts a shadow is drawn too.
    case 10:
      if (casts_shadow) placed_drawing(body, rs, false);
      break;
    default:
      break;
  }
}

void renderable_physics::placed_drawing(particle* body, rstate* rs, bool with_shadows) {
  // Looked up once, so the same pointer decides both the setup and the teardown and the two stay
  // paired.
  shadowmap* shadows = with_shadows && receive_shadows && shadows_enabled_flag ? world_shadowmap() : nullptr;
  if (shadows) {
    rs->enable_second_unit();
    shadows->begin_shadowed();
  }
  glPushMatrix();
  // The translation comes before the rotation in the matrix, so the child turns about the body and
  // not about the world origin.
  if (!ignore_position) glTranslated(body->p[0], body->p[1], body->p[2]);
  const double angle =
      ignore_rotation ? wrapped_lerp(fixed_face_angle, body->face_angle, fixed_face_factor, 2 * pi) : body->face_angle;
  // Angles are in radians everywhere but here: glRotated takes degrees, so pi / 2 becomes 90.
  glRotated(angle * 180 / pi, 0, 0, 1);
  base->render(body, rs);
  glPopMatrix();
  if (shadows) {
    shadows->end_shadowed();
    rs->disable_second_unit();
  }

  if (!in_build_mode()) return;
  glEnable(GL_BLEND);
  glDisable(GL_LIGHTING);
  // The post is see-through, so it must not write depth, or it would hide things drawn behind it
  // afterwards.
  glDepthMask(GL_FALSE);
  glColor4f(0.25f, 1, 0.25f, 0.3f);
  glPushMatrix();
  // Always at the body's real position and unturned, even when the child ignores position or
  // rotation.
  glTranslated(body->p[0], body->p[1], body->p[2]);
  glScaled(1, 1, debug_height);
  mesh_draw_triangles(debug_mesh());
  glPopMatrix();
  glColor4f(1, 1, 1, 1);
  glDepthMask(GL_TRUE);
  glEnable(GL_LIGHTING);
  glDisable(GL_BLEND);
}

void renderable_physics::get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) {
  if (base) base->get_bounds(lo, hi);
}
