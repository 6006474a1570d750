// The demo game's title screen, as its own scripts build it with the real
// ui table from the packed archives, in a 400 x 300 window at UI scale 0.5
// (a virtual screen of 800 x 600).
#include <GL/glew.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <lua.hpp>
#include <memory>
#include <string>

#include "game.h"
#include "game_rn.h"
#include "keys.h"
#include "log_capture.h"
#include "lui/context.h"
#include "lui/font.h"
#include "lui/ui_table.h"
#include "screen.h"
#include "script_api.h"
#include "shell_flags.h"
#include "util/gl_window.h"
#include "util/loader.h"
#include "util/png_codec.h"

namespace {

int mouse_x = 0, mouse_y = 0;

class TitleScreen : public GlWindow {
 protected:
  static constexpr int width = 400, height = 300;

  void SetUp() override {
    open_window(width, height);
    if (HasFatalFailure()) return;
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
    old_scale_ = ui_scale;
    ui_scale = 0.5;
    lui::set_mouse_reader([](int& x, int& y) {
      x = mouse_x;
      y = mouse_y;
    });
    init_sdl_keys();
    quit_flag = false;

    if (!game::RN) game::init_RN();
    ASSERT_EQ(loader_.add_glob(std::string(MARROWVALE_SHARE_DIR) + "/data.glob"), 0);
    old_loader_ = loader_instance;
    loader_instance = &loader_;
    L = luaL_newstate();
    luaL_openlibs(L);
    lui::register_functions(L, "ui");
    game::register_script_api(L);
    log_capture log;
    game::include(L, "ui_init");
    init_log_ = log.text();
    ctx_ = std::make_unique<lui::context>();
    ctx_->init(L, "title_dt", {800, 600, 0});
  }
  void TearDown() override {
    ctx_.reset();
    lui::clear_fonts();
    loader_.clear_caches();
    if (L) lua_close(L);
    loader_instance = old_loader_;
    lui::set_mouse_reader(nullptr);
    ui_scale = old_scale_;
    quit_flag = false;
    GlWindow::TearDown();
  }

  void call_title(const char* function) {
    ASSERT_EQ(game::call_func(L, "title_ui", function), 0);
    game::call(L, 0, 0);
    game::call_end(L);
  }
  void frame() {
    ctx_->update(0.02);
    glClearColor(0.1f, 0.14f, 0.2f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ctx_->render();
  }
  // The mouse at a point of the virtual screen.
  void point_at(int ux, int uy) {
    mouse_x = ux / 2;
    mouse_y = uy / 2;
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = mouse_x;
    e.motion.y = mouse_y;
    ctx_->handle_event(&e);
  }
  bool click() {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = 1;
    bool down = ctx_->handle_event(&e);
    e.type = SDL_MOUSEBUTTONUP;
    return ctx_->handle_event(&e) && down;
  }
  bool press(SDL_Scancode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = key;
    bool down = ctx_->handle_event(&e);
    e.type = SDL_KEYUP;
    return ctx_->handle_event(&e) && down;
  }
  // A pixel at a point of the virtual screen.
  static std::array<int, 3> at(int ux, int uy) {
    unsigned char p[4];
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(ux / 2, height - 1 - uy / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2]};
  }
  // How many pixels of a virtual-screen rectangle are light (text).
  static int light_pixels(int ux, int uy, int uw, int uh) {
    int n = 0;
    for (int y = uy; y < uy + uh; y += 2)
      for (int x = ux; x < ux + uw; x += 2) {
        std::array<int, 3> p = at(x, y);
        if (p[0] > 180 && p[1] > 170) ++n;
      }
    return n;
  }
  std::string eval(const std::string& expression) {
    if (luaL_dostring(L, ("return tostring(" + expression + ")").c_str()) != LUA_OK) return game::pop_error_text(L);
    return game::pop_error_text(L);
  }

  double old_scale_ = 0;
  loader loader_;
  loader* old_loader_ = nullptr;
  lua_State* L = nullptr;
  std::unique_ptr<lui::context> ctx_;
  std::string init_log_;
};

TEST_F(TitleScreen, TheScriptsBuildTheMenuInTheirOwnFonts) {
  EXPECT_EQ(init_log_.find("fatal"), std::string::npos) << init_log_;
  EXPECT_EQ(init_log_.find("warning"), std::string::npos) << init_log_;
  ref<lui::font> simple = lui::get_font("simple");
  ASSERT_TRUE(simple && simple->atlas && lui::get_font("title"));
  EXPECT_GT(simple->text_width({32, 32, 0}, "New game"), 100);
  log_capture log;
  call_title("open");
  frame();
  frame();
  EXPECT_EQ(log.text(), "");
  if (const char* keep = std::getenv("MARROWVALE_TITLE_SHOT")) {
    std::vector<uint32_t> pixels(width * height);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::vector<uint32_t> rows(pixels.size());
    for (int y = 0; y < height; ++y) std::copy_n(&pixels[(height - 1 - y) * width], width, &rows[y * width]);
    save_png_file(keep, width, height, rows.data());
  }
  // The panel at the centre (230 to 570 across, 150 to 450 down) and, on it,
  // the three buttons 280 x 56 at 260 to 540: New game from 180, Continue
  // from 272, Quit from 364.
  const std::array<int, 3> background = at(100, 550), panel = at(245, 300), face = at(270, 190);
  EXPECT_EQ(background, (std::array<int, 3>{26, 36, 51}));
  EXPECT_NE(panel, background);
  EXPECT_NE(face, panel);
  EXPECT_GT(light_pixels(330, 190, 140, 40), 20);  // "New game"
  EXPECT_GT(light_pixels(330, 374, 140, 40), 10);  // "Quit"
  EXPECT_EQ(light_pixels(262, 242, 276, 26), 0);   // the gap between two buttons
  EXPECT_GT(light_pixels(200, 60, 400, 80), 100);  // the heading above the panel
  // Hovering lights a button up.
  point_at(270, 400);
  frame();
  EXPECT_NE(at(270, 400), face);
  EXPECT_EQ(at(270, 190), face);
}

TEST_F(TitleScreen, NewGameContinueAndQuitByMouseAndKeys) {
  call_title("open");
  frame();
  log_capture log;
  point_at(400, 200);
  frame();
  EXPECT_TRUE(click());
  EXPECT_EQ(eval("session_data and session_data.area"), "start");
  EXPECT_TRUE(press(SDL_SCANCODE_RETURN));
  EXPECT_TRUE(press(SDL_SCANCODE_C));
  EXPECT_EQ(log.take(),
            "- title: starting a new game\n"
            "- title: starting a new game\n"
            "- title: no saved game to continue\n");
  // Slot 2 saved: Continue asks for its reload.
  ASSERT_EQ(luaL_dostring(L,
                          "get_saveslots = function() return {{active = false}, {active = true}, {active = true}} end "
                          "reload_game = function(slot) reloading = slot end"),
            LUA_OK);
  point_at(400, 300);
  frame();
  EXPECT_TRUE(click());
  EXPECT_EQ(eval("reloading"), "2");
  EXPECT_FALSE(quit_flag);
  EXPECT_TRUE(press(SDL_SCANCODE_Q));
  EXPECT_TRUE(quit_flag);
  quit_flag = false;
  point_at(400, 390);
  frame();
  EXPECT_TRUE(click());
  EXPECT_TRUE(quit_flag);
  // Closing takes the screen down; opening builds it again.
  call_title("close");
  frame();
  EXPECT_TRUE(ctx_->active.empty());
  call_title("open");
  call_title("open");
  frame();
  EXPECT_EQ(ctx_->active.size(), 6u);
}

}  // namespace
