#include <gtest/gtest.h>

#include "log_capture.h"
#include "lui/font.h"
#include "renderable_test_env.h"
#include "renderable_text.h"

namespace {

// A font whose one glyph, "A", is a unit square of its whole atlas, standing
// on the baseline.
class RenderableText : public renderable_test {
 protected:
  void SetUp() override {
    renderable_test::SetUp();
    if (HasFatalFailure()) return;
    register_font("testfont", "data/white.png", {255, 255, 255, 255});
  }
  void TearDown() override {
    lui::clear_fonts();
    renderable_test::TearDown();
  }
  void register_font(const std::string& name, const std::string& atlas, std::array<unsigned char, 4> rgba) {
    put_png(atlas, 2, 2, rgba);
    lua.push("{texture = '" + atlas +
             "', pixelsize = 1, glyph_65 = {size_x = 1, size_y = 1, advance = 1, bearing_y = 0}}");
    lui::register_font(name, lua.L);
    lua_pop(lua.L, 1);
  }
};

TEST_F(RenderableText, LiesFlatCentredOnItsOffsetAlongMinusY) {
  ref<renderable> r = build("{type = 'text', font = 'testfont', text = 'AA'}");
  draw(*r, 1);
  // The line runs along -y, one unit high toward -x.
  EXPECT_EQ(at(-0.5, 0.5), (std::array<int, 4>{255, 255, 255, 255}));
  EXPECT_TRUE(lit(at(-0.5, -0.5)));
  EXPECT_FALSE(lit(at(-0.5, 1.5)));
  EXPECT_FALSE(lit(at(0.5, 0)));
  EXPECT_FALSE(lit(at(-1.5, 0)));
  EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
  EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_FALSE);

  // Bytes without a glyph add nothing; the text has no box and no pick shape.
  ref<renderable> gaps = build("{type = 'text', font = 'testfont', text = 'A?A'}");
  draw(*gaps, 1);
  EXPECT_TRUE(lit(at(-0.5, 0.5)));
  EXPECT_FALSE(lit(at(-0.5, 1.5)));
  EXPECT_EQ(box(*gaps).lo[0], 0);
  draw(*gaps, 12);
  EXPECT_FALSE(lit(at(-0.5, 0.5)));
}

TEST_F(RenderableText, StandsUpAboveItsOffsetWhenUpright) {
  ref<renderable> r = build("{type = 'text', font = 'testfont', text = 'AA', upright_flag = true, offset_z = -2}");
  glRotated(-90, 0, 1, 0);  // a side view: screen x shows -z
  draw(*r, 1);
  EXPECT_TRUE(lit(at(2.5, 0.5)));
  EXPECT_TRUE(lit(at(2.5, -0.5)));
  EXPECT_FALSE(lit(at(1.5, 0)));
  EXPECT_FALSE(lit(at(3.5, 0)));
}

TEST_F(RenderableText, ScalesWidthsByXAndHeightsByY) {
  ref<renderable> r = build("{type = 'text', font = 'testfont', text = 'A', scale_x = 3, scale_y = 2}");
  draw(*r, 1);
  EXPECT_TRUE(lit(at(-1.5, 1.4)));
  EXPECT_TRUE(lit(at(-1.5, -1.4)));
  EXPECT_FALSE(lit(at(-2.5, 0)));
}

TEST_F(RenderableText, WithoutItsFontItWarnsAndDrawsNothing) {
  log_capture log;
  ref<renderable> r = build("{type = 'text', text = 'AA'}");
  EXPECT_EQ(log.text(), "! renderable text lua init warning: can't get font ``pixel''\n");
  ASSERT_TRUE(r);
  draw(*r, 1);
  EXPECT_FALSE(lit(at(-0.5, 0.5)));
}

// The font registry may replace or drop the font a text was built with; the
// text keeps drawing with the one it holds.
TEST_F(RenderableText, HoldsItsFontWhenTheRegistryLetsGo) {
  ref<renderable> r = build("{type = 'text', font = 'testfont', text = 'AA'}");
  register_font("testfont", "data/red.png", {255, 0, 0, 255});
  draw(*r, 1);
  EXPECT_EQ(at(-0.5, 0.5), (std::array<int, 4>{255, 255, 255, 255}));
  lui::clear_fonts();
  draw(*r, 1);
  EXPECT_EQ(at(-0.5, 0.5), (std::array<int, 4>{255, 255, 255, 255}));
}

}  // namespace
