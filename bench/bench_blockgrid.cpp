// Block grid drawing against the GL work it stands for, in one 256 x 256
// window. The grid is 49 x 49 cells of 8-block stacks (floor, walls or air
// in the rooms, roof), four textured types, seen from above so that part of
// its sections lie outside the view.
//   draw:    (a) blockgrid::render of the unchanged grid in pass 1, culling
//                its sections against the frustum
//            (b) glCallList of the same sections' lists, chosen beforehand
//   rebuild: (a) a cut-away change (the player steps in or out) and the
//                render that rebuilds visibility, face skips and sections
//            (b) compiling the same triangles, kept in arrays, into the
//                same two lists per section, then calling them
// Both sides end each frame with glFinish and alternate in stretches of
// frames on the wall clock. Prints a/b for each (targets at most 1.2 and 1.5),
// measured in paired runs.
#include <GL/glew.h>
#include <GL/glu.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <lua.hpp>
#include <vector>

#include "bench_gl_window.h"
#include "blockgrid.h"
#include "paired_ratio.h"
#include "util/rstate.h"
#include "util/texture.h"

namespace {

constexpr int side = 256;
constexpr int cells = 49;
constexpr int frames_per_stretch = 10;

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

struct gl_window : bench_gl_window {
  gl_window() : bench_gl_window(side) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(50, 1, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(12, 12, -25, 12, 12, 0, 0, -1, 0);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
  }
};

ref<texture> solid_texture(unsigned char r, unsigned char g, unsigned char b) {
  std::vector<unsigned char> pixels(16 * 16 * 4);
  for (size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = static_cast<unsigned char>(r ^ (i & 31));
    pixels[i + 1] = g;
    pixels[i + 2] = b;
    pixels[i + 3] = 255;
  }
  return create_texture(pixels.data(), 16, 16, GL_RGBA, true, false);
}

// The triangles of one section as the floor keeps them: normal, texture
// coordinates and position per corner.
struct section_triangles {
  int type = 0;
  bool in_view = false;      // drawn after the compile, as the render draws it
  std::vector<float> lit;    // 8 floats a corner
  std::vector<float> plain;  // 3 floats a corner
};

struct scene {
  gl_window& window;
  lua_State* L;
  ref<blockgrid> grid;
  rstate rs;
  // The sections the render draws after culling, for the draw floor.
  std::vector<GLuint> visible_lists;
  // The floor's own lists and triangles for the two cut-away states.
  std::vector<std::vector<section_triangles>> states;
  std::vector<GLuint> floor_lists;
  bool player_in = false;
  int floor_state = 0;

  explicit scene(gl_window& w) : window(w), L(luaL_newstate()) {
    luaL_openlibs(L);
    luaL_dostring(L,
                  "return {air = {walkthrough_flag = true}, floor = {floor_flag = true}, wall = {},"
                  " roof = {floor_flag = true}}");
    grid = blockgrid::create("bench", cells, cells, L);
    lua_pop(L, 1);
    const int air = grid->find_type("air"), floor = grid->find_type("floor"), wall = grid->find_type("wall"),
              roof = grid->find_type("roof");
    grid->types[floor].texture = solid_texture(200, 150, 90);
    grid->types[wall].texture = solid_texture(160, 160, 160);
    grid->types[roof].texture = solid_texture(180, 40, 30);
    grid->types[air].texture = solid_texture(0, 0, 0);
    // Rooms of 3 x 3 cells between walls; the corner cell (0, 0) stays
    // empty, so that standing there is outside.
    for (int row = 0; row < cells; ++row)
      for (int col = 0; col < cells; ++col) {
        if (col == 0 && row == 0) continue;
        const bool is_wall = col % 4 == 0 || row % 4 == 0;
        blockgrid::stack& s = grid->stack_at(col, row);
        for (int level = 0; level < 8; ++level) {
          const int t = level == 0 ? floor : level == 7 ? roof : is_wall ? wall : air;
          s.emplace_back();
          grid->init_block(s.back(), t, col, row, level);
        }
      }

    glGetDoublev(GL_MODELVIEW_MATRIX, rs.modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, rs.projection);
    rs.compute_frustum();
    rs.pass = 1;

    // Both cut-away states, as the floor's arrays.
    for (int state = 0; state < 2; ++state) {
      step_player();
      grid->render(&rs);
      states.push_back(capture());
    }
    size_t most = 0;
    for (const auto& s : states) most = std::max(most, s.size());
    const GLuint first = glGenLists(static_cast<GLsizei>(2 * most));
    for (size_t i = 0; i < 2 * most; ++i) floor_lists.push_back(first + static_cast<GLuint>(i));

    for (const ref<blockgrid::block_section>& section : grid->drawn_sections)
      if (in_view(*section)) visible_lists.push_back(static_cast<GLuint>(section->list->list));
  }

  bool in_view(const blockgrid::block_section& section) const {
    for (int p = 0; p < 6; ++p)
      if (rs.planes[p][0] * section.centre[0] + rs.planes[p][1] * section.centre[1] +
              rs.planes[p][2] * section.centre[2] + rs.planes[p][3] <=
          -section.radius)
        return false;
    return true;
  }

  void step_player() {
    player_in = !player_in;
    grid->update_cutaway(player_in ? vecco<double, 3>{{24.5, 22.5, -0.5}} : vecco<double, 3>{{0.5, 0.5, 0}});
  }

  // The triangles of the grid's drawn sections as they stand.
  std::vector<section_triangles> capture() {
    std::vector<section_triangles> out;
    const int across = grid->sections_across();
    for (size_t t = 0; t < grid->types.size(); ++t) {
      const auto& sections = grid->types[t].sections;
      for (size_t i = 0; i < sections.size(); ++i) {
        if (!sections[i]->non_empty) continue;
        section_triangles st;
        st.type = static_cast<int>(t);
        st.in_view = in_view(*sections[i]);
        const int c0 = static_cast<int>(i % across) * 10, r0 = static_cast<int>(i / across) * 10;
        for (int row = r0; row < std::min(r0 + 10, cells); ++row)
          for (int col = c0; col < std::min(c0 + 10, cells); ++col) {
            const blockgrid::stack& s = grid->stack_at(col, row);
            for (size_t k = 0; k < s.size(); ++k) {
              const blockgrid::block& b = s[k];
              if (b.type != st.type || !b.visible) continue;
              const mesh::object& m = grid->block_objects[b.face_mask];
              const float dz = static_cast<float>(-0.5 - 0.5 * k);
              for (const mesh::triangle& tri : m.triangles)
                for (int32_t index : {tri.a, tri.b, tri.c}) {
                  const mesh::vertex& v = m.vertices[index];
                  const float p[3] = {v.x + col, v.y + row, v.z + dz};
                  st.lit.insert(st.lit.end(), {v.nx, v.ny, v.nz, v.u + b.u, v.v + b.v, p[0], p[1], p[2]});
                  st.plain.insert(st.plain.end(), {p[0], p[1], p[2]});
                }
            }
          }
        out.push_back(std::move(st));
      }
    }
    return out;
  }

  void draw_ours() {
    grid->render(&rs);
    glFinish();
  }
  void draw_floor() {
    for (GLuint list : visible_lists) glCallList(list);
    glFinish();
  }

  void rebuild_ours() {
    step_player();
    grid->render(&rs);
    glFinish();
  }
  void rebuild_floor() {
    floor_state = 1 - floor_state;
    const std::vector<section_triangles>& sections = states[floor_state];
    for (size_t i = 0; i < sections.size(); ++i) {
      const section_triangles& st = sections[i];
      const ref<::texture>& tex = grid->types[st.type].texture;
      glNewList(floor_lists[2 * i], GL_COMPILE);
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, tex->gl_name);
      glBegin(GL_TRIANGLES);
      for (size_t c = 0; c < st.lit.size(); c += 8) {
        glNormal3fv(&st.lit[c]);
        glTexCoord2fv(&st.lit[c + 3]);
        glVertex3fv(&st.lit[c + 5]);
      }
      glEnd();
      glDisable(GL_TEXTURE_2D);
      glEndList();
      glNewList(floor_lists[2 * i + 1], GL_COMPILE);
      glBegin(GL_TRIANGLES);
      for (size_t c = 0; c < st.plain.size(); c += 3) glVertex3fv(&st.plain[c]);
      glEnd();
      glEndList();
    }
    for (size_t i = 0; i < sections.size(); ++i)
      if (sections[i].in_view) glCallList(floor_lists[2 * i]);
    glFinish();
  }
};

scene& the_scene() {
  static gl_window w;
  static scene s(w);
  return s;
}

template <void (scene::*ours)(), void (scene::*floor)()>
void paired_run(benchmark::State& state) {
  scene& s = the_scene();
  double a = 0, b = 0;
  for (auto _ : state) {
    const double t0 = now();
    for (int i = 0; i < frames_per_stretch; ++i) (s.*ours)();
    const double t1 = now();
    for (int i = 0; i < frames_per_stretch; ++i) (s.*floor)();
    const double t2 = now();
    a += t1 - t0;
    b += t2 - t1;
  }
  state.counters["a_over_b"] = a / b;
}

void BM_draw(benchmark::State& state) {
  paired_run<&scene::draw_ours, &scene::draw_floor>(state);
  state.counters["sections_drawn"] = static_cast<double>(the_scene().visible_lists.size());
  state.counters["sections"] = static_cast<double>(the_scene().grid->drawn_sections.size());
}

void BM_rebuild(benchmark::State& state) { paired_run<&scene::rebuild_ours, &scene::rebuild_floor>(state); }

BENCHMARK(BM_draw)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Apply(paired);
BENCHMARK(BM_rebuild)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Apply(paired);

}  // namespace

int main(int argc, char** argv) {
  if (!benchmark_init(argc, argv)) return 1;
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print("a_over_b", "block grid / direct GL (a/b)", "draw at most 1.2, rebuild at most 1.5");
  benchmark::Shutdown();
  return reporter.exit_code();
}
