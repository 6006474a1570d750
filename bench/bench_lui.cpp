// The UI library's frame against the floor of its drawing.
//   (a) a UI context of 1000 buttons, each with a box and a text look (a
//       union), updated (queue, z sort, purge, layout, mouseover, element
//       updates) and rendered once per frame;
//   (b) a bare loop issuing the same quads and glyphs in the same order,
//       positions worked out beforehand, in one glBegin/glEnd with one
//       texture and blending on once (the boxes from a white texel of the
//       font atlas).
// Both draw into a 160 x 120 window, so that pixel fill does not hide the
// per-object cost, and end each frame with glFinish. They alternate frame by
// frame in wall-clock time (llvmpipe rasterises on threads of its own).
// Prints a/b (target at most 1.5) and the update's own share of a frame.
// Also: text width over string length, which should grow linearly.
#include <GL/glew.h>
#include <GL/glu.h>
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <lua.hpp>
#include <memory>
#include <string>
#include <vector>

#include "lui/context.h"
#include "lui/font.h"
#include "lui/ui_table.h"
#include "paired_ratio.h"
#include "screen.h"
#include "util/filesys.h"
#include "util/loader.h"
#include "util/png_codec.h"

namespace {

constexpr int width = 160, height = 120;
constexpr int button_count = 1000;

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// A 128 x 128 atlas of 16 x 16 cells, one per code 0 to 63 above 32, each
// a filled square with a notch so that the glyphs are not all alike.
std::string make_font_files(const std::string& folder) {
  std::vector<uint32_t> pixels(128 * 128, 0x00FFFFFFu);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x)
      if ((x % 16) > 1 && (x % 16) < 13 && (y % 16) > 2 && (y % 16) < 15 && !((x % 16) == 6 && (y % 16) < 8))
        pixels[y * 128 + x] = 0xFFFFFFFFu;
  mkdir_for_file(folder + "bench/atlas.png");
  save_png_file(folder + "bench/atlas.png", 128, 128, pixels.data());
  std::string lua = "bench_font = {texture = 'bench/atlas.png', pixelsize = 8,\n";
  for (int code = 32; code < 96; ++code) {
    const int cell = code - 32;
    lua += "glyph_" + std::to_string(code) +
           " = {bearing_x = 0, bearing_y = 0.09375, texcoord_x = " + std::to_string((cell % 8) * 0.125) +
           ", texcoord_y = " + std::to_string((cell / 8) * 0.125) +
           ", size_x = 0.125, size_y = 0.125, advance = 0.1},\n";
  }
  return lua + "}\n";
}

std::string label(int i) { return "B" + std::to_string(i); }

// One button's place: a 16 x 12 cell of a 10 x 10 grid, ten layers deep.
double cell_x(int i) { return (i % 10) * 16.0; }
double cell_y(int i) { return ((i / 10) % 10) * 12.0; }

struct scene {
  std::unique_ptr<lui::context> ctx;
  lua_State* L = nullptr;
  loader files;

  explicit scene(const std::string& folder) {
    files.set_transparent(true);
    files.add_glob("data.glob");
    loader_instance = &files;
    L = luaL_newstate();
    luaL_openlibs(L);
    lui::register_functions(L, "ui");
    ctx = std::make_unique<lui::context>();
    ctx->init(L, "bench_dt", {width, height, 0});
    luaL_dostring(L, make_font_files(folder).c_str());
    luaL_dostring(L, R"(
      ui.register_font("bench", bench_font)
      local function look(text, c)
        return {type = "union", renderables = {
          {type = "box", corner_color0 = c, corner_color1 = c, corner_color2 = "203040", corner_color3 = "203040"},
          {type = "text", font = "bench", text = text, align = "center", color = "f0e0c0", scale_x = 8, scale_y = 8,
           offset_y = -2}}}
      end
      for i = 0, 999 do
        local name = "B" .. i
        bench_dt.add_element(name, 16, 12, {type = "button", up_renderable = look(name, "405070"),
          down_renderable = look(name, "60a0c0"), over_renderable = look(name, "507090")})
        bench_dt.hang_desktop(ui.a_ul, ui.f_none, name)
      end
    )");
    ctx->update(0);
    for (int i = 0; i < button_count; ++i) ctx->find_element(label(i))->offset = {cell_x(i), cell_y(i), 0};
    ctx->update(0);
  }
  ~scene() {
    ctx.reset();
    lui::clear_fonts();
    lua_close(L);
    loader_instance = nullptr;
  }
};

// The same quads and glyphs, worked out once, in the same order, drawn as
// cheaply as fixed-function GL allows: one texture, blending on once, one
// glBegin/glEnd, each box drawn from a white texel of the font atlas.
struct floor_loop {
  struct corner {
    float s, t, x, y;
  };
  std::vector<corner> corners;  // four per quad: a button's box, then its glyphs
  std::vector<int> glyph_counts;
  GLuint atlas = 0;

  explicit floor_loop(const scene& s) {
    ref<lui::font> f = lui::get_font("bench");
    atlas = f->atlas->gl_name;
    // Inside the first glyph's square, white with all its neighbours.
    const float ws = 10.5f / 128, wt = 10.5f / 128;
    for (int i = 0; i < button_count; ++i) {
      const float x = static_cast<float>(cell_x(i)), y = static_cast<float>(cell_y(i));
      corners.insert(corners.end(),
                     {{ws, wt, x, y + 12}, {ws, wt, x + 16, y + 12}, {ws, wt, x + 16, y}, {ws, wt, x, y}});
      const std::string text = label(i);
      const rpos scale{8, 8, 0};
      double pen = x + 8 - f->text_width(scale, text) * 0.5;
      const double base = y + 12 - 2;
      for (unsigned char c : text) {
        const lui::font::glyph* g = f->find_glyph(c);
        const double x0 = pen + g->bearing_x * 64, x1 = x0 + g->size_x * 64;
        const double top = base - g->bearing_y * 64, bottom = top + g->size_y * 64;
        const float tx = static_cast<float>(g->texcoord_x), ty = static_cast<float>(g->texcoord_y);
        const float tw = static_cast<float>(g->extent_x), th = static_cast<float>(g->extent_y);
        corners.insert(corners.end(), {{tx, ty + th, float(x0), float(bottom)},
                                       {tx + tw, ty + th, float(x1), float(bottom)},
                                       {tx + tw, ty, float(x1), float(top)},
                                       {tx, ty, float(x0), float(top)}});
        pen += g->advance * 64;
      }
      glyph_counts.push_back(static_cast<int>(text.size()));
    }
    (void)s;
  }

  void draw() const {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0, width, height, 0);
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, atlas);
    glEnable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    const corner* c = corners.data();
    for (int glyphs : glyph_counts) {
      glColor4f(0.125f, 0.19f, 0.25f, 1);
      for (int k = 0; k < 2; ++k, ++c) {
        glTexCoord2f(c->s, c->t);
        glVertex3f(c->x, c->y, 0);
      }
      glColor4f(0.25f, 0.31f, 0.44f, 1);
      for (int k = 0; k < 2; ++k, ++c) {
        glTexCoord2f(c->s, c->t);
        glVertex3f(c->x, c->y, 0);
      }
      glColor4f(0.94f, 0.88f, 0.75f, 1);
      for (int k = 0; k < 4 * glyphs; ++k, ++c) {
        glTexCoord2f(c->s, c->t);
        glVertex3f(c->x, c->y, 0);
      }
    }
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
  }
};

struct window {
  SDL_Window* w = nullptr;
  SDL_GLContext gl = nullptr;
  window() {
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    w = SDL_CreateWindow("bench", 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    gl = w ? SDL_GL_CreateContext(w) : nullptr;
    if (gl) glewInit();
    glViewport(0, 0, width, height);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    ui_scale = 1;
    view_x = view_y = 0;
    lui::set_mouse_reader([](int& x, int& y) { x = y = -100; });
  }
  ~window() {
    if (gl) SDL_GL_DeleteContext(gl);
    if (w) SDL_DestroyWindow(w);
  }
};

window* the_window = nullptr;
std::string folder;

void BM_a_context_frame(benchmark::State& state) {
  scene s(folder);
  for (auto _ : state) {
    s.ctx->update(0.016);
    s.ctx->render();
    glFinish();
  }
}

void BM_b_bare_loop_frame(benchmark::State& state) {
  scene s(folder);
  floor_loop bare(s);
  for (auto _ : state) {
    bare.draw();
    glFinish();
  }
}

// Paired: the two sides alternate every frame.
void BM_ab_paired(benchmark::State& state) {
  scene s(folder);
  floor_loop bare(s);
  double a = 0, b = 0, u = 0;
  long frames = 0;
  for (auto _ : state) {
    for (int i = 0; i < 20; ++i) {
      const double t0 = now();
      s.ctx->update(0.016);
      const double t1 = now();
      s.ctx->render();
      glFinish();
      const double t2 = now();
      bare.draw();
      glFinish();
      const double t3 = now();
      a += t2 - t0;
      u += t1 - t0;
      b += t3 - t2;
      ++frames;
    }
  }
  state.counters["a_over_b"] = a / b;
  state.counters["update_over_b"] = u / b;
  state.counters["update_us"] = u / static_cast<double>(frames) * 1e6;
}

void BM_text_width(benchmark::State& state) {
  scene s(folder);
  ref<lui::font> f = lui::get_font("bench");
  const std::string text(static_cast<size_t>(state.range(0)), 'A');
  for (auto _ : state) benchmark::DoNotOptimize(f->text_width({8, 8, 0}, text));
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_a_context_frame)->Unit(benchmark::kMicrosecond)->Apply(unpaired);
BENCHMARK(BM_b_bare_loop_frame)->Unit(benchmark::kMicrosecond)->Apply(unpaired);
BENCHMARK(BM_ab_paired)->Unit(benchmark::kMillisecond)->Apply(paired);
BENCHMARK(BM_text_width)->RangeMultiplier(10)->Range(100, 100000)->Complexity()->Apply(unpaired);

}  // namespace

int main(int argc, char** argv) {
  if (!benchmark_init(argc, argv)) return 1;
  char pattern[] = "/tmp/marrowvale-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  folder = std::string(pattern) + "/";
  const std::string old = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  window w;
  the_window = &w;
  if (!w.gl) {
    std::fprintf(stderr, "bench_lui: no GL window: %s\n", SDL_GetError());
    return 1;
  }
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print("a_over_b", "1000 buttons, context update + render / one batch of the same quads (a/b)",
                 "at most 1.5");
  reporter.print("update_over_b", "1000 buttons, context update alone / bare loop", "part of a/b");
  reporter.print("update_us", "1000 buttons, context update alone in microseconds", "reported");
  benchmark::Shutdown();
  std::filesystem::current_path(old);
  std::filesystem::remove_all(folder);
  return reporter.exit_code();
}
