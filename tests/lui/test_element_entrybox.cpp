/*
 * Checks typing, editing keys, the caret and the drawing of entry boxes. A test adds a box through
 * Lua, sends it SDL events and compares the C++ text with the copy in the box's Lua table, which
 * follows the box but does not steer it. Drawing is checked twice, by the vertices that GL
 * feedback returns and by pixels read back. With the "mono" font a text is as wide as its
 * character count times the scale, which gives the expected numbers.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "log_capture.h"
#include "lui/element_entrybox.h"
#include "mono_font.h"
#include "ui_gl.h"

namespace {

// Entry boxes in the GL context "gl_dt" with the font "mono" (each
// character s x s at scale s); "enter" counts its calls in `entered`.
class UiEntrybox : public UiGl {
 protected:
  void SetUp() override {
    // The base must go first, since it provides `ui`. The font has to be registered before a box
    // is added, because a box gets its font when it is made.
    UiGl::SetUp();
    ui->run("ui.register_font('mono', " + mono_font_definition() + ") entered = 0");
  }
  // `keys` comes after the default scales, so a test can give its own text_scale_x. Updating by 0
  // carries out the add and the hang without advancing the caret's clock. The returned pointer is
  // good until the box is deleted.
  lui::element_entrybox* add(const std::string& name, double w, const std::string& keys) {
    ui->run("gl_dt.add_element('" + name + "', " + std::to_string(w) +
            ", 20, {type = 'entrybox', font = 'mono', text_scale_x = 10, text_scale_y = 10, " + keys +
            "}) gl_dt.hang_desktop(ui.a_ul, ui.f_none, '" + name + "') gl_dt." + name +
            ".enter = function() entered = entered + 1 end");
    ui->update(0);
    return static_cast<lui::element_entrybox*>(ui->element(name).get());
  }
  bool type(const std::string& bytes) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // The event starts zeroed and its last byte is left alone, so the text stays terminated;
    // longer input is cut.
    std::strncpy(e.text.text, bytes.c_str(), sizeof e.text.text - 1);
    return ui->ctx->handle_event(&e);
  }
  std::string lua_text(const std::string& name) { return ui->eval("gl_dt." + name + ".text"); }
};

TEST_F(UiEntrybox, TypingThroughTheFilter) {
  struct typing_case {
    double w;
    const char* keys;
    std::vector<std::string> typed;
    const char* want;
  };
  // Characters are judged one at a time: those past the limit or outside the allowed set are
  // dropped and the rest kept. A max_length of -1 sets no limit, 0 allows nothing and 2.9 counts
  // as 2. In the row with an initial text, its 11 characters leave no room for the "a" under the
  // default limit.
  const typing_case cases[] = {
      {1000, "max_length = 3", {"abcd"}, "abc"},
      {1000, "max_length = 3", {"a", "b", "c", "d"}, "abc"},
      {1000, "", {"a-b", " c"}, "ab c"},
      {1000, "", {"\xC3\xA9t\xC3\xA9"}, "t"},  // every byte of a multi-byte character is dropped
      {1000, "type_chars = 'xyz'", {"axbycz"}, "xyz"},
      {1000, "max_length = 0", {"a"}, ""},
      {1000, "max_length = -1", {"abcdefghij", "klmnopqrst", "u"}, "abcdefghijklmnopqrstu"},
      {1000, "max_length = 2.9", {"abc"}, "ab"},
      {1000, "text = 'x-y-z-w-v-u'", {"a"}, "x-y-z-w-v-u"},  // the initial text is not filtered
      // 100 wide at 40 a character: 80 fits, 120 does not.
      {100, "text_scale_x = 40", {"abc"}, "ab"},
      {100, "text_scale_x = 40", {"a", "b", "c"}, "ab"},
      {80, "text_scale_x = 40", {"abc"}, "a"},  // the width must be greater
  };
  for (const typing_case& c : cases) {
    lui::element_entrybox* box = add("e", c.w, c.keys);
    // The box takes the event even when it drops every character of it.
    for (const std::string& t : c.typed) EXPECT_TRUE(type(t)) << c.keys;
    EXPECT_EQ(box->text, c.want) << c.keys;
    EXPECT_EQ(lua_text("e"), c.want) << c.keys;
    // The rows share one name, so the deletion must be carried out before the next add.
    ui->run("gl_dt.del_element('e')");
    ui->update(0);
  }
}

TEST_F(UiEntrybox, BackspaceReturnAndOtherKeys) {
  lui::element_entrybox* box = add("e", 1000, "");
  EXPECT_EQ(lua_text("e"), "");
  // Backspace on an empty text is still taken and changes nothing.
  EXPECT_TRUE(ui->key(true, SDL_SCANCODE_BACKSPACE));
  EXPECT_EQ(box->text, "");
  type("abc");
  EXPECT_TRUE(ui->key(true, SDL_SCANCODE_BACKSPACE));
  EXPECT_FALSE(ui->key(false, SDL_SCANCODE_BACKSPACE));
  EXPECT_EQ(lua_text("e"), "ab");
  // A letter key is not taken, since characters arrive as text input events.
  EXPECT_FALSE(ui->key(true, SDL_SCANCODE_A));
  EXPECT_EQ(ui->eval("entered"), "0");
  EXPECT_TRUE(ui->key(true, SDL_SCANCODE_RETURN));
  EXPECT_FALSE(ui->key(false, SDL_SCANCODE_RETURN));
  EXPECT_EQ(ui->eval("entered"), "1");
  // Writing the Lua field does not change the box.
  ui->run("gl_dt.e.text = 'zzz'");
  EXPECT_EQ(box->text, "ab");
  ui->run("gl_dt.control('e', {type = 'other'})");
  ui->update(0);
  EXPECT_EQ(box->text, "ab");
  ui->run("gl_dt.control('e', {type = 'clear'})");
  ui->update(0);
  EXPECT_EQ(box->text, "");
  EXPECT_EQ(lua_text("e"), "");
  // The mouse does not matter: there is no focus.
  ui->move(60, 60);
  type("q");
  EXPECT_EQ(box->text, "q");
}

TEST_F(UiEntrybox, TheFrontBoxTakesAllTheTyping) {
  lui::element_entrybox* back = add("back", 1000, "");
  // Hung at the same corner, the front box lies at z -2 and the back one at -1. The nearer box
  // takes the event, so the other neither changes nor calls its handler.
  lui::element_entrybox* front = add("front", 1000, "z_offset = 1");
  type("ab");
  ui->key(true, SDL_SCANCODE_BACKSPACE);
  ui->key(true, SDL_SCANCODE_RETURN);
  EXPECT_EQ(front->text, "a");
  EXPECT_EQ(back->text, "");
  EXPECT_EQ(ui->eval("entered"), "1");
}

TEST_F(UiEntrybox, CaretBlinks) {
  struct blink_case {
    double dt;
    int frames;
  };
  for (const blink_case c : {blink_case{0.03, 6}, blink_case{0.016, 12}}) {
    lui::element_entrybox* box = add("e", 100, "");
    EXPECT_TRUE(box->caret_visible);
    std::vector<int> flips;
    bool visible = true;
    for (int frame = 1; frame <= 3 * c.frames; ++frame) {
      ui->update(c.dt);
      if (box->caret_visible != visible) flips.push_back(frame);
      visible = box->caret_visible;
    }
    // Six frames of 0.03 make 0.18 seconds and twelve of 0.016 make 0.192, while eleven make just
    // 0.176. The gaps stay equal because the clock starts again from zero at a flip; keeping the
    // excess would bring the second flip of the shorter frames to frame 23.
    EXPECT_EQ(flips, (std::vector<int>{c.frames, 2 * c.frames, 3 * c.frames})) << c.dt;
    ui->run("gl_dt.del_element('e')");
    ui->update(0);
  }
}

TEST_F(UiEntrybox, DrawsTheTextOnItsBottomEdgeAndTheCaretAfterIt) {
  lui::element_entrybox* box = add("e", 64, "color = 'ff0000', text = 'ab'");
  ui->update(0);
  auto q = quads(feedback([&] { box->render(); }));
  // Two glyphs and the caret.
  ASSERT_EQ(q.size(), 3u);
  EXPECT_NEAR(q[0][0].y, 20, 1e-3);  // the glyphs stand on the bottom edge
  EXPECT_NEAR(q[1][1].x, 20, 1e-3);
  // The caret stands a tenth of the scale after the text and is as wide: 20 + 1 = 21 to 22. It
  // reaches from 0.25 to 1 times the scale below the top edge, here 2.5 to 10.
  const double caret[4][2] = {{21, 10}, {22, 10}, {22, 2.5}, {21, 2.5}};
  ASSERT_EQ(q[2].size(), 4u);
  for (const auto& corner : caret) {
    // Corners are looked up in no set order, and each must occur exactly once.
    int found = 0;
    for (const vertex& v : q[2]) found += std::abs(v.x - corner[0]) < 1e-3 && std::abs(v.y - corner[1]) < 1e-3;
    EXPECT_EQ(found, 1) << corner[0] << ", " << corner[1];
  }
  box->text_scale = {40, 40, 0};
  glClear(GL_COLOR_BUFFER_BIT);
  ui->ctx->render();
  const std::array<int, 4> red{255, 0, 0, 255}, white{255, 255, 255, 255};
  EXPECT_EQ(ui_pixel(20, 10), red);    // "a", 40 high, from the top edge's -20 to 20
  EXPECT_EQ(ui_pixel(60, 10), red);    // "b"
  EXPECT_EQ(ui_pixel(20, 30), white);  // below the bottom edge
  // With one character the text ends at 40, which puts the caret at 40 + 4 = 44; after "ab" it
  // would start at 84.
  box->text = "a";
  glClear(GL_COLOR_BUFFER_BIT);
  ui->ctx->render();
  EXPECT_EQ(ui_pixel(45, 30), red);  // the caret, 4 wide from 44, 10 to 40 down
  EXPECT_EQ(ui_pixel(42, 30), white);
  EXPECT_EQ(ui_pixel(45, 45), white);
  box->caret_visible = false;
  glClear(GL_COLOR_BUFFER_BIT);
  ui->ctx->render();
  EXPECT_EQ(ui_pixel(45, 30), white);
  // Drawing must leave blending and texturing off for whatever is drawn next.
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(UiEntrybox, WithoutAFontNothingIsTypedOrDrawn) {
  log_capture log;
  lui::element_entrybox* box = add("e", 100, "font = 'lost', text = 'ab'");
  EXPECT_EQ(log.text(), "! element entrybox lua init warning: can't get font ``lost''\n");
  // The event is taken although nothing is added. Backspace needs no font and still shortens the
  // text, and drawing gives not even a caret.
  EXPECT_TRUE(type("cd"));
  EXPECT_EQ(box->text, "ab");
  EXPECT_TRUE(ui->key(true, SDL_SCANCODE_BACKSPACE));
  EXPECT_EQ(lua_text("e"), "a");
  EXPECT_TRUE(feedback([&] { box->render(); }).empty());
}

TEST_F(UiEntrybox, KeepsItsFontWhenTheNameIsRegisteredAgain) {
  lui::element_entrybox* box = add("e", 100, "");
  // The new definition has no glyphs, and clear_fonts() then empties the registry, so the box can
  // only be using the font it held from the start.
  ui->run("ui.register_font('mono', {texture = 'atlas.png', pixelsize = 1})");
  lui::clear_fonts();
  type("abc");
  EXPECT_EQ(box->text, "abc");
  // Three glyphs and the caret.
  EXPECT_EQ(quads(feedback([&] { box->render(); })).size(), 4u);
}

}  // namespace
