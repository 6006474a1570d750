// Sky speed, in one run and one 256 x 256 window:
//   (a) sky::update and sky::render of passes 0 and 2 with the full cloud
//       field, a frame of 1/60 s
//   (b) a plain loop over the same clouds doing the same noise lookups,
//       drift, shape and sort, and drawing the same quads with the same
//       sizes, blend and stencil state and the star texture
// Both end each frame with glFinish. Prints a/b (target at most 1.5),
// measured in paired runs.
#include <GL/glew.h>
#include <GL/glu.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bench_gl_window.h"
#include "game_rn.h"
#include "paired_ratio.h"
#include "sky.h"
#include "util/fastnoise.h"
#include "util/log.h"
#include "util/rngen.h"
#include "util/texture.h"
#include "util/viewport.h"

namespace {

constexpr int side = 256;
constexpr double frame_dt = 1.0 / 60;
constexpr int frames_per_stretch = 20;

struct gl_window : bench_gl_window {
  gl_window() : bench_gl_window(side) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(50, 1, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
};

// The window is built on the first call and kept, so the GL context exists only once something has
// asked for it. Code that makes GL objects must run after this call.
gl_window& window() {
  static gl_window w;
  return w;
}

ref<texture> star_texture() {
  std::vector<unsigned char> pixels(256 * 256 * 4, 0);
  rngen r;
  r.seed(3);
  for (int i = 0; i < 700; ++i) {
    // Picks a random texel and scales by 4 for its byte offset: row 2, column 3 gives (2 * 256 +
    // 3) * 4 = 2060. Two draws may hit the same texel, so 700 is an upper limit on the stars.
    const int at = (r.int_below(256) * 256 + r.int_below(256)) * 4;
    pixels[at] = pixels[at + 1] = pixels[at + 2] = 255;
  }
  // Starts at byte 3, the alpha of the first texel, and steps a texel at a time, so that the black
  // ground is opaque as well as the stars.
  for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
  return create_texture(pixels.data(), 256, 256, GL_RGBA, false, true);
}

ref<image> row_image(float r, float g, float b) {
  ref<image> img(new image);
  img->width = 256;
  img->height = 1;
  img->pixels.assign(256, {{r, g, b, 1}});
  return img;
}

// Our sky, initialised without files: its images are set afterwards.
struct our_sky {
  sky s;
  // The generator is seeded before init(), so whatever init() draws from it repeats from run to
  // run.
  explicit our_sky(const ref<texture>& stars) {
    game::seed_RN(5);
    s.init();
    s.stars_texture = stars;
    s.color_image = row_image(0.35f, 0.6f, 1);
    s.alpha_image = row_image(0.9f, 0, 0);
    s.set_daylight(0.5, {{1, 0, 0}});
  }
  void frame() {
    s.update(frame_dt);
    s.render(0, 0);
    s.render(0, 2);
    glFinish();
  }
};

// The floor: the same clouds and noise, kept and drawn by hand.
struct plain_sky {
  // x and y hold the exact drifting position. The draw fields and opacity start at 0 and are
  // worked out afresh by each update(), so rounding never builds up in the position.
  struct cloud {
    double size_x, size_y, x, y, speed, draw_x, draw_y, opacity, draw_w, draw_h;
  };
  std::vector<cloud> clouds;
  fastnoise noise[2];
  double offset[2] = {0, 0};
  double phase = 0;
  int current = 0;
  rngen rng;
  ref<texture> stars;

  // Takes over the number, sizes, positions and speeds of the real clouds, so it must be built
  // before that sky has been updated. The noise seeds are its own, so the opacities differ from
  // cloud to cloud.
  explicit plain_sky(const sky& copy, const ref<texture>& stars_) : stars(stars_) {
    rng.seed(9);
    noise[0].init(rng.int_below(10000000));
    noise[1].init(rng.int_below(10000000));
    for (const sky::cloud& c : copy.clouds)
      clouds.push_back({c.size_x, c.size_y, c.position[0], c.position[1], c.speed, 0, 0, 0, 0, 0});
  }
  // Rounds down to a grid of 10 / 256 = 0.0390625. For example 0.05 * 25.6 = 1.28 becomes 1 step,
  // or 0.0390625, while 0.03 becomes 0. Negative values go further from zero: -0.01 becomes
  // -0.0390625.
  static double snap(double v) { return std::floor(v * side / 10) * 10 / side; }

  void respawn(cloud& c) {
    c.size_x = rng.uniform() * 0.6 + 0.7;
    c.size_y = rng.uniform() * 0.6 + 0.7;
    c.speed = (rng.uniform() * 0.4 + 0.8) * c.size_x;
    const double r = rng.uniform(), x = rng.uniform() * 2 - 1, y = rng.uniform() * 2 - 1;
    // Dividing by the length of (x, y) leaves only its direction, so the cloud lands r * 10 from
    // the centre. With x = 0.6, y = 0.8 and r = 0.5, k is 5 and the place is (3, 4).
    const double k = r * 10 / std::sqrt(x * x + y * y);
    c.x = x * k;
    c.y = y * k;
  }
  void update() {
    for (double& o : offset) o -= 0.15 * 0.5 * frame_dt;
    phase += 0.025 * frame_dt;
    // At the wrap the current field has a weight of about 0, so it can be given new noise without
    // a visible jump. Swapping the indices then hands the other field, whose weight was about 1,
    // the weight 1 - phase. Subtracting 1 rather than setting 0 keeps the overshoot.
    if (phase > 1) {
      noise[current].init(rng.int_below(10000000));
      offset[current] = 0;
      current = 1 - current;
      phase -= 1;
    }
    for (cloud& c : clouds) {
      c.x += 0.15 * c.speed * frame_dt;
      if (c.x > 10) {
        respawn(c);
        // Must follow respawn(), which sets x as well: the cloud enters at the left edge and keeps
        // only the new y, size and speed.
        c.x = -10;
      }
      const int a = current, b = 1 - current;
      const double va = noise[a].get({{(c.x + offset[a]) * 0.4, c.y * 0.4, 0}});
      const double vb = noise[b].get({{(c.x + offset[b]) * 0.4, c.y * 0.4, 0}});
      const double m = (1 - phase) * va + phase * vb;
      // tanh squeezes the noise into 0 to 1, with 0.25 as the middle. At m = 0.25 and size_x = 1
      // the density is 0.5 * 1.5 = 0.75, which gives opacity 0.55 and a drawn width of snap(0.75)
      // = 0.7421875. A density of 0.2 or less gives opacity 0, and frame() skips the cloud.
      const double density = (std::tanh((m - 0.25) * 3) * 0.5 + 0.5) * c.size_x * 1.5;
      c.opacity = std::clamp(density - 0.2, 0.0, 1.0);
      c.draw_x = snap(c.x);
      c.draw_y = snap(c.y);
      c.draw_w = snap(density);
      c.draw_h = snap(density * c.size_y);
    }
    // The most opaque clouds must come first, because the stencil in frame() lets only the first
    // quad to reach a pixel draw there.
    std::sort(clouds.begin(), clouds.end(), [](const cloud& a, const cloud& b) { return a.opacity > b.opacity; });
  }
  // Reaches 10 units each way at distance 10, where the 50 degree view shows only about 4.66 each
  // way, so it fills the window even when turned by 180 degrees.
  static void quad() {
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
  void frame() {
    update();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_STENCIL_TEST);
    // The background draws where the stencil is still 0 and leaves it at 0, so the clouds start
    // with an unmarked window.
    glStencilFunc(GL_EQUAL, 0, 1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glPushMatrix();
    glRotated(180, 0, 0, 1);
    glBindTexture(GL_TEXTURE_2D, stars->gl_name);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
    quad();
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glColor4f(0.35f, 0.6f, 1, 0.9f);
    quad();
    glDisable(GL_BLEND);
    glPopMatrix();
    // From here each pixel drawn is marked 1 and refused afterwards, so overlapping clouds don't
    // blend with each other. The depth test is off, so the z values below don't decide which cloud
    // wins.
    glStencilFunc(GL_NOTEQUAL, 1, 1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glEnable(GL_BLEND);
    const double grey = 0.9 * 0.75 + 0.15, glow = 0.9 * 0.9 * 0.95;
    glBegin(GL_QUADS);
    for (const cloud& c : clouds) {
      if (c.opacity == 0) continue;
      glColor4d(grey, grey, grey, c.opacity * c.opacity * 0.85);
      const double z = c.opacity < 0.75 ? -10.02 : -10.0, hw = c.draw_w * 0.5, hh = c.draw_h * 0.5;
      glVertex3d(c.draw_x + hw, c.draw_y - hh, z);
      glVertex3d(c.draw_x + hw, c.draw_y + hh, z);
      glVertex3d(c.draw_x - hw, c.draw_y + hh, z);
      glVertex3d(c.draw_x - hw, c.draw_y - hh, z);
    }
    glEnd();
    // The glow adds light and runs under the same stencil rule, so it shows only on pixels that no
    // cloud has covered.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glBegin(GL_QUADS);
    for (const cloud& c : clouds) {
      if (c.opacity == 0) continue;
      const double k = (c.opacity - 0.75) * 4;
      // The rim grows from 0 at opacity 0.75 to snap(0.1) at 1. At 0.9, k is 0.6 and 0.06 snaps to
      // 0.0390625; at 0.8, 0.02 snaps to 0 and the cloud gets no rim.
      const double s = snap(k > 1 ? 0.1 : (k < 0 ? 0 : k * 0.1));
      if (s == 0) continue;
      glColor4d(1, 1, 1, glow * std::sqrt(std::clamp((c.opacity - 0.25) / 0.75, 0.0, 1.0)));
      // The quad is s larger than the cloud and shifted left and down. Its right edge falls on the
      // cloud's own, while the left one stands out by s and the lower one by 1.25 * s.
      const double r = (c.draw_w + s) * 0.5, u = (c.draw_h + s) * 0.5, dx = -s * 0.5, dy = -0.75 * s;
      glVertex3d(c.draw_x + r + dx, c.draw_y - u + dy, -10.01);
      glVertex3d(c.draw_x + r + dx, c.draw_y + u + dy, -10.01);
      glVertex3d(c.draw_x - r + dx, c.draw_y + u + dy, -10.01);
      glVertex3d(c.draw_x - r + dx, c.draw_y - u + dy, -10.01);
    }
    glEnd();
    // Put back because the next frame's tint and cloud passes enable blending without choosing a
    // function.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_LIGHTING);
    glFinish();
  }
};

struct scenes {
  ref<texture> stars;
  our_sky* ours;
  plain_sky* plain;
  // The order matters: textures need the window's context, and the plain sky copies the clouds of
  // the real one.
  scenes() {
    window();
    stars = star_texture();
    ours = new our_sky(stars);
    plain = new plain_sky(ours->s, stars);
  }
};

scenes& both() {
  static scenes s;
  return s;
}

void BM_a_sky_frame(benchmark::State& state) {
  our_sky& s = *both().ours;
  for (auto _ : state) s.frame();
  state.counters["clouds"] = static_cast<double>(s.s.clouds.size());
}

void BM_b_plain_frame(benchmark::State& state) {
  plain_sky& p = *both().plain;
  for (auto _ : state) p.frame();
}

// Paired: the two sides alternate every 20 frames, each stretch timed on the
// wall clock (the GL driver draws on threads of its own), so that a busy spell
// of a shared machine falls on both.
void BM_ab_paired(benchmark::State& state) {
  our_sky& s = *both().ours;
  plain_sky& p = *both().plain;
  double a = 0, b = 0;
  for (auto _ : state)
    time_stretch(
        frames_per_stretch, [&] { s.frame(); }, [&] { p.frame(); }, a, b);
  state.counters["a_over_b"] = a / b;
}

BENCHMARK(BM_a_sky_frame)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->Apply(unpaired);
BENCHMARK(BM_b_plain_frame)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->Apply(unpaired);
BENCHMARK(BM_ab_paired)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Apply(paired);

}  // namespace

int main(int argc, char** argv) {
  if (!benchmark_init(argc, argv)) return 1;
  // Done before the benchmarks run, since the first of them builds the scenes and seeds the
  // generator there.
  game::init_RN();
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print("a_over_b", "sky update and render / plain floor (a/b)", "at most 1.5");
  benchmark::Shutdown();
  return reporter.exit_code();
}
