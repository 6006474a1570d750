#pragma once
// Renderables built from Lua tables and drawn in a small window: a Lua
// state, a transparent loader over a temporary working folder for textures,
// and a view of the plane z = 0 from x, y = -4 to 4 with y growing down the
// screen, as the world's top view shows it. Lighting, depth and culling are
// off, blending is the world's usual alpha blend.
#include <GL/glew.h>

#include <array>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "log_capture.h"
#include "lua_test_state.h"
#include "particle.h"
#include "renderable.h"
#include "temp_folder.h"
#include "util/filesys.h"
#include "util/gl_window.h"
#include "util/loader.h"
#include "util/png_fixture.h"
#include "util/rstate.h"

class renderable_test : public GlWindow {
 protected:
  static constexpr double extent = 4;  // world units from the centre to each edge

  void SetUp() override {
    GlWindow::SetUp();
    if (HasFatalFailure()) return;
    working_.reset(new scoped_working_folder(tmp_.path()));
    loader_.set_transparent(true);
    loader_.add_glob("data.glob");  // loose files under the working folder
    old_loader_ = loader_instance;
    loader_instance = &loader_;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-extent, extent, extent, -extent, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    rs.pass = 1;
  }
  void TearDown() override {
    loader_instance = old_loader_;
    working_.reset();
    GlWindow::TearDown();
  }

  // The renderable the Lua table expression describes; the stack is checked
  // to be left as it was.
  ref<renderable> build(const std::string& table) {
    lua.push(table);
    const int top = lua_gettop(lua.L);
    ref<renderable> r = generate_renderable(lua.L);
    EXPECT_EQ(lua_gettop(lua.L), top) << table;
    lua_settop(lua.L, top - 1);
    return r;
  }

  // Builds the table inside a protected Lua call, as a script asking for a
  // renderable does; the error text, or "" when it was built.
  std::string build_error(const std::string& table) {
    lua_register(lua.L, "build_renderable", [](lua_State* L) -> int {
      ref<renderable> r = generate_renderable(L);
      return 0;
    });
    if (luaL_loadstring(lua.L, ("build_renderable(" + table + ")").c_str()) != LUA_OK) return "syntax";
    if (lua_pcall(lua.L, 0, 0, 0) == LUA_OK) return "";
    std::string error = lua_tostring(lua.L, -1);
    lua_pop(lua.L, 1);
    return error;
  }

  // A PNG of solid colour in the working folder.
  void put_png(const std::string& name, int width, int height, std::array<unsigned char, 4> rgba) {
    std::vector<unsigned char> pixels;
    for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), rgba.begin(), rgba.end());
    put_file(name, rgba_png(width, height, pixels));
  }
  void put_file(const std::string& name, const std::string& bytes) {
    mkdir_for_file(name);
    std::ofstream(name, std::ios::binary) << bytes;
  }

  // Clears to black and draws the renderable in the pass.
  void draw(renderable& r, int pass, particle* body = nullptr) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    rs.pass = pass;
    r.render(body, &rs);
  }
  // The pixel showing the world point (x, y).
  static std::array<int, 4> at(double x, double y) {
    return pixel(static_cast<int>((x + extent) / (2 * extent) * size),
                 static_cast<int>((extent - y) / (2 * extent) * size));
  }
  static bool lit(const std::array<int, 4>& p) { return p[0] + p[1] + p[2] > 0; }

  lua_test_state lua;
  rstate rs;
  temp_folder tmp_;
  std::unique_ptr<scoped_working_folder> working_;
  loader loader_;
  loader* old_loader_ = nullptr;
};

// A renderable that counts its calls and draws a unit square at the origin
// in a colour that tells the pass it was drawn in.
class pass_probe : public renderable {
 public:
  void update(particle*, double) override { ++updates; }
  void render(particle* body, rstate* rs) override {
    ++renders;
    last_body = body;
    last_pass = rs->pass;
    second_unit_at_render = rs->second_unit_enabled();
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview.m);
    glColor4f(rs->pass == 10 ? 0 : 1, rs->pass == 1 ? 1 : 0, rs->pass == 10 ? 1 : 0, 1);
    glBegin(GL_QUADS);
    glVertex3f(-0.5f, -0.5f, 0);
    glVertex3f(0.5f, -0.5f, 0);
    glVertex3f(0.5f, 0.5f, 0);
    glVertex3f(-0.5f, 0.5f, 0);
    glEnd();
    glColor4f(1, 1, 1, 1);
  }
  void get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) override {
    lo = {{-0.5, -0.5, -1}};
    hi = {{0.5, 0.5, 0}};
  }
  // The point under the model-view matrix of the last render.
  vecco<double, 3> placed(double x, double y, double z) const {
    vecco<double, 3> p{{x, y, z}};
    modelview.transform_vecco(p);
    return p;
  }
  int updates = 0;
  int renders = 0;
  int last_pass = -1;
  bool second_unit_at_render = false;
  particle* last_body = nullptr;
  rmatrix modelview;
};

// The box a renderable reports from a (0, 0, 0) pair.
struct box {
  vecco<double, 3> lo{{0, 0, 0}}, hi{{0, 0, 0}};
  explicit box(renderable& r) { r.get_bounds(lo, hi); }
};
