/*
 * Builds a splash once in lua_init and afterwards only fades and draws it. The seeded generator
 * picks the number of drops, then each drop's place, size, colour and fade. update lowers each
 * alpha and copies it into the colour that render passes to OpenGL, while the quads themselves
 * stay where they were laid.
 */
#include "renderable_water.h"

#include <GL/glew.h>

#include <algorithm>

#include "util/loader.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/rngen.h"
#include "util/rstate.h"

void renderable_water::lua_init(lua_State* L) {
  rngen rng;  // only while loading
  rng.seed(static_cast<uint64_t>(static_cast<int64_t>(luahelp::table_get_int(L, "seed", 1))));
  const double splash_radius = luahelp::table_get_number(L, "splash_radius", 1);
  const double splash_density = luahelp::table_get_number(L, "splash_density", 4);
  const std::string name = luahelp::table_get_string(L, "swatch", "data/swatch/water1.png");
  ref<image> swatch = loader_instance->load_image(name);
  if (!swatch) {
    log_line('*', "renderable water lua init fatal: couldn't load swatch ``", name, "''");
    // drops is still empty here, so the splash draws nothing.
    return;
  }
  const double drop_radius = luahelp::table_get_number(L, "drop_radius", 0.5);
  const double drop_range = luahelp::table_get_number(L, "drop_range", 0.25);
  const double drop_alpha = luahelp::table_get_number(L, "drop_alpha", 0.75);
  const double alpha_time = luahelp::table_get_number(L, "alpha_time", 2.5);
  // The default rate takes a full alpha of 1 to 0 in alpha_time seconds: -0.4 per second for 2.5.
  const double alpha_rate = luahelp::table_get_number(L, "alpha_rate", -1 / alpha_time);
  double z = luahelp::table_get_number(L, "loft", -0.1);

  const double r = splash_radius * (1 + 0.25 * rng.uniform());
  // With the default radius and density and draws between 0 and 1, r is 1 to 1.25 and the count 4
  // to 7.
  int count = luahelp::truncate_to_int(r * r * (1 + 0.25 * rng.uniform()) * splash_density);
  if (count > max_drops) {
    log_line('!', "renderable water lua init warning: ", count, " drops are more than ", max_drops, "; making ",
             max_drops);
    count = max_drops;
  }
  for (int i = 0; i < count; ++i) {
    // The draws of all drops come from one sequence, so adding, removing or moving one changes the
    // splash that a given seed produces.
    const double a = rng.uniform(), b = rng.uniform();
    vecco<double, 3> centre{{2 * rng.uniform() - 1, 2 * rng.uniform() - 1, 0}};
    // The distance is uniform along the radius, not over the area, so drops crowd towards the
    // centre.
    centre.set_length(b * r);  // a point of the disc
    const double s = (1 + drop_range * rng.uniform()) * drop_radius;
    z += (2 * a - 1) * 0.0025;  // each drop a small step above or below the one before
    const double cx = centre[0], cy = centre[1];
    drop d;
    const double corners[4][3] = {{cx - s, cy + s, z}, {cx + s, cy + s, z}, {cx + s, cy - s, z}, {cx - s, cy - s, z}};
    std::copy(&corners[0][0], &corners[0][0] + 12, &d.corners[0][0]);
    const int px = rng.int_below(swatch->width), py = rng.int_below(swatch->height);
    const vecco<float, 4> pixel = swatch->get_pixel(px, py);
    d.color = {pixel[0], pixel[1], pixel[2], pixel[3]};
    d.alpha = (0.75 + 0.5 * rng.uniform()) * drop_alpha;
    // With the defaults, alpha starts between 0.5625 and 0.9375 and falls by 0.3 to 0.5 per
    // second, so a drop is gone after about 1.1 to 3.1 seconds.
    d.alpha_rate = (0.75 + 0.5 * rng.uniform()) * alpha_rate;
    drops.push_back(d);
  }
}

void renderable_water::update(particle*, double dt) {
  for (drop& d : drops) {
    const double a = d.alpha + d.alpha_rate * dt;
    d.alpha = a > 0 ? a : 0;
    d.color.a = static_cast<float>(d.alpha);
  }
}

void renderable_water::render(particle*, rstate* rs) {
  if (rs->pass == 12) return;  // a splash is not pickable
  glEnable(GL_BLEND);
  glEnable(GL_COLOR_MATERIAL);
  glBegin(GL_QUADS);
  glNormal3f(0, 0, -1);
  for (const drop& d : drops) {
    glColor4f(d.color.r, d.color.g, d.color.b, d.color.a);
    for (const auto& c : d.corners) glVertex3dv(c);
  }
  glEnd();
  glDisable(GL_COLOR_MATERIAL);
  glDisable(GL_BLEND);
}

void renderable_water::get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) {
  // Nothing resets the box here: the caller must pass lo and hi already set.
  for (const drop& d : drops)
    for (const auto& c : d.corners)
      for (int i = 0; i < 2; ++i) {
        lo[i] = std::min(lo[i], c[i]);
        hi[i] = std::max(hi[i], c[i]);
      }
}
