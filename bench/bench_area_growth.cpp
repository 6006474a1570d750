// How an area's cost grows with its sprites: 10, 100, 1,000 and 10,000
// sprites, each walked by a line mover and drawn as a cube, in a 49 x 49
// area and one 256 x 256 window. Reports the time per sprite of one
// area::update and of one opaque pass (ended with glFinish); a cost that
// grows linearly keeps both figures flat from one size to the next.
#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <lua.hpp>
#include <string>
#include <vector>

#include "area.h"
#include "bench_gl_window.h"
#include "mover.h"
#include "paired_ratio.h"
#include "renderable.h"
#include "sprite.h"
#include "util/rngen.h"
#include "util/rstate.h"

namespace {

constexpr double frame_dt = 1.0 / 60;
constexpr int frames_per_stretch = 10;

struct gl_window : bench_gl_window {
  gl_window() : bench_gl_window(256) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 50, 50, -1, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
  }
};

struct crowd {
  lua_State* L = luaL_newstate();
  area a;
  rstate rs;

  explicit crowd(int n) {
    static gl_window window;
    luaL_openlibs(L);
    a.init(L, "crowd", {{49, 49}});
    rngen r;
    r.seed(9);
    for (int i = 0; i < n; ++i) {
      ref<sprite> s = sprite::create(&a, "walker_" + std::to_string(i), {{1 + 47 * r.uniform(), 1 + 47 * r.uniform(), 0}});
      const std::string line = "return {type = 'line', speed = 1, x = " + std::to_string(1 + 47 * r.uniform()) +
                               ", y = " + std::to_string(1 + 47 * r.uniform()) + ", z = 0}";
      luaL_dostring(L, line.c_str());
      s->set_mover(generate_mover(&a, L));
      lua_pop(L, 1);
      luaL_dostring(L, "return {type = 'cube', radius_x = 0.3, radius_y = 0.3, radius_z = 0.3, color = 'c08040'}");
      s->set_renderable(generate_renderable(L));
      lua_pop(L, 1);
      a.add_sprite(s);
    }
    rs.pass = 1;
  }
  ~crowd() {
    a.close();
    lua_close(L);
  }
  void draw() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    a.render(&rs, 1);
    glFinish();
  }
};

void BM_AreaGrowth(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  crowd c(n);
  double updating = 0, drawing = 0;
  for (auto _ : state)
    time_stretch(
        frames_per_stretch, [&] { c.a.update(nullptr, frame_dt); }, [&] { c.draw(); }, updating, drawing);
  const double frames = static_cast<double>(state.iterations()) * frames_per_stretch;
  state.counters["update_us_per_sprite"] = updating / frames / n * 1e6;
  state.counters["draw_us_per_sprite"] = drawing / frames / n * 1e6;
}

BENCHMARK(BM_AreaGrowth)->Arg(10)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Apply(paired);

}  // namespace

int main(int argc, char** argv) {
  if (!benchmark_init(argc, argv)) return 1;
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print("update_us_per_sprite", "area::update per sprite, us", "");
  reporter.print("draw_us_per_sprite", "area::render pass 1 per sprite, us", "");
  benchmark::Shutdown();
  return reporter.exit_code();
}
