/*
 * Draws grass cards whose bottom edge stays put while the top edge follows one of a few shared
 * sway simulations. lua_init sets up the sways and then the patches, update advances each sway
 * once whatever the number of cards, and render reads the sway positions while filling a single
 * quad batch. Sways and patches draw from one generator, so the order of those steps decides which
 * values a card gets for a given seed.
 */
#include "renderable_multigrass.h"

#include <GL/glew.h>

#include <algorithm>

#include "util/loader.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/rstate.h"

void renderable_multigrass::lua_init(lua_State* L) {
  rng.seed(static_cast<uint64_t>(static_cast<int64_t>(luahelp::table_get_int(L, "seed", 1))));
  const std::string name = luahelp::table_get_string(L, "texture", "");
  texture = loader_instance->load_texture(name, true, false);
  if (!texture) {
    log_line('*', "renderable multigrass lua init fatal: no base texture ``", name, "'' found");
    return;
  }
  bottom_offset = luahelp::table_get_vec3(L, "bottom_offset", {{0, 0, 0}});

  sways.clear();
  sway_count = 5;
  for (int i = 0; i < sway_count; ++i) {
    ref<swaysim> s(new swaysim);
    // The random draw is the only argument that differs from sway to sway; the other parameters
    // are shared.
    s->setup(rng.int_below(10000000), 1, 0.5, 3, 0.95, 0.2, 0.2, 3, 0.1);
    sways.push_back(s);
  }

  patches.clear();
  luahelp::for_each_list_element(L, "patches", [&](int) {
    patch p;
    p.center = luahelp::table_get_vec3(L, "center", {{0, 0, 0}});
    p.length = luahelp::table_get_number(L, "length", 0);
    p.height = luahelp::table_get_number(L, "height", 0);
    p.color = luahelp::table_get_fcolor(L, "color", {1, 1, 1, 1});
    // Starts each card at its own place across the texture, so that equal cards do not look alike.
    p.u_offset = rng.uniform();
    // The box takes the cards at rest: neither the sway nor bottom_offset enters it.
    bounds_lo[0] = std::min(bounds_lo[0], p.center[0] - p.length);
    bounds_hi[0] = std::max(bounds_hi[0], p.center[0] + p.length);
    bounds_lo[1] = std::min(bounds_lo[1], p.center[1] - p.length);
    bounds_hi[1] = std::max(bounds_hi[1], p.center[1] + p.length);
    bounds_hi[2] = std::max(bounds_hi[2], p.center[2]);
    bounds_lo[2] = std::min(bounds_lo[2], p.center[2] - p.height);
    // Kept within the sways whatever the integer draw's edge gives.
    p.sway_index = std::min(rng.int_below(sway_count), sway_count - 1);
    patches.push_back(p);
  });
}

void renderable_multigrass::update(particle* body, double dt) {
  for (ref<swaysim>& s : sways) s->update(body, dt);
}

void renderable_multigrass::render(particle*, rstate* rs) {
  if (!texture) return;
  const bool colour_picking = rs->pass == 12 && !rs->select_flag;
  if (colour_picking) {
    rs->flat_color_on();
  } else {
    glBindTexture(GL_TEXTURE_2D, texture->gl_name);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_BLEND);
  }
  glNormal3f(0, 0, -1);
  // State such as blending or texture binding cannot change between glBegin and glEnd, so it is
  // all set before the batch and only colours, texture coordinates and vertices vary per card.
  glBegin(GL_QUADS);
  const double bx = bottom_offset[0], by = bottom_offset[1];
  for (const patch& p : patches) {
    const double x = p.center[0], y = p.center[1], z = p.center[2], l = p.length, h = p.height, u = p.u_offset;
    // Only the first component of the sway is used, as a shift along x. Both top vertices get the
    // same shift, so the top edge slides without stretching.
    const double s = sways[static_cast<size_t>(p.sway_index)]->position[0];
    if (!colour_picking) glColor4f(p.color.r, p.color.g, p.color.b, p.color.a);
    // Texture density is fixed at half a unit per unit of length, or a quarter of the full width.
    // A half width of 2 spans 4 units and runs from u to u + 1; a height of 1 runs from 1 at the
    // bottom to 0.5 at the top.
    glTexCoord2f(static_cast<float>(0.5 * l + u), 1);
    glVertex3f(static_cast<float>(x + l + bx), static_cast<float>(y + by), static_cast<float>(z));
    glTexCoord2f(static_cast<float>(0.5 * l + u), static_cast<float>(1 - 0.5 * h));
    glVertex3f(static_cast<float>(x + s + l), static_cast<float>(y), static_cast<float>(z - h));
    glTexCoord2f(static_cast<float>(u), static_cast<float>(1 - 0.5 * h));
    glVertex3f(static_cast<float>(x + s - l), static_cast<float>(y), static_cast<float>(z - h));
    glTexCoord2f(static_cast<float>(u), 1);
    glVertex3f(static_cast<float>(x - l + bx), static_cast<float>(y + by), static_cast<float>(z));
  }
  glEnd();
  if (colour_picking) {
    rs->flat_color_off();
  } else {
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_COLOR_MATERIAL);
    glColor4f(1, 1, 1, 1);
  }
}

void renderable_multigrass::get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) {
  lo = bounds_lo;
  hi = bounds_hi;
}
