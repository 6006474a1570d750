/*
 * Builds one quad from the image's size and draws it either blended and coloured or, for colour
 * picking, with a flat colour and the texture's alpha. lua_init computes the corners once for the
 * flat and upright forms, while a billboard overwrites the same corners on every draw from the
 * view vectors in rstate. update only advances the pulse phase, which draw_quad turns into alpha.
 * The four corner slots run around the quad, and each keeps its texture coordinate whatever
 * position it holds.
 */
#include "renderable_picture.h"

#include <GL/glew.h>

#include <cmath>
#include <utility>

#include "util/loader.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/rstate.h"

namespace {

constexpr double pi = 3.14159265358979323846;

void set(double* corner, double x, double y, double z) {
  corner[0] = x;
  corner[1] = y;
  corner[2] = z;
}

}  // namespace

void renderable_picture::lua_init(lua_State* L) {
  const std::string name = luahelp::table_get_string(L, "texture", "");
  if (name.empty()) {
    log_line('*', "renderable picture lua init fatal: texture not specified!");
    return;
  }
  texture = loader_instance->load_texture(name, true, false);
  if (!texture) {
    log_line('*', "renderable picture lua init fatal: couldn't load texture ``", name, "''");
    return;
  }

  const vecco<double, 3> o = luahelp::table_get_vec3(L, "offset", {{0, 0, 0}});
  for (int i = 0; i < 3; ++i) offset[i] = o[i];
  const auto s = luahelp::table_get_vec2(L, "scale", {1, 1});
  scale[0] = s.first;
  scale[1] = s.second;
  // An image 200 pixels wide with scale 0.01 gives a half width of 200 * 0.01 / 2 = 1.
  half_width = texture->width * scale[0] / 2;
  half_height = texture->height * scale[1] / 2;
  loft = luahelp::table_get_number(L, "loft", -0.5);
  fronting = luahelp::table_get_number(L, "fronting", 0);
  upright_flag = luahelp::table_get_bool(L, "upright_flag", false);
  billboard_flag = luahelp::table_get_bool(L, "billboard_flag", false);
  nocull_flag = luahelp::table_get_bool(L, "nocull_flag", false);
  blend_add_flag = luahelp::table_get_bool(L, "blend_add_flag", false);
  const fcolor c = luahelp::table_get_fcolor(L, "color", {1, 1, 1, 1});
  color[0] = c.r, color[1] = c.g, color[2] = c.b, color[3] = c.a;
  const bool reverse_winding = luahelp::table_get_bool(L, "reverse_winding_flag", false);
  pulse_alpha_flag = luahelp::table_get_bool(L, "pulse_alpha_flag", false);
  pulse_alpha_rate = luahelp::table_get_number(L, "pulse_alpha_rate", 0);
  pulse_phase = 0;
  shadow_casting_flag = luahelp::table_get_bool(L, "shadow_casting_flag", false);

  const double ox = offset[0], oy = offset[1], oz = offset[2], hw = half_width, hh = half_height;
  // An upright quad stands in a plane of constant x with its lower edge at the loft and rises
  // toward smaller z. With no offset, loft -0.5 and half height 1, it reaches from z = -0.5 to z =
  // -2.5. The flat form is centred on the offset instead.
  if (upright_flag) {
    set(corners[0], ox + fronting, oy + hw, oz + loft - 2 * hh);
    set(corners[1], ox + fronting, oy - hw, oz + loft - 2 * hh);
    set(corners[2], ox + fronting, oy - hw, oz + loft);
    set(corners[3], ox + fronting, oy + hw, oz + loft);
  } else {
    set(corners[0], ox - hw, oy - hh, oz + loft);
    set(corners[1], ox + hw, oy - hh, oz + loft);
    set(corners[2], ox + hw, oy + hh, oz + loft);
    set(corners[3], ox - hw, oy + hh, oz + loft);
  }
  // The texture coordinates stay with the slots: the image flips top to bottom.
  if (reverse_winding) {
    // Exchanging slots 0 with 3 and 1 with 2 reverses the direction around the quad, so the other
    // side becomes the front face for culling.
    for (int i = 0; i < 3; ++i) {
      std::swap(corners[0][i], corners[3][i]);
      std::swap(corners[1][i], corners[2][i]);
    }
  }
}

void renderable_picture::update(particle*, double dt) {
  // Wrapping at a full turn leaves the cosine unchanged and keeps the phase small, so it does not
  // lose precision over a long run.
  if (pulse_alpha_flag) pulse_phase = std::fmod(pulse_phase + dt * pulse_alpha_rate, 2 * pi);
}

void renderable_picture::render(particle*, rstate* rs) {
  if (shadow_casting_flag && rs->pass != 10) return;
  if (!texture) return;
  draw_quad(rs);
}

void renderable_picture::draw_quad(rstate* rs) {
  const bool colour_picking = rs->pass == 12 && !rs->select_flag;
  if (colour_picking) {
    rs->flat_color_on();
    rs->begin_texture_alpha(texture->gl_name);
  } else {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture->gl_name);
    glEnable(GL_BLEND);
    if (blend_add_flag) {
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      // Additive quads leave the depth buffer alone, so they do not hide one another or later
      // drawing behind them.
      glDepthMask(GL_FALSE);
    }
    float alpha = color[3];
    // The factor runs from 0.0125 at phase 0 to 1.0125 at phase pi, so a pulse starts almost
    // invisible and never fades out fully.
    if (pulse_alpha_flag) alpha = static_cast<float>(alpha * (0.5 * std::cos(pi + pulse_phase) + 0.5125));
    glColor4f(color[0], color[1], color[2], alpha);
    glEnable(GL_COLOR_MATERIAL);
  }
  if (nocull_flag) glDisable(GL_CULL_FACE);

  // These corners replace the ones from lua_init, so offset, fronting, the upright form and
  // reversed winding have no effect on a billboard's shape.
  if (billboard_flag) {
    const double hw = half_width, hh = half_height;
    for (int i = 0; i < 3; ++i) {
      const double r = rs->right[i], u = rs->up[i], f = rs->forward[i];
      // The quad stands on its lower edge: with half height 1 the top corners lie 2 along up and
      // the bottom ones at 0. The default loft of -0.5 shifts all four by 0.5 along forward.
      corners[0][i] = -hw * r + 2 * hh * u - loft * f;
      corners[1][i] = hw * r + 2 * hh * u - loft * f;
      corners[2][i] = hw * r - loft * f;
      corners[3][i] = -hw * r - loft * f;
    }
  }

  glBegin(GL_QUADS);
  glNormal3f(0, 0, -1);
  glTexCoord2f(0, 1);
  glVertex3dv(corners[3]);
  glTexCoord2f(1, 1);
  glVertex3dv(corners[2]);
  glTexCoord2f(1, 0);
  glVertex3dv(corners[1]);
  glTexCoord2f(0, 0);
  glVertex3dv(corners[0]);
  glEnd();

  if (colour_picking) {
    rs->end_texture_alpha();
    rs->flat_color_off();
  } else {
    glColor4f(1, 1, 1, 1);
    glDisable(GL_COLOR_MATERIAL);
    if (blend_add_flag) {
      // Puts back the usual blend function and depth writes, which later drawing would otherwise
      // inherit in their additive form.
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_TRUE);
    }
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
  }
  // Culling is taken to be on outside this method, since it is switched on here without looking at
  // its earlier state.
  if (nocull_flag) glEnable(GL_CULL_FACE);
}

void renderable_picture::get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) {
  // Unlike a box that grows, lo and hi are overwritten here. An upright picture of half height 1
  // gives z from -2 to 0 and no thickness in x.
  if (!texture) return;
  if (upright_flag) {
    lo = {{0, -half_width, -2 * half_height}};
    hi = {{0, half_width, 0}};
  } else {
    lo = {{-half_width, -half_height, 0}};
    hi = {{half_width, half_height, 0}};
  }
}
