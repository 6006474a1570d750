/*
 * Registers fonts through Lua and checks what the C++ side then holds, measures and draws. A test
 * builds its font with define(), then reads its fields and text widths, or draws inside feedback()
 * and compares the captured quads. Widths and pen steps are advance times pixelsize times scale,
 * so the expected numbers can be worked by hand. Later tests cover a lost texture, refused
 * definitions and fonts replaced while in use.
 */
#include <gtest/gtest.h>

#include "log_capture.h"
#include "lui/font.h"
#include "lui/renderable_text.h"
#include "ui_gl.h"

namespace {

class UiFont : public UiGl {
 protected:
  // Returns whatever the registry holds under the name afterwards, which may be null or an older
  // font if the new one is refused. The name goes into a single-quoted Lua string, so it must not
  // contain such a quote.
  ref<lui::font> define(const std::string& name, const std::string& definition) {
    ui->run("ui.register_font('" + name + "', " + definition + ")");
    return lui::get_font(name);
  }
};

TEST_F(UiFont, GlyphsOnlyForTheCodesDefined) {
  ref<lui::font> f = define("f", R"({texture = "atlas.png", pixelsize = 16, glyph_64 = 3,
      glyph_65 = {advance = 0.5, size_x = 0.25, size_y = 0.5, texcoord_x = 0.125},
      glyph_200 = {advance = 1}, glyph_256 = {advance = 9}})");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->pixelsize, 16);
  ASSERT_TRUE(f->find_glyph(65));
  EXPECT_EQ(f->find_glyph(65)->extent_x, 0.25);
  EXPECT_EQ(f->find_glyph(65)->size_y, 0.5);
  // Code 64 was given a number instead of a table, so it has no glyph.
  EXPECT_FALSE(f->find_glyph(64));
  EXPECT_FALSE(f->find_glyph(66));
  EXPECT_TRUE(f->find_glyph(200));
  const rpos scale{2, 3, 0};
  // One A advances 0.5 * 16 * 2 = 16; the y scale plays no part. Below, b and the newline have no
  // glyph and add nothing.
  EXPECT_EQ(f->text_width(scale, "AA"), 32);
  EXPECT_EQ(f->text_width(scale, "AbA\n"), 32);
  // Byte 200 is negative where char is signed, so the lookup must treat it as unsigned.
  EXPECT_EQ(f->text_width(scale, "\xC8"), 32);
  EXPECT_EQ(f->text_width(scale, ""), 0);
  EXPECT_EQ(f->text_width(scale, std::string(10000, 'A')), 160000);
}

TEST_F(UiFont, GlyphQuadUprightAndSlanted) {
  // A glyph 24 units high: size_y 0.75 at scale 2 and pixelsize 16.
  ref<lui::font> f = define("f", R"({texture = "atlas.png", pixelsize = 16,
      glyph_65 = {bearing_x = 0.125, bearing_y = 0.5, texcoord_x = 0.25, texcoord_y = 0.125,
                  size_x = 0.5, size_y = 0.75, advance = 1}})");
  for (bool slant : {false, true}) {
    auto polygons = quads(feedback([&] {
      glBegin(GL_QUADS);
      // One unit of the definition is 2 * 16 = 32 here: the left edge is 10 + 0.125 * 32 = 14, the
      // top 40 - 0.5 * 32 = 24.
      f->draw_glyph({10, 40, 0}, {2, 2, 0}, 'A', slant);
      glEnd();
    }));
    ASSERT_EQ(polygons.size(), 1u);
    const auto& q = polygons[0];
    ASSERT_EQ(q.size(), 4u);
    // Slanting moves the top edge right and the bottom edge left by an eighth of the height, 24 /
    // 8 = 3.
    const double u = slant ? 3 : 0;
    // Each corner with its texture coordinates; x0 = 14, x1 = 30, top 24, bottom 48.
    const double want[4][4] = {
        {14 - u, 48, 0.25, 0.875}, {30 - u, 48, 0.75, 0.875}, {30 + u, 24, 0.75, 0.125}, {14 + u, 24, 0.25, 0.125}};
    for (const auto& w : want) {
      int matches = 0;
      for (const vertex& v : q)
        if (std::abs(v.x - w[0]) < 1e-3 && std::abs(v.y - w[1]) < 1e-3 && std::abs(v.s - w[2]) < 1e-6 &&
            std::abs(v.t - w[3]) < 1e-6)
          ++matches;
      EXPECT_EQ(matches, 1) << "slant " << slant << ": corner " << w[0] << ", " << w[1];
    }
  }
}

TEST_F(UiFont, StringsAdvanceThePenAndSkipMissingGlyphs) {
  ref<lui::font> f = define("f", R"({texture = "atlas.png", pixelsize = 1,
      glyph_65 = {size_x = 0.25, size_y = 0.25, advance = 0.5},
      glyph_200 = {size_x = 0.125, size_y = 0.25, advance = 0.25}})");
  auto polygons = quads(feedback([&] {
    // The pen goes from 4 to 12 after A, stays for the missing ?, and reaches 16 after byte 200.
    // The literal is split because \xC8A would be read as one hex escape.
    f->draw_string({4, 30, 0}, {16, 16, 0},
                   "A?\xC8"
                   "A",
                   false);
  }));
  ASSERT_EQ(polygons.size(), 3u);
  EXPECT_NEAR(polygons[0][0].x, 4, 1e-3);
  EXPECT_NEAR(polygons[1][0].x, 12, 1e-3);
  EXPECT_NEAR(polygons[1][1].x, 14, 1e-3);  // the glyph of byte 200 is narrower
  EXPECT_NEAR(polygons[2][0].x, 16, 1e-3);
  EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_FALSE);
  GLint bound = 0;
  // Unbound first, so the binding found below must come from the empty draw, which emits no quad
  // but still binds the atlas.
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_TRUE(feedback([&] { f->draw_string({0, 0, 0}, {1, 1, 0}, "", false); }).empty());
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), f->atlas->gl_name);
}

TEST_F(UiFont, AFontWithoutItsTextureIsStillRegisteredAndDrawsNothing) {
  log_capture log;
  ref<lui::font> f = define("lost", "{texture = 'missing.png', pixelsize = 4, glyph_65 = {advance = 1}}");
  EXPECT_EQ(log.text(),
            "* loader read fatal: couldn't find ``missing.png'' in any glob\n"
            "* loader load texture fatal: couldn't load block ``missing.png''\n"
            "* font init fatal: couldn't load texture ``missing.png''\n");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->pixelsize, 0);
  EXPECT_FALSE(f->find_glyph(65));
  EXPECT_EQ(f->text_width({1, 1, 0}, "AAA"), 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_TRUE(feedback([&] { f->draw_string({0, 0, 0}, {1, 1, 0}, "A", false); }).empty());
  // Starts at -1 so that the 0 must come from the query: this draw binds nothing.
  GLint bound = -1;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(bound, 0);
}

// A damaged font file hands the registry something else than a table: the
// registration is refused in the log, any font of that name stays, and
// the script that registers it runs on.
TEST_F(UiFont, ADefinitionThatIsNotATableIsRefused) {
  ref<lui::font> kept = define("f", "{texture = 'atlas.png', pixelsize = 3}");
  log_capture log;
  // Leaving the table out counts as nil, and a surplus argument is ignored. went_on is set last,
  // so an error raised by an earlier call would leave it unset.
  ui->run(R"(
    ui.register_font('f', nil)
    ui.register_font('g', 'glyphs')
    ui.register_font('h')
    ui.register_font('k', {texture = 'atlas.png', pixelsize = 2}, 5)
    went_on = true)");
  EXPECT_EQ(log.text(),
            "* register font fatal: not a table; font ``f'' not registered\n"
            "* register font fatal: not a table; font ``g'' not registered\n"
            "* register font fatal: not a table; font ``h'' not registered\n");
  EXPECT_EQ(ui->eval("went_on"), "true");
  EXPECT_EQ(lui::get_font("f"), kept);
  EXPECT_FALSE(lui::get_font("g"));
  EXPECT_FALSE(lui::get_font("h"));
  ASSERT_TRUE(lui::get_font("k"));
  EXPECT_EQ(lui::get_font("k")->pixelsize, 2);
}

// Holders keep the font they were given: registering the name again or
// clearing the registry leaves them a live font.
TEST_F(UiFont, HoldersOutliveReRegistrationAndClearing) {
  ref<lui::font> first = define("f", "{texture = 'atlas.png', pixelsize = 1, glyph_65 = {advance = 2}}");
  ui->run(R"(
    gl_dt.add_element("t", 10, 10, {type = "icon", auto_size = true,
                                    renderable = {type = "text", font = "f", text = "AA", scale_x = 3}})
  )");
  ref<lui::font> second = define("f", "{texture = 'atlas.png', pixelsize = 1, glyph_65 = {advance = 5}}");
  EXPECT_NE(first, second);
  EXPECT_EQ(lui::get_font("f"), second);
  ui->update();
  // Two advances of 2 at scale_x 3 make 12; the second font would give 30.
  EXPECT_EQ(ui->element("t")->size.x, 12);
  // With this reference and the registry's gone, the text element is what keeps the first font
  // alive.
  first.release();
  lui::clear_fonts();
  EXPECT_FALSE(lui::get_font("f"));
  ui->update();
  EXPECT_EQ(ui->element("t")->size.x, 12);
}

}  // namespace
