#pragma once
// The UI tests that draw: a real GL window of 64 x 64 pixels with a UI
// context of the same size in UI units, a white 8 x 8 atlas "atlas.png" in
// the working folder, and GL feedback to read back the vertices drawn.
#include <memory>
#include <vector>

#include "lui/renderable.h"
#include "ui_env.h"
#include "util/gl_window.h"
#include "util/png_fixture.h"

class UiGl : public GlTest {
 protected:
  static constexpr int size = GlWindow::size;

  struct vertex {
    double x, y;   // UI units: y from the top
    double s, t;   // texture coordinates
    double depth;  // window depth, 0 nearest
  };

  void SetUp() override {
    // One window and context for every test of this kind, kept until the
    // process ends: Mesa's software driver does not free the state of
    // feedback mode when a context that used it is destroyed.
    static SDL_Window* window = nullptr;
    static SDL_GLContext context = nullptr;
    GlTest::SetUp();
    if (HasFatalFailure()) return;
    if (!window) {
      SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
      window = SDL_CreateWindow("ui", 0, 0, size, size, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
      ASSERT_NE(window, nullptr) << SDL_GetError();
      context = SDL_GL_CreateContext(window);
      ASSERT_NE(context, nullptr) << SDL_GetError();
      ASSERT_GT(keep_gl_driver_loaded(), 0) << "no DRI driver behind the context";
    }
    ASSERT_EQ(SDL_GL_MakeCurrent(window, context), 0) << SDL_GetError();
    const GLenum status = glewInit();
    ASSERT_TRUE(status == GLEW_OK || status == 4) << status;
    window_width = window_height = view_width = view_height = size;
    view_x = view_y = 0;
    glViewport(0, 0, size, size);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
    ui = std::make_unique<ui_env>("gl_dt", rpos{size, size, 0});
    ui->write("atlas.png", rgba_png(8, 8, std::vector<unsigned char>(8 * 8 * 4, 255)));
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);  // as the screen sets it
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
  void TearDown() override {
    ui.reset();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  static std::array<int, 4> pixel(int x, int y) { return GlWindow::pixel(x, y); }

  // The polygons that `draw` emits, in a 2D projection of UI units.
  template <typename Draw>
  static std::vector<std::vector<vertex>> feedback(Draw draw, size_t floats = 4096) {
    std::vector<GLfloat> buffer(floats);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, size, size, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    draw();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    const GLint n = glRenderMode(GL_RENDER);
    std::vector<std::vector<vertex>> polygons;
    for (GLint i = 0; i < n;) {
      if (buffer[i] != GL_POLYGON_TOKEN) {
        ADD_FAILURE() << "unexpected feedback token " << buffer[i];
        break;
      }
      const int count = static_cast<int>(buffer[i + 1]);
      i += 2;
      std::vector<vertex> polygon;
      for (int v = 0; v < count; ++v, i += 11)
        polygon.push_back({buffer[i], size - buffer[i + 1], buffer[i + 7], buffer[i + 8], buffer[i + 2]});
      polygons.push_back(polygon);
    }
    return polygons;
  }

  // The quads among the polygons: the driver may hand a quad back as two
  // triangles, which are joined again, keeping the order of the corners.
  static std::vector<std::vector<vertex>> quads(const std::vector<std::vector<vertex>>& polygons) {
    std::vector<std::vector<vertex>> result;
    for (size_t i = 0; i < polygons.size(); ++i) {
      if (polygons[i].size() == 4 || i + 1 == polygons.size()) {
        result.push_back(polygons[i]);
        continue;
      }
      std::vector<vertex> quad;
      for (const auto* triangle : {&polygons[i], &polygons[i + 1]})
        for (const vertex& v : *triangle) {
          bool seen = false;
          for (const vertex& q : quad) seen = seen || (q.x == v.x && q.y == v.y && q.s == v.s && q.t == v.t);
          if (!seen) quad.push_back(v);
        }
      result.push_back(quad);
      ++i;
    }
    return result;
  }

  // A pixel in UI units (y from the top).
  static std::array<int, 4> ui_pixel(int x, int y) { return pixel(x, size - 1 - y); }

  // An element that is only a rectangle, for UI renderables to draw in.
  struct owner_at : lui::element {
    owner_at(double x, double y, double w = 0, double h = 0) {
      position = {x, y, 0};
      size = {w, h, 0};
    }
  };
  // Elements "e1", "e2", ... of side x side along the top edge, `step`
  // apart, each showing one look of the Lua list `looks`, drawn in order.
  void row_of_looks(const std::string& looks, double side, double step) {
    const std::string s = std::to_string(side);
    ui->run("for i, look in ipairs(" + looks + ") do gl_dt.add_element('e' .. i, " + s + ", " + s +
            ", {type = 'icon', renderable = look}) gl_dt.hang_desktop(ui.a_ul, ui.f_none, 'e' .. i) end");
    ui->update(0);
    for (int i = 1; ref<lui::element> e = ui->element("e" + std::to_string(i)); ++i) e->offset = {step * (i - 1), 0, 0};
    ui->update(0);
  }

  // A UI renderable built from a Lua expression, with the owner given.
  ref<lui::renderable> make(const std::string& definition, lui::element* owner = nullptr) {
    ui->run("definition = " + definition);
    lua_getglobal(ui->L, "definition");
    ref<lui::renderable> r = lui::generate_renderable(owner, ui->L);
    lua_pop(ui->L, 1);
    return r;
  }

  std::unique_ptr<ui_env> ui;
};

inline bool near(const std::array<int, 4>& got, const std::array<int, 4>& want, int tolerance = 3) {
  for (int c = 0; c < 4; ++c)
    if (std::abs(got[c] - want[c]) > tolerance) return false;
  return true;
}
