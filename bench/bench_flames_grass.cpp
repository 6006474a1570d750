// Two particle-like renderables against bare loops that draw the same quads,
// in one run and one 256 x 256 window, each side ending its frame with
// glFinish:
//   fire:  a fire of 1000 flames, updated and drawn  /  the same live flames
//          sorted by alpha and drawn as one untextured quad batch
//   grass: 1000 grass cards with their five sway points, updated and drawn  /
//          the same cards drawn in one textured batch without the sway
// Prints each ratio's median of paired runs (targets at most 1.3).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <lua.hpp>
#include <string>
#include <vector>

#include "bench_frames.h"
#include "bench_gl_window.h"
#include "paired_ratio.h"
#include "particle.h"
#include "renderable.h"
#include "renderable_fire.h"
#include "renderable_multigrass.h"
#include "util/filesys.h"
#include "util/loader.h"
#include "util/png_codec.h"
#include "util/rstate.h"

namespace {

constexpr int side = 256;
constexpr int count = 1000;
constexpr int frames_per_stretch = 10;
constexpr double dt = 1.0 / 60;

struct gl_window : bench_gl_window {
  gl_window() : bench_gl_window(side) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-6, 6, 6, -6, -20, 20);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotated(-60, 1, 0, 0);  // from the south and above, as the explore camera looks
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
  }
};

struct scene {
  lua_State* L = luaL_newstate();
  loader files;
  rstate rs;
  particle body;
  ref<renderable> fire, grass;
  std::vector<renderable_fire::flame> still;  // the floor's flames

  scene() {
    static gl_window window;
    luaL_openlibs(L);
    std::vector<uint32_t> pixels(16 * 16, 0xff40c060u);
    for (int i = 0; i < 16 * 16; i += 3) pixels[i] = 0x00000000u;  // see-through gaps, as grass has
    mkdir_for_file("data/grass.png");
    save_png_file("data/grass.png", 16, 16, pixels.data());
    files.set_transparent(true);
    files.add_glob("data.glob");
    loader_instance = &files;

    // About 1.1 s per flame at 1100 a second: the pool stays nearly full.
    luaL_dostring(L, "return {type = 'fire', num_flames = 1000, emit_rate = 1100, emit_radius = 3, spread_rate = 0.5}");
    fire = generate_renderable(L);
    lua_pop(L, 1);
    for (int i = 0; i < 180; ++i) fire->update(&body, dt);
    for (const auto& f : static_cast<renderable_fire&>(*fire).flames)
      if (!f.dead) still.push_back(f);

    luaL_dostring(L, R"(
      local patches = {}
      for i = 0, 999 do
        patches[#patches + 1] = {center_x = (i % 40) * 0.25 - 5, center_y = math.floor(i / 40) * 0.4 - 5,
                                 length = 0.2, height = 0.6, color = "c0e0a0"}
      end
      return {type = 'multigrass', texture = 'data/grass.png', patches = patches}
    )");
    grass = generate_renderable(L);
    lua_pop(L, 1);
    body.sway_f = {{1, 0.5, 0}};
    rs.pass = 3;
  }
  ~scene() { lua_close(L); }

  static void clear() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }

  void fire_frame() {
    clear();
    fire->update(&body, dt);
    fire->render(&body, &rs);
    glFinish();
  }
  void bare_fire_frame() {
    clear();
    std::sort(still.begin(), still.end(), [](const auto& a, const auto& b) { return a.alpha > b.alpha; });
    glDepthMask(GL_FALSE);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBegin(GL_QUADS);
    glNormal3f(0, 0, -1);
    for (const auto& f : still) {
      const double x = f.p[0], y = f.p[1], z = f.p[2], a = f.half_size[0], b = f.half_size[1], k = f.alpha;
      glColor4d(f.color.r * k, f.color.g * k, f.color.b * k, f.color.a * k);
      glVertex3d(x - a, y, z + b);
      glVertex3d(x + a, y, z + b);
      glVertex3d(x + a, y, z - b);
      glVertex3d(x - a, y, z - b);
    }
    glEnd();
    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
    glDepthMask(GL_TRUE);
    glFinish();
  }

  void grass_frame() {
    clear();
    grass->update(&body, dt);
    grass->render(&body, &rs);
    glFinish();
  }
  void bare_grass_frame() {
    clear();
    const auto& g = static_cast<renderable_multigrass&>(*grass);
    glBindTexture(GL_TEXTURE_2D, g.texture->gl_name);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_BLEND);
    glNormal3f(0, 0, -1);
    glBegin(GL_QUADS);
    for (const auto& p : g.patches) {
      const float x = float(p.center[0]), y = float(p.center[1]), z = float(p.center[2]), l = float(p.length),
                  h = float(p.height), u = float(p.u_offset);
      glColor4f(p.color.r, p.color.g, p.color.b, p.color.a);
      glTexCoord2f(0.5f * l + u, 1);
      glVertex3f(x + l, y, z);
      glTexCoord2f(0.5f * l + u, 1 - 0.5f * h);
      glVertex3f(x + l, y, z - h);
      glTexCoord2f(u, 1 - 0.5f * h);
      glVertex3f(x - l, y, z - h);
      glTexCoord2f(u, 1);
      glVertex3f(x - l, y, z);
    }
    glEnd();
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_COLOR_MATERIAL);
    glColor4f(1, 1, 1, 1);
    glFinish();
  }
};

scene& the_scene() {
  static scene s;
  return s;
}

double stretch(scene& s, void (scene::*frame)()) { return timed_stretch(s, frame, frames_per_stretch); }

// The sides alternate every ten frames, each stretch timed on the wall clock
// (the GL driver draws on threads of its own).
template <void (scene::*ours)(), void (scene::*floor)()>
void BM_Paired(benchmark::State& state) {
  scene& s = the_scene();
  double a = 0, b = 0;
  for (auto _ : state) {
    a += stretch(s, ours);
    b += stretch(s, floor);
  }
  state.counters["a_over_b"] = a / b;
}

BENCHMARK(BM_Frame<scene, the_scene, &scene::fire_frame, count>)->Name("BM_FireFrame")->Unit(benchmark::kMicrosecond)->Apply(unpaired);
BENCHMARK(BM_Frame<scene, the_scene, &scene::bare_fire_frame, count>)
    ->Name("BM_BareFlamesFrame")
    ->Unit(benchmark::kMicrosecond)->Apply(unpaired);
BENCHMARK(BM_Frame<scene, the_scene, &scene::grass_frame, count>)->Name("BM_GrassFrame")->Unit(benchmark::kMicrosecond)->Apply(unpaired);
BENCHMARK(BM_Frame<scene, the_scene, &scene::bare_grass_frame, count>)
    ->Name("BM_BareCardsFrame")
    ->Unit(benchmark::kMicrosecond)->Apply(unpaired);
BENCHMARK(BM_Paired<&scene::fire_frame, &scene::bare_fire_frame>)
    ->Name("BM_PairedFire")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->Apply(paired);
BENCHMARK(BM_Paired<&scene::grass_frame, &scene::bare_grass_frame>)
    ->Name("BM_PairedGrass")
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->Apply(paired);

}  // namespace

int main(int argc, char** argv) {
  if (!benchmark_init(argc, argv)) return 1;
  char pattern[] = "/tmp/marrowvale-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string folder = std::string(pattern) + "/";
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print("a_over_b", "1000 flames / 1000 grass cards, ours / the same quads in a bare batch (a/b)",
                 "at most 1.3");
  benchmark::Shutdown();
  std::filesystem::current_path(old);
  std::filesystem::remove_all(folder);
  return reporter.exit_code();
}
