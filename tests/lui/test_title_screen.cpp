// The demo game's title screen, as its own scripts build it with the real
// ui table from the packed archives, in a 400 x 300 window at UI scale 0.5
// (a virtual screen of 800 x 600).
#include <GL/glew.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <lua.hpp>
#include <memory>
#include <string>

#include "game.h"
#include "game_rn.h"
#include "keys.h"
#include "log_capture.h"
#include "lui/context.h"
#include "lui/element_textbox.h"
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
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  bool key_down(SDL_Scancode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = key;
    return ctx_->handle_event(&e);
  }
  bool type(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
    return ctx_->handle_event(&e);
  }
  // The backdrop's sky or its clouds, lighter and bluer than any panel on it.
  static bool sky(const std::array<int, 3>& p) { return p[2] > 200; }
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
  // How many pixels of a virtual-screen rectangle have the highlight colour's orange.
  static int highlight_pixels(int ux, int uy, int uw, int uh) {
    int n = 0;
    for (int y = uy; y < uy + uh; y += 2)
      for (int x = ux; x < ux + uw; x += 2) {
        std::array<int, 3> p = at(x, y);
        if (p[0] > 150 && p[0] > p[2] + 80) ++n;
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
  EXPECT_TRUE(sky(at(245, 300)));  // the menu glides in from the left: 800 units at 1850 a second
  frames(24);
  EXPECT_EQ(log.text(), "- title: continue is dimmed: no saved game\n");  // a fresh user folder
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
  EXPECT_TRUE(sky(background)) << background[0] << " " << background[1] << " " << background[2];
  EXPECT_FALSE(sky(panel));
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

TEST_F(TitleScreen, NewGameAsksForTheName) {
  call_title("open");
  frames(24);
  log_capture log;
  point_at(400, 200);
  frame();
  EXPECT_TRUE(click());
  EXPECT_EQ(eval("session_data"), "nil");
  // The menu glides out to the left, the name panel in from the right: 800
  // units at 1850 a second.
  frames(24);
  EXPECT_FALSE(press(SDL_SCANCODE_C));  // the menu is out of reach
  // The panel at the centre, 180 to 620 across, 185 to 415 down; its field
  // 360 x 48 at 220 to 580 and 276 to 324; Back and Begin 180 x 50 at
  // 200 and 420 across, 357 down.
  const std::array<int, 3> field = at(230, 300);
  EXPECT_NE(field, at(200, 240));
  EXPECT_GT(light_pixels(250, 200, 300, 50), 20);  // "What is your name?"
  const int caret = highlight_pixels(232, 280, 320, 40);
  EXPECT_TRUE(type("Wr-en<p>"));
  frame();
  EXPECT_EQ(eval("title_dt.title_name_entry.text"), "Wrenp");
  EXPECT_TRUE(key_down(SDL_SCANCODE_BACKSPACE));
  EXPECT_GT(highlight_pixels(232, 280, 320, 40), caret + 20);  // the name in the highlight colour
  EXPECT_TRUE(key_down(SDL_SCANCODE_RETURN));
  EXPECT_EQ(log.take(), "- title: asking for the name\n- title: starting a new game as Wren\n- story: meet_guide\n");
  EXPECT_EQ(eval("session_data.player_name .. ' ' .. session_data.area"), "Wren start");
  frames(24);
  EXPECT_TRUE(sky(at(225, 300)));       // the name panel is gone
  EXPECT_EQ(ctx_->active.size(), 11u);  // the menu is back, on the backdrop

  // By key: N asks, Escape takes the panel away again.
  EXPECT_TRUE(press(SDL_SCANCODE_N));
  frames(24);
  EXPECT_FALSE(press(SDL_SCANCODE_ESCAPE));
  frames(24);
  EXPECT_FALSE(quit_flag);
  EXPECT_EQ(log.take(), "- title: asking for the name\n- title: back to the menu\n");
  // Begin with nothing typed gives the default name; Back gives none.
  point_at(400, 200);
  frame();
  click();
  frames(24);
  point_at(290, 382);
  frame();
  EXPECT_TRUE(click());
  frames(24);
  point_at(400, 200);
  frame();
  click();
  frames(24);
  type("   ");
  point_at(510, 382);
  frame();
  EXPECT_TRUE(click());
  EXPECT_EQ(log.take(),
            "- title: asking for the name\n- title: back to the menu\n"
            "- title: asking for the name\n- title: starting a new game as Wanderer\n- story: meet_guide\n");
}

TEST_F(TitleScreen, ContinueAndQuitByMouseAndKeys) {
  call_title("open");
  frames(24);
  log_capture log;
  EXPECT_TRUE(press(SDL_SCANCODE_C));
  EXPECT_EQ(log.take(), "- title: no saved game to continue\n");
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
  // Closing takes the screen down, the name panel too; opening builds it again.
  point_at(400, 200);
  frame();
  click();
  frame();
  call_title("close");
  frame();
  EXPECT_TRUE(ctx_->active.empty());
  call_title("open");
  call_title("open");
  frame();
  EXPECT_EQ(ctx_->active.size(), 11u);
}

// The demo's dialogue module in a story context beside the title's, at the
// same window and scale.
class DemoDialogue : public TitleScreen {
 protected:
  void SetUp() override {
    TitleScreen::SetUp();
    story_ = std::make_unique<lui::context>();
    story_->init(L, "story_dt", {800, 600, 0});
  }
  void TearDown() override {
    story_.reset();
    TitleScreen::TearDown();
  }
  void story_frame() {
    story_->update(0.02);
    glClearColor(0.1f, 0.14f, 0.2f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    story_->render();
  }
  bool story_press(SDL_Scancode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = key;
    const bool down = story_->handle_event(&e);
    e.type = SDL_KEYUP;
    return story_->handle_event(&e) && down;
  }
  std::unique_ptr<lui::context> story_;
};

TEST_F(DemoDialogue, TheKeeperSpeaksPageByPage) {
  log_capture log;
  ASSERT_EQ(luaL_dostring(L, "session_data = {player_name = 'Wr<e boom>en'} dialogue.open(dialogue.scenes.arrival)"),
            LUA_OK);
  story_frame();
  auto* text = static_cast<lui::element_textbox*>(story_->find_element("dialogue_text").get());
  ASSERT_TRUE(text);
  // The panel, 760 x 210 at the bottom centre (20 to 780 across, 390 down).
  for (int frame = 0; frame < 20; ++frame) story_frame();
  EXPECT_NE(at(30, 580), at(10, 580));
  EXPECT_GT(highlight_pixels(30, 400, 100, 40), 10);  // "Keeper:"
  EXPECT_GT(light_pixels(150, 400, 400, 40), 20);     // the text after it
  // The name keeps its letters but loses the brackets that would open a tag.
  std::string words;
  for (const auto& p : text->parts) words += p.text;
  EXPECT_NE(words.find("Wre boomen."), std::string::npos) << words;

  // Each wait shows Next, which Space or Return answers.
  int presses = 0;
  for (int frame = 0; frame < 3000 && eval("dialogue.current ~= nil") == "true"; ++frame) {
    story_frame();
    if (eval("dialogue.current.state") != "typing") {
      for (int i = 0; i < 20; ++i) story_frame();  // the button glides in
      EXPECT_TRUE(story_press(presses % 2 ? SDL_SCANCODE_RETURN : SDL_SCANCODE_SPACE));
      ++presses;
    }
  }
  EXPECT_EQ(eval("dialogue.current"), "nil");
  EXPECT_EQ(presses, 3);  // each line is a page of its own, and the last Next closes the talk
  EXPECT_EQ(eval("session_data.notes.met_keeper and session_data.notes.told_of_village"), "true");
  EXPECT_EQ(log.text(),
            "- dialogue: noted met_keeper\n"
            "- dialogue: the text waits for the player (more)\n"
            "- dialogue: the text waits for the player (more)\n"
            "- dialogue: noted told_of_village\n"
            "- dialogue: the text waits for the player (done)\n"
            "- dialogue: the keeper has spoken\n");
  story_frame();
  EXPECT_TRUE(story_->active.empty());
}

}  // namespace
