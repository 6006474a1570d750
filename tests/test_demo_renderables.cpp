#include <GL/glew.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <lua.hpp>
#include <string>

#include "game.h"
#include "game_rn.h"
#include "lui/font.h"
#include "lui/ui_table.h"
#include "particle.h"
#include "renderable.h"
#include "script_api.h"
#include "util/gl_window.h"
#include "util/loader.h"
#include "util/rstate.h"

namespace {

// The demo's props as the build packed them, built from their script and
// drawn at a sprite at the origin under the explore camera's view.
class DemoRenderables : public GlWindow {
 protected:
  void SetUp() override {
    GlWindow::SetUp();
    if (HasFatalFailure()) return;
    if (!game::RN) game::init_RN();
    testing::internal::CaptureStdout();
    ASSERT_EQ(loader_.add_glob(std::string(MARROWVALE_SHARE_DIR) + "/data.glob"), 0);
    old_loader_ = loader_instance;
    loader_instance = &loader_;
    L = luaL_newstate();
    luaL_openlibs(L);
    lui::register_functions(L, "ui");
    game::register_script_api(L);
    game::include(L, "font_simple");
    check("ui.register_font('simple', font_simple)");
    game::include(L, "demo_renderables");
    log_ = testing::internal::GetCapturedStdout();

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45, 1, 0.5, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    rs.set_target({{0, 0, -1}}, 6);
    rs.apply();
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    // Daylight from high in the south-east, as the world's lit passes have it.
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const GLfloat sun[4] = {0.3f, 0.6f, -1, 0}, white[4] = {0.8f, 0.8f, 0.8f, 1}, ambient[4] = {0.4f, 0.4f, 0.4f, 1};
    glLightfv(GL_LIGHT0, GL_POSITION, sun);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  void TearDown() override {
    lui::clear_fonts();
    if (L) lua_close(L);
    loader_instance = old_loader_;
    GlWindow::TearDown();
  }
  void check(const char* chunk) {
    if (luaL_dostring(L, chunk) != LUA_OK) ADD_FAILURE() << game::pop_error_text(L);
  }
  ref<renderable> build(const std::string& call) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(luaL_dostring(L, ("return demo_renderables." + call).c_str()), LUA_OK) << call;
    ref<renderable> r = generate_renderable(L);
    lua_pop(L, 1);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log, "") << call;
    return r;
  }
  void draw(renderable& r) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    rs.pass = 1;
    r.render(&body, &rs);
  }
  // The pixels that are not the black background.
  static int lit_pixels() {
    int count = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const auto p = pixel(x, y);
        if (p[0] + p[1] + p[2] > 0) ++count;
      }
    return count;
  }

  loader loader_;
  loader* old_loader_ = nullptr;
  lua_State* L = nullptr;
  std::string log_;
  rstate rs;
  particle body;
};

TEST_F(DemoRenderables, TheHouseShowsBrickWallsAndLitWindowsToTheSouth) {
  EXPECT_EQ(log_.find("\n*"), std::string::npos) << log_;
  ref<renderable> house = build("house()");
  ASSERT_TRUE(house);
  draw(*house);
  int brick = 0, slate = 0, window = 0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const auto p = pixel(x, y);
      if (p[0] > p[2] + 40 && p[0] > p[1] + 20) ++brick;
      if (p[2] > p[0] + 10) ++slate;
      if (p[0] > 200 && p[1] > 180) ++window;
    }
  EXPECT_GT(brick, 100);
  EXPECT_GT(slate, 400);
  EXPECT_GT(window, 6);
  EXPECT_NEAR(get_renderable_radius(*house), std::sqrt(1.7 * 1.7 + 1.4 * 1.4 + 2.6 * 2.6), 1e-9);
}

TEST_F(DemoRenderables, TheLanternFlickersBetweenItsFrames) {
  ref<renderable> lantern = build("lantern()");
  ASSERT_TRUE(lantern);
  draw(*lantern);
  const int first = lit_pixels();
  std::vector<std::array<int, 4>> before;
  for (int y = 0; y < size; ++y) before.push_back(pixel(size / 2, y));
  for (int i = 0; i < 3; ++i) lantern->update(&body, 0.1);
  draw(*lantern);
  int changed = 0;
  for (int y = 0; y < size; ++y)
    if (pixel(size / 2, y) != before[y]) ++changed;
  EXPECT_GT(first, 20);
  EXPECT_GT(changed, 0);
}

TEST_F(DemoRenderables, TheSignShowsItsText) {
  ref<renderable> blank = build("sign('')");
  ref<renderable> sign = build("sign('Marrowvale')");
  draw(*blank);
  std::vector<std::array<int, 4>> board;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) board.push_back(pixel(x, y));
  draw(*sign);
  int differing = 0;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      if (pixel(x, y) != board[y * size + x]) ++differing;
  EXPECT_GT(differing, 15);
}

}  // namespace
