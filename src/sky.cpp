/*
 * Simulates and draws a sky of stars, a tint for the time of day and drifting clouds. init sets
 * the wind and noise settings before it builds the layers and clouds that use them. Each update
 * moves the noise and clouds, recomputes every cloud's size and opacity and sorts them, and render
 * only reads those results. The stencil's lowest bit ties the passes together: it decides which
 * pixels the background and clouds may still touch.
 */
#include "sky.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "game_rn.h"
#include "util/loader.h"
#include "util/log.h"
#include "util/viewport.h"

namespace {

const char* const default_color_image = "data/environment/sky_color.png";
const char* const default_alpha_image = "data/environment/sky_alpha.png";

double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

void draw_sky_quad() {
  glBegin(GL_QUADS);
  glTexCoord2d(0, 0);
  glVertex3d(-10, -10, -10);
  glTexCoord2d(1, 0);
  glVertex3d(10, -10, -10);
  glTexCoord2d(1, 1);
  glVertex3d(10, 10, -10);
  glTexCoord2d(0, 1);
  glVertex3d(-10, 10, -10);
  glEnd();
}

}  // namespace

// With a height of 500 the grid step is 0.02: 1.23 becomes 61.5 steps, then 61, then 1.22.
// Negative values also go down, so -1.23 gives -1.24.
double sky::snap(double v) {
  const double h = view_height;
  if (h == 0) return v;
  return std::floor(v * h / 10) * 10 / h;
}

// Nothing up to opacity 0.75, then a linear rise to 0.1 at full opacity. At 0.875, k is 0.5 and
// the size 0.05, which snaps to 0.04 at height 500. A size under one grid step snaps to 0.
double sky::highlight_size(double opacity) {
  const double k = (opacity - 0.75) * 4;
  return snap(k > 1 ? 0.1 : (k < 0 ? 0 : k * 0.1));
}

void sky::init() {
  rng.seed(static_cast<uint64_t>(game::draw_RN_seed()));
  stars_texture =
      loader_instance ? loader_instance->load_texture("data/environment/stars.png", false, true) : ref<texture>();
  // Without stars the sky still needs its layers and clouds: every update and render reads them.
  if (!stars_texture) log_line('*', "sky init fatal: couldn't load stars");
  set_color_images(default_color_image, default_alpha_image);
  darken_amount = 0;
  wind = {{0.15, 0, 0}};
  current_layer = 0;
  phase = 0;
  noise_scale = 0.4;
  morph_rate = 0.025;
  bias = 0.5;
  // The layers copy noise_scale, so they come after it, and the clouds come last because their
  // density samples both layers.
  rebuild_layer(0);
  rebuild_layer(1);
  generate_clouds(1);
}

// A failed load also drops the image held before. Without the alpha image the tint is fully
// transparent and no clouds are drawn.
void sky::set_color_images(const std::string& color_name, const std::string& alpha_name) {
  const std::string color = color_name.empty() ? default_color_image : color_name;
  const std::string alpha = alpha_name.empty() ? default_alpha_image : alpha_name;
  color_image = loader_instance ? loader_instance->load_image(color) : ref<image>();
  if (!color_image) log_line('!', "sky init warning: couldn't load sky color image");
  alpha_image = loader_instance ? loader_instance->load_image(alpha) : ref<image>();
  if (!alpha_image) log_line('!', "sky init warning: couldn't load sky alpha image");
}

void sky::set_wind(const vecco<double, 3>& wind_, double noise_scale_, double morph_rate_, double bias_) {
  wind = wind_;
  noise_scale = noise_scale_;
  morph_rate = morph_rate_;
  bias = bias_;
}

void sky::darken(double amount, const fcolor& color) {
  darken_amount = amount;
  darken_color = color;
}

void sky::set_daylight(double day_fraction_, const vecco<double, 3>& light_direction_) {
  day_fraction = day_fraction_;
  light_direction = light_direction_;
}

// Starting again at offset 0 causes no visible jump in update, because the rebuilt layer has just
// become the one with almost no weight.
void sky::rebuild_layer(int index) {
  layer& l = layers[index];
  l.noise = ref<fastnoise>(new fastnoise);
  l.noise->init(rng.int_below(10000000));
  l.offset = {{0, 0, 0}};
  l.scale = noise_scale;
}

void sky::generate_clouds(double density) {
  const int n = rng.int_below(75);
  clouds.clear();
  // The product is truncated: n = 51 at density 0.5 gives 100.5, so 100 clouds. A density of 0 or
  // less leaves none.
  const int count = static_cast<int>((n + 150) * density);
  for (int i = 0; i < count; ++i) {
    clouds.emplace_back();
    make_cloud(clouds.back());
    compute_cloud(clouds.back());
  }
}

void sky::make_cloud(cloud& c) {
  c.size_x = rng.uniform() * 0.6 + 0.7;
  c.size_y = rng.uniform() * 0.6 + 0.7;
  // Wider clouds travel faster: the factor of 0.8 to 1.2 is multiplied by the width.
  c.speed = (rng.uniform() * 0.4 + 0.8) * c.size_x;
  for (int i = 0; i < 3; ++i) c.velocity[i] = wind[i] * c.speed;
  // Because the distance itself is uniform, clouds gather more thickly near the middle than an
  // even spread over the disc would.
  const double r = rng.uniform();
  double x = rng.uniform() * 2 - 1;
  double y = rng.uniform() * 2 - 1;
  double z = 0;
  const double length = std::sqrt(x * x + y * y);
  if (length != 0) {
    // A random direction at distance 10 r.
    const double k = r * 10 / length;
    x *= k;
    y *= k;
    z *= k;
    c.position = {{x, y, z}};
  } else {
    // A zero vector has no direction, and scaling it would divide by zero.
    c.position = {{1, 0, 0}};
  }
}

double sky::layer_value(const layer& l, const vecco<double, 3>& p) const {
  if (!l.noise) return 0;
  // The offset is added before scaling, so it is in the same units as cloud positions.
  const vecco<double, 3> at{
      {(p[0] + l.offset[0]) * l.scale, (p[1] + l.offset[1]) * l.scale, (p[2] + l.offset[2]) * l.scale}};
  return l.noise->get(at);
}

void sky::compute_cloud(cloud& c) const {
  c.draw_x = snap(c.position[0]);
  c.draw_y = snap(c.position[1]);
  const layer& a = layers[current_layer];
  const layer& b = layers[1 - current_layer];
  const double m = (1 - phase) * layer_value(a, c.position) + phase * layer_value(b, c.position);
  // At noise 0.25 the tanh is 0 and bias alone decides: bias 0.5 and size_x 1 give density 0.75
  // and opacity 0.55. Strong noise tends to density 1.5, and weak noise to 0 with that bias. A
  // lower bias can make the density negative, but opacity is then 0 and the cloud is not drawn.
  c.density = (std::tanh((m - 0.25) * 3) * (1 - bias) + bias) * c.size_x * 1.5;
  c.opacity = clamp01(c.density - 0.2);
  c.draw_w = snap(c.density);
  c.draw_h = snap(c.density * c.size_y);
}

void sky::update(double dt) {
  for (layer& l : layers) {
    // The pattern travels at half the wind while clouds move at their own speed, so each cloud
    // drifts through the noise and swells or shrinks.
    l.offset[0] -= wind[0] * 0.5 * dt;
    l.offset[1] -= wind[1] * 0.5 * dt;
    l.offset[2] -= wind[2] * 0.5 * dt;
  }
  phase += morph_rate * dt;
  if (phase > 1) {
    // The shapes reached the other layer: it becomes current and the old one gets new noise.
    const int old = current_layer;
    current_layer = 1 - current_layer;
    rebuild_layer(old);
    // Keeping the overshoot makes the swap smooth: at 1.01 the new current layer gets weight 0.99,
    // close to the full weight it had just reached.
    phase = std::fmod(phase, 1.0);
  }
  for (cloud& c : clouds) {
    for (int i = 0; i < 3; ++i) {
      // Recomputed every update so that a changed wind also moves existing clouds.
      c.velocity[i] = wind[i] * c.speed;
      c.position[i] += c.velocity[i] * dt;
    }
    // A cloud that left the field comes back as a new one from the opposite edge.
    const double x = c.position[0], y = c.position[1];
    if (y > 10) {
      // make_cloud picks a whole new position; only the coordinate across the entry edge is then
      // overwritten, so the cloud enters at a random place along it.
      make_cloud(c);
      c.position[1] = -10;
    } else if (x < -10) {
      make_cloud(c);
      c.position[0] = 10;
    } else if (y < -10) {
      make_cloud(c);
      c.position[1] = 10;
    } else if (x > 10) {
      make_cloud(c);
      c.position[0] = -10;
    }
    // Must follow the respawn, or a replaced cloud would be drawn with its old place and size.
    compute_cloud(c);
  }
  // The most opaque cloud goes first because the stencil lets the first body drawn on a pixel keep
  // it.
  std::sort(clouds.begin(), clouds.end(), [](const cloud& a, const cloud& b) { return a.opacity > b.opacity; });
}

// Needs alpha_image, which both callers check. The colour image is read at the same column, so its
// own width plays no part.
int sky::color_column() const { return static_cast<int>(alpha_image->width * day_fraction); }

void sky::render(int level, int pass) {
  if (pass == 0) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    return;
  }
  glDisable(GL_LIGHTING);
  glDepthMask(GL_FALSE);
  glDisable(GL_DEPTH_TEST);
  if (pass == 4) {
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 1, 1);
    glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
    glColor4f(1, 1, 1, 1);
    // Only the stencil is written here. With every low bit at 1, later background and cloud draws
    // change nothing until the stencil is cleared.
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    draw_sky_quad();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_STENCIL_TEST);
  } else if ((pass == 2 || pass == 6) && (level == -500 || level >= 0)) {
    draw_background();
    draw_clouds();
  }
  // These states are switched on whatever the caller had before, not restored to saved values.
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glEnable(GL_LIGHTING);
}

void sky::draw_background() const {
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_EQUAL, 0, 1);
  // Keeping the stencil unchanged lets stars, tint and darkening stack on the same pixels.
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  glPushMatrix();
  glRotated(360 * day_fraction, 0, 0, 1);

  if (stars_texture) {
    glBindTexture(GL_TEXTURE_2D, stars_texture->gl_name);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
    draw_sky_quad();
    glDisable(GL_TEXTURE_2D);
  }

  float r = 0, g = 0, b = 0, a = 0;
  if (alpha_image) {
    const int c = color_column();
    // Only the first channel of the alpha image counts, as the tint's opacity over the stars.
    a = alpha_image->get_pixel(c, 0)[0];
    // Without the colour image the sky keeps its transparency over black.
    if (color_image) {
      const vecco<float, 4> color = color_image->get_pixel(c, 0);
      r = color[0];
      g = color[1];
      b = color[2];
    }
  }
  // No blend function is set here, so the current one applies; draw_clouds leaves the usual
  // source-alpha blend behind.
  glEnable(GL_BLEND);
  glColor4f(r, g, b, a);
  draw_sky_quad();
  glColor4f(1, 1, 1, 1);
  glDisable(GL_BLEND);

  if (darken_amount > 0) {
    glEnable(GL_BLEND);
    glColor4f(darken_color.r, darken_color.g, darken_color.b, static_cast<float>(darken_amount));
    draw_sky_quad();
    glColor4f(1, 1, 1, 1);
    glDisable(GL_BLEND);
  }

  glPopMatrix();
  glDisable(GL_STENCIL_TEST);
}

void sky::draw_clouds() const {
  if (!alpha_image) return;
  // Each body marks its pixels, so a pixel shows one body and the highlights only a rim.
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_NOTEQUAL, 1, 1);
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);

  const double a = alpha_image->get_pixel(color_column(), 0)[0];
  // Clouds brighten with the sky's opacity: grey runs from 0.15 at 0 to 0.9 at 1, while the glow
  // falls faster, to about 0.24 at 0.5.
  const double grey = a * 0.75 + 0.15;
  const double glow = a * a * 0.95;

  glPushMatrix();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glBegin(GL_QUADS);
  for (const cloud& c : clouds) {
    if (c.opacity == 0) continue;
    glColor4d(grey, grey, grey, c.opacity * c.opacity * 0.85);
    // render has switched depth testing off, so drawing order and the stencil decide what covers
    // what, not z.
    const double z = c.opacity < 0.75 ? -10.02 : -10.0;
    const double hw = c.draw_w * 0.5, hh = c.draw_h * 0.5;
    glVertex3d(c.draw_x + hw, c.draw_y - hh, z);
    glVertex3d(c.draw_x + hw, c.draw_y + hh, z);
    glVertex3d(c.draw_x - hw, c.draw_y + hh, z);
    glVertex3d(c.draw_x - hw, c.draw_y - hh, z);
  }
  glEnd();

  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glBegin(GL_QUADS);
  for (const cloud& c : clouds) {
    if (c.opacity == 0) continue;
    const double s = highlight_size(c.opacity);
    if (s == 0) continue;
    const double t = clamp01((c.opacity - 0.25) / 0.75);
    glColor4d(1, 1, 1, glow * std::sqrt(t));
    const double right = (c.draw_w + s) * 0.5, up = (c.draw_h + s) * 0.5;
    // With s = 0.1 the quad reaches 0.05 past the body on each side, then moves down 0.075. That
    // leaves a rim of 0.125 below and none above; a light x of 1 also shifts it 0.05 left.
    const double dx = -light_direction[0] * s * 0.5, dy = -1.5 * s * 0.5;
    glVertex3d(c.draw_x + right + dx, c.draw_y - up + dy, -10.01);
    glVertex3d(c.draw_x + right + dx, c.draw_y + up + dy, -10.01);
    glVertex3d(c.draw_x - right + dx, c.draw_y + up + dy, -10.01);
    glVertex3d(c.draw_x - right + dx, c.draw_y - up + dy, -10.01);
  }
  glEnd();

  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_BLEND);
  glPopMatrix();
  glDisable(GL_STENCIL_TEST);
}
