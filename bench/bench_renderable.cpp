// Drawing 1000 cubes, in one run and one 256 x 256 window, in the opaque pass:
//   (a) through the renderable framework: 1000 sprites' renderables, each a
//       physics renderable around a cube, drawn at its own body
//   (b) the same cubes' display lists called directly under the same
//       matrices, with the same colour, blend and colour-material calls
//   (c) the same display lists under the same matrices and nothing else
// Both sides of each ratio end every frame with glFinish. Prints a/b
// (target at most 1.2) and a/c, measured in paired runs.
#include <benchmark/benchmark.h>

#include <lua.hpp>
#include <vector>

#include "bench_frames.h"
#include "bench_gl_window.h"
#include "paired_ratio.h"
#include "particle.h"
#include "renderable.h"
#include "renderable_cube.h"
#include "renderable_physics.h"
#include "util/rstate.h"

namespace {

constexpr int side = 256;
constexpr int cubes = 1000;
constexpr int frames_per_stretch = 10;
constexpr double pi = 3.14159265358979323846;

struct gl_window : bench_gl_window {
  gl_window() : bench_gl_window(side) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 33, 33, -1, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
  }
};

struct scene {
  lua_State* L = luaL_newstate();
  std::vector<particle> bodies;
  std::vector<ref<renderable>> sprites;
  rstate rs;

  scene() {
    static gl_window window;
    luaL_openlibs(L);
    bodies.resize(cubes);
    for (int i = 0; i < cubes; ++i) {
      bodies[i].p = {{double(i % 32), double(i / 32), 0}};
      bodies[i].face_angle = 0.01 * i;
      luaL_dostring(L,
                    "return {type = 'physics', base = {type = 'cube', radius_x = 0.3, radius_y = 0.3, "
                    "radius_z = 0.3, color = 'c08040'}}");
      sprites.push_back(generate_renderable(L));
      lua_pop(L, 1);
    }
    rs.pass = 1;
  }
  ~scene() { lua_close(L); }

  const renderable_cube& cube(int i) const {
    return static_cast<const renderable_cube&>(*static_cast<renderable_physics&>(*sprites[i]).base);
  }
  static void clear() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }

  void framework_frame() {
    clear();
    for (int i = 0; i < cubes; ++i) {
      rs.pick_name = 400 + i;
      sprites[i]->render(&bodies[i], &rs);
    }
    glFinish();
  }
  void direct_frame() {
    clear();
    for (int i = 0; i < cubes; ++i) {
      const renderable_cube& c = cube(i);
      const particle& b = bodies[i];
      glPushMatrix();
      glTranslated(b.p[0], b.p[1], b.p[2]);
      glRotated(b.face_angle * 180 / pi, 0, 0, 1);
      glEnable(GL_BLEND);
      glEnable(GL_COLOR_MATERIAL);
      glColor4f(c.color.r, c.color.g, c.color.b, c.color.a);
      glCallList(static_cast<GLuint>(c.textured_list->list));
      glColor4f(1, 1, 1, 1);
      glDisable(GL_COLOR_MATERIAL);
      glDisable(GL_BLEND);
      glPopMatrix();
    }
    glFinish();
  }
  void bare_frame() {
    clear();
    for (int i = 0; i < cubes; ++i) {
      const particle& b = bodies[i];
      glPushMatrix();
      glTranslated(b.p[0], b.p[1], b.p[2]);
      glRotated(b.face_angle * 180 / pi, 0, 0, 1);
      glCallList(static_cast<GLuint>(cube(i).textured_list->list));
      glPopMatrix();
    }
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
void BM_Paired(benchmark::State& state) {
  scene& s = the_scene();
  double a = 0, b = 0, c = 0;
  for (auto _ : state) {
    a += stretch(s, &scene::framework_frame);
    b += stretch(s, &scene::direct_frame);
    c += stretch(s, &scene::bare_frame);
  }
  state.counters["a_over_b"] = a / b;
  state.counters["a_over_c"] = a / c;
}

BENCHMARK(BM_Frame<scene, the_scene, &scene::framework_frame, cubes>)
    ->Name("BM_a_FrameworkFrame")
    ->Unit(benchmark::kMicrosecond)->Apply(unpaired);
BENCHMARK(BM_Frame<scene, the_scene, &scene::direct_frame, cubes>)
    ->Name("BM_b_DirectFrame")
    ->Unit(benchmark::kMicrosecond)->Apply(unpaired);
BENCHMARK(BM_Frame<scene, the_scene, &scene::bare_frame, cubes>)
    ->Name("BM_c_BareListsFrame")
    ->Unit(benchmark::kMicrosecond)->Apply(unpaired);
BENCHMARK(BM_Paired)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Apply(paired);

}  // namespace

int main(int argc, char** argv) {
  if (!benchmark_init(argc, argv)) return 1;
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print("a_over_b", "1000 cubes through the framework / the same lists, matrices and state calls (a/b)",
                 "at most 1.2");
  reporter.print("a_over_c", "1000 cubes through the framework / the same lists and matrices alone (a/c)", "");
  benchmark::Shutdown();
  return reporter.exit_code();
}
