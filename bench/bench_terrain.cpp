// Terrain speed, in one run:
//   refresh: terrain::refresh_points and terrain::refresh_mesh of a 49 x 49
//     bumped hill terrain with a shore, against a plain loop over flat arrays
//     doing the same bump, colours, three smoothing passes, shore blend,
//     on-top test, mesh averaging with random texture coordinates and two
//     dilation passes (target at most 2)
//   draw: terrain::render of pass 1 in a 256 x 256 window, against calling
//     the terrain's main display list directly (target at most 1.1); both
//     end each frame with glFinish
// Each prints the median of its paired runs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <lua.hpp>
#include <vector>

#include "bench_gl_window.h"
#include "paired_ratio.h"
#include "terrain.h"
#include "terrasurf.h"
#include "util/fastnoise.h"
#include "util/loader.h"
#include "util/rngen.h"

namespace {

constexpr int side = 49;
constexpr int window_side = 256;
constexpr int frames_per_stretch = 20;
constexpr int refreshes_per_stretch = 5;

struct gl_window : bench_gl_window {
  gl_window() : bench_gl_window(window_side) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one cell, about 5.2 pixels, with row 0 at the top. Near 10 and far -10 turn the
    // depth round, so that a smaller z lies nearer.
    glOrtho(0, side, side, 0, 10, -10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
  }
};

// Hills from noise between -4 and 1, a third of the ground below the waterline at 0.
struct scene {
  lua_State* L = luaL_newstate();
  ref<terrain> t;
  terrasurf solid, visible;
  std::vector<ref<terrain>> list;

  scene() {
    // Created before anything else in the body, since the render call below needs a GL context.
    static gl_window window;
    loader_instance = nullptr;
    luaL_dostring(L,
                  "return {filter_bump_flag = true, filter_bump_prelimit = 10, filter_bump_amp = 0.2,"
                  " filter_bump_freq = 0.3, min_altitude = -4, max_altitude = 1}");
    t = terrain::create(nullptr, "hills", side, side, L);
    lua_pop(L, 1);
    fastnoise shape;
    shape.init(7);
    for (int row = 0; row < side; ++row)
      for (int col = 0; col < side; ++col) t->set_altitude(col, row, shape.get({{col * 0.2, row * 0.2, 0}}) * 5 - 1.5);
    list = {t};
    solid.resize(side, side);
    visible.resize(side, side);
    // Each step feeds the next: refresh_points() reads the solid surface and refresh_mesh() the
    // visible one, which is built once the points are done. The render at the end leaves the main
    // list that draw_lists() calls.
    solid.refresh(list, terrasurf::mode_solid);
    t->refresh_points(solid);
    visible.refresh(list, terrasurf::mode_visible);
    t->refresh_mesh(visible);
    rstate rs;
    t->render(&rs, 1);
  }
  // Reuses the two surfaces made in the constructor, so their cost is not part of the measurement.
  void refresh() {
    t->refresh_points(solid);
    t->refresh_mesh(visible);
    benchmark::DoNotOptimize(t->mesh.data());
  }
};

scene& the_scene() {
  static scene s;
  return s;
}

// The same work over flat arrays, written as a plain loop.
struct plain_refresh {
  int w = side, h = side;
  std::vector<float> altitude, render, copy, edge, solid, visible;
  std::vector<fcolor> color;
  std::vector<char> top;
  // flag keeps the result of the on-top test, while visible starts equal to it and is then spread
  // by the dilation passes.
  struct vert {
    float x, y, z, u, v;
    fcolor c;
    float edge;
    char flag, visible;
  };
  std::vector<vert> mesh;
  std::vector<char> was;
  fastnoise bump;
  rngen rng;
  double prelimit = 10, amp = 0.2, freq = 0.3, min_alt = -4, max_alt = 1;
  fcolor min_c{1, 1, 1, 1}, max_c{0.25f, 0.25f, 0.25f, 1};

  // Copies altitudes, surfaces and the noise table from the scene, so both sides work on the same
  // ground. The mesh has a vertex at each cell centre, edge and corner: 99 x 99 = 9801 for 49
  // cells a side.
  explicit plain_refresh(const scene& s) {
    const size_t n = size_t(w) * h;
    altitude.resize(n);
    render.resize(n);
    copy.resize(n);
    edge.assign(n, 0);
    solid.resize(n);
    visible.resize(n);
    color.resize(n);
    top.resize(n);
    for (size_t i = 0; i < n; ++i) {
      altitude[i] = s.t->points[i].altitude;
      solid[i] = s.solid.altitudes[i];
      visible[i] = s.visible.altitudes[i];
    }
    bump.values = s.t->bump_noise->values;
    rng.seed(25);
    mesh.resize(size_t(2 * w + 1) * (2 * h + 1));
    was.resize(mesh.size());
  }
  // Index of a cell, with places outside moved to the nearest border cell, so the loops need no
  // border cases: at(-1, 50) is 0 + 48 * 49 = 2352.
  int at(int c, int r) const { return std::clamp(c, 0, w - 1) + std::clamp(r, 0, h - 1) * w; }

  void refresh() {
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) {
        const int i = c + r * w;
        double z = altitude[i];
        if (altitude[i] < prelimit) z += bump.get({{c * freq, r * freq, 0}}) * amp;
        render[i] = float(z);
        // Place of the height in the colour range. A height of -1.5 gives (-1.5 + 4) / 5 = 0.5 and
        // a grey of 0.625; heights out of range take the colour at that end.
        const double f = (render[i] - min_alt) / (max_alt - min_alt);
        if (f > 1)
          color[i] = max_c;
        else if (f < 0)
          color[i] = min_c;
        else
          color[i] = {float((1 - f) * min_c.r + f * max_c.r), float((1 - f) * min_c.g + f * max_c.g),
                      float((1 - f) * min_c.b + f * max_c.b), float((1 - f) * min_c.a + f * max_c.a)};
      }
    for (int pass = 0; pass < 3; ++pass) {
      // Each pass reads the heights as the last one left them. Smoothing in place would mix old
      // and new neighbours and make the result depend on the scan order.
      copy = render;
      for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
          const int i = c + r * w;
          // Tests the raw altitude, not the smoothed one, so the same cells near the waterline are
          // left alone in all three passes. Their neighbours still read them.
          if (std::fabs(altitude[i]) < 2) continue;
          const double sides = copy[at(c, r - 1)] + copy[at(c + 1, r)] + copy[at(c, r + 1)] + copy[at(c - 1, r)];
          const double corners =
              copy[at(c - 1, r - 1)] + copy[at(c + 1, r - 1)] + copy[at(c + 1, r + 1)] + copy[at(c - 1, r + 1)];
          // The weights add up to 0.75 + 4 * 0.5 + 4 * 0.35 = 4.15, so level ground keeps its
          // height.
          render[i] = float((0.75 * copy[i] + 0.5 * sides + 0.35 * corners) / 4.15);
        }
    }
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) {
        const int i = c + r * w;
        const double a = altitude[i];
        double m = render[i];
        // Cells at 0 or more are pulled towards the lowest near-zero altitude within two cells. A
        // rendered height of 1 beside an altitude of 0.1 becomes 0.8 * 0.1 + 0.2 * 1 = 0.28. With
        // no such neighbour m stays the cell's own height and nothing changes. Neighbours are read
        // from altitude, which the loop never writes, so no copy is needed.
        if (a >= 0) {
          for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
              const double n = altitude[at(c + dx, r + dy)];
              if (std::fabs(n) < 0.25) m = std::min(m, n);
            }
          render[i] = float(0.8 * m + 0.2 * render[i]);
        } else {
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              const int k = at(c + dx, r + dy);
              // Unlike the branch above this takes no minimum: the last neighbour that matches in
              // scan order sets m, and the cell moves halfway to it.
              if (altitude[k] > solid[k] && a < solid[k]) m = altitude[k];
            }
          render[i] = float(0.5 * m + 0.5 * render[i]);
        }
      }
    for (size_t i = 0; i < render.size(); ++i) top[i] = render[i] <= visible[i];

    const int cols = 2 * w + 1, rows = 2 * h + 1;
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < cols; ++j) {
        vert& v = mesh[j + i * cols];
        // Odd columns and rows are cell centres and take one cell; even ones lie between cells and
        // average two, or four at a corner. For example j = 3 reads column 1, and j = 4 reads
        // columns 1 and 2.
        const int t = (j - 1) / 2, s = (i - 1) / 2;
        int src[4], n = 0;
        src[n++] = at(t, s);
        if (j % 2 == 0) src[n++] = at(t + 1, s);
        if (j % 2 == 0 && i % 2 == 0) src[n++] = at(t + 1, s + 1);
        if (i % 2 == 0) src[n++] = at(t, s + 1);
        // The tests above add one, two or four sources and never three, so these shares cover
        // every case.
        const float share = n == 4 ? 0.25f : (n == 2 ? 0.5f : 1.0f);
        float z = 0, cr = 0, cg = 0, cb = 0, ca = 0, e = 0;
        char flag = 0;
        for (int k = 0; k < n; ++k) {
          z += render[src[k]];
          cr += color[src[k]].r;
          cg += color[src[k]].g;
          cb += color[src[k]].b;
          ca += color[src[k]].a;
          e += edge[src[k]];
          // One source on top is enough to make the vertex visible, so the mesh reaches over the
          // border of the visible cells.
          flag |= top[src[k]];
        }
        v = {j * 0.5f,  i * 0.5f, z * share, 0, 0, {cr * share, cg * share, cb * share, ca * share},
             e * share, flag,     flag};
        v.v = float(rng.uniform());
        v.u = float(rng.uniform());
      }
    for (int pass = 0; pass < 2; ++pass) {
      // The snapshot limits each pass to one vertex of growth. Reading the flags being written
      // would let one visible vertex spread across the mesh in a single scan.
      for (size_t k = 0; k < mesh.size(); ++k) was[k] = mesh[k].visible;
      for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
          vert& v = mesh[j + i * cols];
          if (v.visible) continue;
          for (int dy = -1; dy <= 1 && !v.visible; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              const int nj = j + dx, ni = i + dy;
              // Leaves out the vertex itself and places outside the mesh; diagonal neighbours
              // count. The break ends only the inner loop, and the test of v.visible in the outer
              // one ends the search.
              if ((dx || dy) && nj >= 0 && ni >= 0 && nj < cols && ni < rows && was[nj + ni * cols]) {
                v.visible = 1;
                break;
              }
            }
        }
    }
    benchmark::DoNotOptimize(mesh.data());
  }
};

void draw_ours(scene& s) {
  rstate rs;
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  s.t->render(&rs, 1);
  glFinish();
}

void draw_lists(scene& s) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Relies on an earlier render having built the list. Only this call lies between the clear and
  // the finish, so the ratio shows what render() adds around it.
  glCallList(static_cast<GLuint>(s.t->main_list->list));
  glFinish();
}

void BM_a_refresh(benchmark::State& state) {
  scene& s = the_scene();
  for (auto _ : state) s.refresh();
}

void BM_b_plain_refresh(benchmark::State& state) {
  // Built outside the timed loop, so that copying the scene isn't measured.
  plain_refresh p(the_scene());
  for (auto _ : state) p.refresh();
}

void BM_ab_refresh_paired(benchmark::State& state) {
  scene& s = the_scene();
  plain_refresh p(s);
  double a = 0, b = 0;
  for (auto _ : state)
    time_stretch(
        refreshes_per_stretch, [&] { s.refresh(); }, [&] { p.refresh(); }, a, b);
  // Leave the lists matching the mesh for the drawing runs.
  rstate rs;
  s.t->render(&rs, 1);
  state.counters["refresh_a_over_b"] = a / b;
}

void BM_c_draw(benchmark::State& state) {
  scene& s = the_scene();
  for (auto _ : state) draw_ours(s);
}

void BM_d_call_lists(benchmark::State& state) {
  scene& s = the_scene();
  for (auto _ : state) draw_lists(s);
}

// Paired: the two sides alternate every 20 frames.
void BM_cd_draw_paired(benchmark::State& state) {
  scene& s = the_scene();
  double a = 0, b = 0;
  for (auto _ : state)
    time_stretch(
        frames_per_stretch, [&] { draw_ours(s); }, [&] { draw_lists(s); }, a, b);
  state.counters["draw_a_over_b"] = a / b;
}

BENCHMARK(BM_a_refresh)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->Apply(unpaired);
BENCHMARK(BM_b_plain_refresh)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->Apply(unpaired);
BENCHMARK(BM_ab_refresh_paired)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Apply(paired);
BENCHMARK(BM_c_draw)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->Apply(unpaired);
BENCHMARK(BM_d_call_lists)->Unit(benchmark::kMicrosecond)->MinTime(0.5)->Apply(unpaired);
BENCHMARK(BM_cd_draw_paired)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Apply(paired);

}  // namespace

int main(int argc, char** argv) {
  if (!benchmark_init(argc, argv)) return 1;
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Both ratios come from one process, each read from the counter of its own paired benchmark; the
  // names must match those set there.
  reporter.print("refresh_a_over_b", "terrain refresh_points + refresh_mesh / plain loop (a/b)", "at most 2");
  reporter.print("draw_a_over_b", "terrain render pass 1 / its main list called directly (a/b)", "at most 1.1");
  benchmark::Shutdown();
  return reporter.exit_code();
}
