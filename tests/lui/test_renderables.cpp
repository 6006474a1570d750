/*
 * Checks the plain UI looks, namely none, union, text and box, and then a button that picks among
 * three box looks by its state. Looks are built from Lua table text through the fixture's make and
 * judged in one of three ways: by their fields, by the vertices that feedback captures, or by
 * pixels read back after a draw. Placement comes from the owner handed to make, so a text or box
 * made without one draws nothing. Only the last test goes through the context, which then does the
 * updating, input and rendering itself.
 */
#include <gtest/gtest.h>

#include "log_capture.h"
#include "lui/renderable.h"
#include "lui/renderable_box.h"
#include "lui/renderable_text.h"
#include "lui/renderable_union.h"
#include "ui_gl.h"

namespace {

// Glyph "A" is the whole white atlas: an 8 x 8 square standing on the pen
// line at scale 8, advancing 8.
class UiLooks : public UiGl {
 protected:
  // The base set-up must come first, because the font is registered by running a script on ui.
  void SetUp() override {
    UiGl::SetUp();
    ui->run(
        "ui.register_font('block', {texture = 'atlas.png', pixelsize = 1,"
        " glyph_65 = {bearing_y = 1, size_x = 1, size_y = 1, advance = 1}})");
  }
  // Draws one look without the context, under a projection in UI units with the origin at the
  // upper left and y growing downward, so the coordinates given to ui_pixel match those of the
  // owner.
  void draw(lui::renderable& r) {
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, size, size, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    r.render();
  }
};

TEST_F(UiLooks, FactoryRefusalsAndTheKindNone) {
  log_capture log;
  EXPECT_FALSE(make("{}"));
  // Kind names are matched by case: 'Icon' is refused although 'icon' is a kind.
  EXPECT_FALSE(make("{type = 'Icon'}"));
  EXPECT_FALSE(make("'box'"));
  EXPECT_EQ(log.take(),
            "* generate renderable fatal: unknown type ``''\n"
            "* generate renderable fatal: unknown type ``Icon''\n"
            "* generate renderable fatal: not a table\n");
  owner_at owner(0, 0, 64, 64);
  ref<lui::renderable> none = make("{type = 'none'}", &owner);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->owner, &owner);
  none->control({{"alpha", "0"}});
  draw(*none);
  // Still the white background, so the look painted nothing over its owner's centre.
  EXPECT_EQ(ui_pixel(32, 32), (std::array<int, 4>{255, 255, 255, 255}));
  EXPECT_EQ(none->get_size().x + none->get_size().y, 0);
}

TEST_F(UiLooks, UnionChildrenAndSize) {
  ref<lui::renderable> bare = make("{type = 'union'}");
  EXPECT_TRUE(static_cast<lui::renderable_union*>(bare.get())->children.empty());
  EXPECT_EQ(make("{type = 'union', renderables = {}}")->get_size().x, 0);
  ref<lui::renderable> u = make(R"({type = 'union', renderables = {
      {type = 'text', font = 'block', text = 'A', scale_x = 10, scale_y = 40},
      {type = 'text', font = 'block', text = 'AAA', scale_x = 10, scale_y = 5}}})");
  // The size is the larger child's on each axis separately, not a sum: the texts measure 10 x 40
  // and 30 x 5, which gives 30 x 40.
  const rpos s = u->get_size();
  EXPECT_EQ(s.x, 30);
  EXPECT_EQ(s.y, 40);
  EXPECT_EQ(s.z, 0);
  log_capture log;
  // The stack height is compared around the call because a child that fails midway must leave
  // nothing behind on the Lua stack.
  const int top = lua_gettop(ui->L);
  ref<lui::renderable> gap =
      make("{type = 'union', renderables = {{type = 'box'}, {type = 'gizmo'}, {type = 'none'}}}");
  EXPECT_EQ(lua_gettop(ui->L), top);
  EXPECT_EQ(log.text(),
            "* generate renderable fatal: unknown type ``gizmo''\n"
            "! renderable union lua init warning: couldn't initialize element 2, skipping\n");
  // The failed child leaves no empty slot; the box and the none close up. The logged index counts
  // from 1, as Lua does.
  EXPECT_EQ(static_cast<lui::renderable_union*>(gap.get())->children.size(), 2u);
}

TEST_F(UiLooks, TextAlignment) {
  owner_at owner(4, 10, 50, 20);
  struct align_case {
    const char* align;
    double x;
  };
  // 'AA' is 2 x 10 = 20 wide in an owner 50 wide starting at 4, and offset_x adds 2 throughout:
  // left 4 + 2 = 6, center 4 + 15 + 2 = 21, right 4 + 30 + 2 = 36. The unknown 'middle' lands
  // where left does.
  const align_case cases[] = {{"left", 6}, {"center", 21}, {"right", 36}, {"middle", 6}};
  for (const align_case& c : cases) {
    log_capture log;
    ref<lui::renderable> t = make(std::string("{type = 'text', font = 'block', text = 'AA', scale_x = 10,"
                                              " scale_y = 10, offset_x = 2, offset_y = -3, align = '") +
                                      c.align + "'}",
                                  &owner);
    auto q = quads(feedback([&] { t->render(); }));
    ASSERT_EQ(q.size(), 2u) << c.align;
    EXPECT_NEAR(q[0][0].x, c.x, 1e-3) << c.align;
    EXPECT_NEAR(q[0][0].y, 27, 1e-3) << c.align;  // on the owner's bottom edge, offset up by 3
    if (std::string(c.align) == "middle") {
      EXPECT_EQ(log.text(),
                "! renderable text lua init warning: unknown align mode ``middle'', will default to left\n");
    }
  }
}

TEST_F(UiLooks, TextWithShadowAndFade) {
  owner_at owner(10, 10, 20, 20);
  ref<lui::renderable> t = make(
      "{type = 'text', font = 'block', text = 'A', scale_x = 8, scale_y = 8, color = 'ff000080', shadow_flag = true}",
      &owner);
  draw(*t);
  // Half-transparent red until the first update, over white and over its
  // shadow, which is black at the fade value, 1.
  EXPECT_TRUE(near(ui_pixel(10, 22), {255, 128, 128, 255}, 2));
  EXPECT_TRUE(near(ui_pixel(14, 26), {128, 0, 0, 255}, 2));
  EXPECT_EQ(ui_pixel(18, 30), (std::array<int, 4>{0, 0, 0, 255}));
  EXPECT_EQ(ui_pixel(5, 5), (std::array<int, 4>{255, 255, 255, 255}));
  t->update(0.1);
  draw(*t);
  // After an update the fade value 1 has replaced the colour's own alpha of 80 hex, so the red now
  // hides the shadow completely.
  EXPECT_EQ(ui_pixel(14, 26), (std::array<int, 4>{255, 0, 0, 255}));
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_EQ(colour[0] + colour[1] + colour[2] + colour[3], 4);
  EXPECT_FALSE(glIsEnabled(GL_BLEND));

  auto* text = static_cast<lui::renderable_text*>(t.get());
  // A rate sent without an alpha starts the fade from 0. The updates then give 0 + 0.5 x 1 = 0.5
  // and 0.5 + 0.5 x 1.5 = 1.25, held at 1.
  t->control({{"alpha_rate", "0.500000"}});
  EXPECT_EQ(text->alpha, 0);
  t->update(1);
  EXPECT_EQ(text->alpha, 0.5);
  t->update(1.5);
  EXPECT_EQ(text->alpha, 1);
  // An alpha sent alone keeps the earlier rate, so a step of -10 gives 0.25 - 5, held at 0.
  t->control({{"alpha", "0.25"}});
  EXPECT_EQ(text->alpha_rate, 0.5);
  t->update(-10);
  EXPECT_EQ(text->alpha, 0);
}

TEST_F(UiLooks, TextWithoutFontOrOwner) {
  log_capture log;
  ref<lui::renderable> lost = make("{type = 'text', font = 'nowhere', text = 'A'}");
  EXPECT_EQ(log.text(), "! renderable text lua init warning: can't get font ``nowhere''\n");
  EXPECT_EQ(lost->get_size().x, 0);
  ref<lui::renderable> loose = make("{type = 'text', font = 'block', text = 'AA'}");
  // Without scale keys the text uses 32 on both axes: two advances of 1 make 64 wide, and 32 high.
  EXPECT_EQ(loose->get_size().x, 64);
  EXPECT_EQ(loose->get_size().y, 32);
  EXPECT_TRUE(feedback([&] {
                lost->render();
                loose->render();
              }).empty());
}

TEST_F(UiLooks, BoxCorners) {
  ref<lui::renderable> plain_ref = make("{type = 'box'}"), one_ref = make("{type = 'box', color = '336699'}");
  auto* plain = static_cast<lui::renderable_box*>(plain_ref.get());
  auto* one = static_cast<lui::renderable_box*>(one_ref.get());
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(plain->corners[n].a, 0.5f);
    EXPECT_EQ(plain->corners[n].r, 1);
    // A single color fills all four corners, 66 hex being 102 / 255 = 0.4, and six digits mean
    // opaque. With no colour at all the box is white at half alpha.
    EXPECT_FLOAT_EQ(one->corners[n].g, 0.4f);
    EXPECT_EQ(one->corners[n].a, 1);
  }
  owner_at owner(0, 0, 64, 64);
  ref<lui::renderable> box = make(
      "{type = 'box', corner_color0 = 'ff0000', corner_color1 = '00ff00', corner_color2 = '0000ff',"
      " corner_color3 = '000000'}",
      &owner);
  draw(*box);
  // Corners run clockwise from the upper left. A pixel is sampled at its centre, half a unit
  // inside the box, so about 1/64 of the neighbouring corners mixes in: 255 x 63/64 is 251.
  EXPECT_TRUE(near(ui_pixel(0, 0), {251, 4, 0, 255}, 6));
  EXPECT_TRUE(near(ui_pixel(63, 0), {4, 251, 0, 255}, 6));
  EXPECT_TRUE(near(ui_pixel(63, 63), {0, 4, 251, 255}, 6));
  EXPECT_TRUE(near(ui_pixel(0, 63), {4, 0, 4, 255}, 6));
  EXPECT_TRUE(near(ui_pixel(32, 0), {128, 128, 0, 255}, 6));  // blended along the top edge
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  ref<lui::renderable> orphan = make("{type = 'box'}");
  EXPECT_TRUE(feedback([&] { orphan->render(); }).empty());
}

// The three looks of a button by its state, drawn by the context.
TEST_F(UiLooks, ButtonLooksByState) {
  ui->run(R"(
    gl_dt.add_element("b", 32, 32, {type = "button", shortcut_key = "SPACE",
      up_renderable = {type = "box", color = "ff0000"}, down_renderable = {type = "box", color = "00ff00"},
      over_renderable = {type = "box", color = "0000ff"}})
    gl_dt.add_element("plain", 32, 32, {type = "button", up_renderable = {type = "box", color = "ff0000"},
      over_renderable = {type = "box", color = "0000ff"}})
    gl_dt.hang_desktop(ui.a_ul, ui.f_none, "b")
    gl_dt.hang_desktop(ui.a_br, ui.f_none, "plain")
  )");
  ui->update();
  auto look = [&](int x, int y) {
    glClear(GL_COLOR_BUFFER_BIT);
    ui->ctx->render();
    std::array<int, 4> p = ui_pixel(x, y);
    // Colours must match exactly, so a blended or unpainted pixel reads as "other" and fails the
    // comparison.
    if (p == std::array<int, 4>{255, 0, 0, 255}) return "up";
    if (p == std::array<int, 4>{0, 255, 0, 255}) return "down";
    if (p == std::array<int, 4>{0, 0, 255, 255}) return "over";
    return "other";
  };
  EXPECT_STREQ(look(16, 16), "up");
  ui->move(16, 16);
  EXPECT_STREQ(look(16, 16), "over");
  ui->button(true);
  EXPECT_STREQ(look(16, 16), "down");
  // Leaving with the mouse button still held drops the pressed look. The release that follows
  // happens over "plain", where the pointer stays for the last check.
  ui->move(50, 50);
  EXPECT_STREQ(look(16, 16), "up");
  ui->button(false);
  // The shortcut key shows the down look although the pointer is elsewhere.
  ui->key(true, SDL_SCANCODE_SPACE);
  EXPECT_STREQ(look(16, 16), "down");
  ui->key(false, SDL_SCANCODE_SPACE);
  // Without a down look, a press shows the over look.
  ui->button(true);
  EXPECT_STREQ(look(48, 48), "over");
  ui->button(false);
  GLdouble projection[16];
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  // Elements 0 and 5 are the x and y scales. A projection in UI units would hold 2 / size there,
  // so 1 shows that the context put the earlier matrix back.
  EXPECT_EQ(projection[0], 1);
  EXPECT_EQ(projection[5], 1);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  glDisable(GL_LIGHTING);
}

}  // namespace
