/*
 * Turns the Lua list into boxes with precomputed corners, then records their drawing twice: once
 * with colours and texture state, once with geometry, normals and texture coordinates alone.
 * render only chooses between the two lists, the plain one being for colour picking. Corners,
 * colours, offsets and the texture name are fixed at recording time, so a change to any of them
 * shows only after both lists are recorded again.
 */
#include "renderable_multicube.h"

#include <GL/glew.h>

#include <algorithm>

#include "util/loader.h"
#include "util/luahelp.h"
#include "util/rstate.h"

namespace {

// One face: its normal, then per vertex the corner and which of the two
// texture extents are added to the offset.
struct face {
  float normal[3];
  struct {
    int corner;
    bool add_u, add_v;
  } vertices[4];
  int u_axis, v_axis;  // the half extents along u and v
};

// Corner numbers are bit patterns matching the loop in lua_init: bit 0 set is +x, bit 1 set is -y,
// bit 2 set is +z. Corner 5 (bits 0 and 2) is therefore +x, +y, +z, and the first face, toward +z,
// uses just the corners with bit 2 set.
const face faces[6] = {
    {{0, 0, 1}, {{6, false, true}, {7, true, true}, {5, true, false}, {4, false, false}}, 0, 1},
    {{0, 0, -1}, {{1, true, false}, {3, true, true}, {2, false, true}, {0, false, false}}, 0, 1},
    {{-1, 0, 0}, {{6, true, true}, {4, false, true}, {0, false, false}, {2, true, false}}, 1, 2},
    {{1, 0, 0}, {{5, true, true}, {7, true, false}, {3, false, false}, {1, false, true}}, 1, 2},
    {{0, 1, 0}, {{1, true, false}, {0, false, false}, {4, false, true}, {5, true, true}}, 0, 2},
    {{0, -1, 0}, {{7, true, true}, {6, false, true}, {2, false, false}, {3, true, false}}, 0, 2},
};

}  // namespace

void renderable_multicube::lua_init(lua_State* L) {
  texture = loader_instance->load_texture(luahelp::table_get_string(L, "texture", ""), true, false);
  texture_scale_factor = static_cast<float>(luahelp::table_get_number(L, "texture_scale_factor", 1));
  // Each accepted cube takes two draws in list order, so inserting a cube changes the texture
  // offsets of those after it.
  rng.seed(static_cast<uint32_t>(luahelp::table_get_int(L, "seed", 0)));

  cubes.clear();
  luahelp::for_each_list_element(L, "cubes", [&](int) {
    // A string reads as a table without keys (a cube of size 0 at the
    // origin); other values cannot be indexed and are skipped, drawing nothing.
    if (!lua_istable(L, -1) && lua_type(L, -1) != LUA_TSTRING) return;
    cube c{};
    const vecco<double, 3> center = luahelp::table_get_vec3(L, "center", {{0, 0, 0}});
    const vecco<double, 3> radius = luahelp::table_get_vec3(L, "radius", {{0, 0, 0}});
    for (int i = 0; i < 3; ++i) {
      c.center[i] = static_cast<float>(center[i]);
      c.radius[i] = static_cast<float>(radius[i]);
    }
    // Maps a draw onto -100 to 100: 0.75 becomes (1.5 - 1) * 100 = 50. The u draw comes before the
    // v draw, and swapping them would change the look for a given seed.
    const double r1 = rng.uniform();
    c.texture_offset[0] = static_cast<float>((2 * r1 - 1) * 100);
    const double r2 = rng.uniform();
    c.texture_offset[1] = static_cast<float>((2 * r2 - 1) * 100);
    const fcolor color = luahelp::table_get_fcolor(L, "color", {1, 1, 1, 1});
    c.color[0] = color.r, c.color[1] = color.g, c.color[2] = color.b, c.color[3] = color.a;
    cubes.push_back(c);
  });

  for (cube& c : cubes)
    for (int k = 0; k < 8; ++k) {
      const float s[3] = {k & 1 ? 1.0f : -1.0f, k & 2 ? -1.0f : 1.0f, k & 4 ? 1.0f : -1.0f};
      for (int i = 0; i < 3; ++i) {
        c.corners[k][i] = c.center[i] + s[i] * c.radius[i];
        bounds_lo[i] = std::min(static_cast<float>(bounds_lo[i]), c.corners[k][i]);
        bounds_hi[i] = std::max(static_cast<float>(bounds_hi[i]), c.corners[k][i]);
      }
    }

  // The corners must be complete by now, because glVertex3fv copies its values while a list is
  // being recorded.
  textured_list = record_displaylist([&] { draw_cubes(true); });
  plain_list = record_displaylist([&] { draw_cubes(false); });
}

void renderable_multicube::draw_cubes(bool textured) const {
  if (textured) {
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_TEXTURE_2D);
    // Name 0 lets the recording go through without a texture; render then never calls either list.
    glBindTexture(GL_TEXTURE_2D, texture ? texture->gl_name : 0);
  }
  const float h = 0.5f * texture_scale_factor;
  glBegin(GL_QUADS);
  for (const cube& c : cubes) {
    if (textured) glColor4fv(c.color);
    // Texture span of a whole face side: a half extent of 4 with scale factor 0.5 gives 4 * 0.25 =
    // 1 texture unit over 8 units of length.
    const float extent[3] = {c.radius[0] * h, c.radius[1] * h, c.radius[2] * h};
    const float ou = c.texture_offset[0], ov = c.texture_offset[1];
    for (const face& f : faces) {
      glNormal3fv(f.normal);
      for (const auto& v : f.vertices) {
        glTexCoord2f(v.add_u ? ou + extent[f.u_axis] : ou, v.add_v ? ov + extent[f.v_axis] : ov);
        glVertex3fv(c.corners[v.corner]);
      }
    }
  }
  glEnd();
  if (textured) {
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_COLOR_MATERIAL);
    // The current colour outlives the list, so without this the last cube would tint whatever is
    // drawn next without a colour of its own.
    glColor4f(1, 1, 1, 1);
  }
}

void renderable_multicube::render(particle*, rstate* rs) {
  if (!texture) return;
  if (rs->pass == 12 && !rs->select_flag) {
    rs->flat_color_on();
    rs->begin_texture_alpha(texture->gl_name);
    // The plain list sets neither colour nor texture state, which leaves the flat colour and alpha
    // setup made just above in force.
    glCallList(static_cast<GLuint>(plain_list->list));
    rs->end_texture_alpha();
    rs->flat_color_off();
    return;
  }
  glCallList(static_cast<GLuint>(textured_list->list));
}

void renderable_multicube::get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) {
  lo = bounds_lo;
  hi = bounds_hi;
}
