/*
 * Builds a box mesh from a Lua table, reworks its texture coordinates and normals, and records it
 * into two display lists through draw_mesh. After that the mesh is no longer consulted for
 * drawing: update only moves the colour, and render picks a list by pass and sets the colour
 * before calling it. Each change to the mesh therefore has to come before the recording at the end
 * of lua_init.
 */
#include "renderable_cube.h"

#include <GL/glew.h>

#include <cmath>

#include "util/loader.h"
#include "util/luahelp.h"
#include "util/rngen.h"
#include "util/rstate.h"

void renderable_cube::lua_init(lua_State* L) {
  has_texture = false;
  const std::string name = luahelp::table_get_string(L, "texture", "");
  if (!name.empty()) {
    texture = loader_instance->load_texture(name, true, false);
    // A load that gives an empty handle leaves the flag false, and texture->gl_name is read only
    // where the flag is true.
    has_texture = static_cast<bool>(texture);
  }
  // Every random draw, the mesh builder's included, comes from this stream.
  rngen stream;
  stream.seed(static_cast<uint32_t>(luahelp::table_get_int(L, "seed", 10)));

  double_sided_flag = luahelp::table_get_bool(L, "double_sided_flag", false);
  disable_lighting_flag = luahelp::table_get_bool(L, "disable_lighting_flag", false);
  radius = luahelp::table_get_vec3(L, "radius", {{1, 1, 1}});
  center = luahelp::table_get_vec3(L, "center", {{0, 0, 0}});
  color = luahelp::table_get_fcolor(L, "color", {1, 1, 1, 1});
  color_rate = luahelp::table_get_fcolor(L, "color_rate", {0, 0, 0, 0});
  const int texture_mode = mesh_get_cube_texture_mode(luahelp::table_get_string(L, "cube_texture_mode", "none"));
  const int skip_faces = luahelp::table_get_faces(L, "skip_faces");
  // The same stream goes on to the normal_fudge loop, so moving either one changes what a given
  // seed produces.
  mesh_add_cube(mesh, radius[0], radius[1], radius[2], center[0], center[1], center[2], stream, skip_faces,
                texture_mode);

  const float spin = static_cast<float>(luahelp::table_get_number(L, "texcoord_spin_theta", 0));
  if (spin != 0) {
    const double c = std::cos(double(spin)), s = std::sin(double(spin));
    for (mesh::vertex& v : mesh.vertices) {
      // Both old coordinates are saved first, because v.u is overwritten before v.v is worked out.
      // The turn is about (0, 0) in texture space: a quarter turn takes (1, 0) to (0, -1).
      const double u = v.u, t = v.v;
      v.u = static_cast<float>(u * c + t * s);
      v.v = static_cast<float>(-u * s + t * c);
    }
  }

  const double fudge = luahelp::table_get_number(L, "normal_fudge", 0);
  if (fudge > 0) {
    for (mesh::vertex& v : mesh.vertices) {
      const double r1 = stream.uniform(), r2 = stream.uniform(), r3 = stream.uniform();
      // 2r - 1 centres the draw on zero: a draw of 0.75 with a fudge of 0.2 adds 0.1.
      v.nz += static_cast<float>((2 * r1 - 1) * fudge);
      v.ny += static_cast<float>((2 * r2 - 1) * fudge);
      v.nx += static_cast<float>((2 * r3 - 1) * fudge);
      const double length = std::sqrt(0.0 + double(v.nx) * v.nx + double(v.ny) * v.ny + double(v.nz) * v.nz);
      // A normal cancelled to exactly zero has no direction and would divide by zero, so it
      // becomes +x.
      if (length == 0) {
        v.nx = 1, v.ny = 0, v.nz = 0;
      } else {
        v.nx = static_cast<float>(v.nx / length);
        v.ny = static_cast<float>(v.ny / length);
        v.nz = static_cast<float>(v.nz / length);
      }
    }
  }

  const double round = luahelp::table_get_number(L, "normal_sphere_perturb", 0);
  if (round > 0) mesh_round_normals(mesh, round);

  const float scale = static_cast<float>(luahelp::table_get_number(L, "texcoord_scale", 1));
  if (scale != 1)
    for (mesh::vertex& v : mesh.vertices) {
      v.u *= scale;
      v.v *= scale;
    }

  // Recording copies the vertices and the current flags and texture name; later changes to them
  // don't show until the lists are recorded again.
  textured_list = record_displaylist([&] { draw_mesh(true); });
  plain_list = record_displaylist([&] { draw_mesh(false); });
}

void renderable_cube::draw_mesh(bool textured) const {
  const bool texturing = textured && has_texture;
  if (texturing) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture->gl_name);
  }
  // Culling is switched back on afterwards, not restored, so the lists count on it being enabled
  // around them.
  if (double_sided_flag) glDisable(GL_CULL_FACE);
  mesh_draw_triangles(mesh);
  if (double_sided_flag) glEnable(GL_CULL_FACE);
  if (texturing) glDisable(GL_TEXTURE_2D);
}

void renderable_cube::update(particle*, double dt) {
  const float step = static_cast<float>(dt);
  // Nothing clamps the components here: a rate of -0.5 takes alpha from 1 to 0 in two seconds and
  // then below it.
  color.r += step * color_rate.r;
  color.g += step * color_rate.g;
  color.b += step * color_rate.b;
  color.a += step * color_rate.a;
}

void renderable_cube::render(particle*, rstate* rs) {
  // With select_flag set, pass 12 takes the ordinary path below.
  if (rs->pass == 12 && !rs->select_flag) {
    rs->flat_color_on();
    if (has_texture) rs->begin_texture_alpha(texture->gl_name);
    glCallList(static_cast<GLuint>(plain_list->list));
    if (has_texture) rs->end_texture_alpha();
    rs->flat_color_off();
    return;
  }
  glEnable(GL_BLEND);
  if (disable_lighting_flag) glDisable(GL_LIGHTING);
  // With lighting on, glColor reaches the material only through GL_COLOR_MATERIAL.
  glEnable(GL_COLOR_MATERIAL);
  glColor4f(color.r, color.g, color.b, color.a);
  glCallList(static_cast<GLuint>(textured_list->list));
  glColor4f(1, 1, 1, 1);
  glDisable(GL_COLOR_MATERIAL);
  if (disable_lighting_flag) glEnable(GL_LIGHTING);
  glDisable(GL_BLEND);
}

void renderable_cube::get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) {
  for (int i = 0; i < 3; ++i) {
    lo[i] = center[i] - radius[i];
    hi[i] = center[i] + radius[i];
  }
}
