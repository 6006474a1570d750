/*
 * Builds picture renderables from Lua tables and checks their corners, bounding box and drawn
 * pixels. A test writes a small PNG, passes a table to build(), may set fields of the render state
 * rs such as the camera axes or the pick name, then calls draw() with a pass number and reads
 * colours back with at(). Negative z points up here. Since GL state outlives a draw, two tests
 * also check that drawing puts blend, texture or depth settings back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "log_capture.h"
#include "renderable_picture.h"
#include "renderable_test_env.h"

namespace {

class RenderablePicture : public renderable_test {
 protected:
  void SetUp() override {
    renderable_test::SetUp();
    // A failed ASSERT in the base SetUp() only returns from that function, so it has to be checked
    // here before going on.
    if (HasFatalFailure()) return;
    // At 2 by 2 pixels and the default scale the quad reaches one unit each way from its centre.
    put_png("data/white.png", 2, 2, {255, 255, 255, 255});
  }
};

renderable_picture& as_picture(const ref<renderable>& r) { return static_cast<renderable_picture&>(*r); }

void expect_corner(const double* c, double x, double y, double z, const char* what) {
  EXPECT_DOUBLE_EQ(c[0], x) << what;
  EXPECT_DOUBLE_EQ(c[1], y) << what;
  EXPECT_DOUBLE_EQ(c[2], z) << what;
}

TEST_F(RenderablePicture, TheQuadIsSizedFromThePixelsAndTheScale) {
  put_png("data/wide.png", 64, 32, {255, 255, 255, 255});
  // Each half size is pixels times scale over two: 64 * 0.01 / 2 = 0.32 across and 32 * 0.02 / 2 =
  // 0.32 down.
  ref<renderable> r = build("{type = 'picture', texture = 'data/wide.png', scale_x = 0.01, scale_y = 0.02}");
  EXPECT_DOUBLE_EQ(as_picture(r).half_width, 0.32);
  EXPECT_DOUBLE_EQ(as_picture(r).half_height, 0.32);
}

TEST_F(RenderablePicture, ByDefaultItLiesFlatHalfAUnitUpInEveryPass) {
  ref<renderable> r = build("{type = 'picture', texture = 'data/white.png'}");
  const auto& p = as_picture(r);
  expect_corner(p.corners[0], -1, -1, -0.5, "c0");
  expect_corner(p.corners[2], 1, 1, -0.5, "c2");
  // Pass 12 draws the pick name as a colour with its low byte in red, so 400 gives red 144 and
  // green 1; a name of 0 would come out black.
  rs.pick_name = 400;
  for (int pass : {1, 3, 8, 10, 12}) {
    draw(*r, pass);
    EXPECT_TRUE(lit(at(0, 0))) << pass;
    EXPECT_TRUE(lit(at(0.9, 0.9))) << pass;
    EXPECT_FALSE(lit(at(1.2, 0))) << pass;
  }
  // The box lies at z = 0 although the corners are at -0.5: the loft is not part of it.
  box b(*r);
  EXPECT_EQ(b.lo[0], -1);
  EXPECT_EQ(b.lo[2], 0);
  EXPECT_EQ(b.hi[1], 1);
  EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_FALSE);
  EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
}

TEST_F(RenderablePicture, TheTopRowOfTheImageIsAtTheQuadsFirstCorner) {
  // One pixel wide and two high, the red row first. Scales 2 and 1 make it a square from -1 to 1,
  // so y = -0.5 falls in one row and y = 0.5 in the other.
  put_file("data/two.png", rgba_png(1, 2, {255, 0, 0, 255, 0, 255, 0, 255}));
  ref<renderable> r = build("{type = 'picture', texture = 'data/two.png', scale_x = 2, scale_y = 1}");
  draw(*r, 1);
  EXPECT_EQ(at(0, -0.5), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(at(0, 0.5), (std::array<int, 4>{0, 255, 0, 255}));
  // Reversed winding swaps the corners: the image flips.
  ref<renderable> flipped = build(
      "{type = 'picture', texture = 'data/two.png', scale_x = 2, scale_y = 1, reverse_winding_flag = true, "
      "offset_x = 1, offset_y = 2, offset_z = 3}");
  // Corner 3 now sits where corner 0 would be, at (-1, -1, -0.5) plus the offset. The pixel read
  // at y = 1.5 is half a unit below the offset's 2, so it matches y = -0.5 above: red there, green
  // here.
  expect_corner(as_picture(flipped).corners[3], 1 - 1, 2 - 1, 3 - 0.5, "c3");
  draw(*flipped, 1);
  EXPECT_EQ(at(1, 1.5), (std::array<int, 4>{0, 255, 0, 255}));
}

TEST_F(RenderablePicture, AnUprightQuadStandsAtItsFronting) {
  ref<renderable> r = build(
      "{type = 'picture', texture = 'data/white.png', upright_flag = true, fronting = 0.2, "
      "offset_x = 1, offset_z = -1}");
  const auto& p = as_picture(r);
  // The quad stands in the plane x = 1 + 0.2. Its bottom edge is at the offset -1 less the default
  // loft of 0.5, and its top edge two units higher, at -3.5.
  for (const auto& c : p.corners) EXPECT_DOUBLE_EQ(c[0], 1.2);
  expect_corner(p.corners[3], 1.2, 1, -1.5, "bottom edge");
  expect_corner(p.corners[0], 1.2, 1, -3.5, "top edge");
  // Offset, fronting and loft are left out of the box: it ends at x = 0 though the quad is at 1.2.
  box b(*r);
  EXPECT_EQ(b.lo[1], -1);
  EXPECT_EQ(b.lo[2], -2);
  EXPECT_EQ(b.hi[0], 0);
  EXPECT_EQ(b.hi[2], 0);
}

TEST_F(RenderablePicture, ABillboardFacesTheCameraWithTheUprightBox) {
  ref<renderable> r =
      build("{type = 'picture', texture = 'data/white.png', billboard_flag = true, upright_flag = true, loft = 0}");
  // A billboard takes its axes from the render state, so the camera is given by hand. With up as
  // -y the quad covers y from 0 to -2.
  rs.right = {{1, 0, 0}};
  rs.up = {{0, -1, 0}};  // up the screen
  rs.forward = {{0, 0, 1}};
  draw(*r, 1);
  EXPECT_TRUE(lit(at(0, -1.5)));  // it stands on the origin, two units high
  EXPECT_FALSE(lit(at(0, 0.5)));
  EXPECT_EQ(box(*r).lo[2], -2);
}

TEST_F(RenderablePicture, AShadowCasterIsDrawnOnlyIntoTheShadowMap) {
  ref<renderable> r = build("{type = 'picture', texture = 'data/white.png', shadow_casting_flag = true}");
  for (int pass : {1, 3, 8, 10, 12}) {
    draw(*r, pass);
    EXPECT_EQ(lit(at(0, 0)), pass == 10) << pass;
  }
}

TEST_F(RenderablePicture, ThePulsingAlphaCyclesAtItsRate) {
  ref<renderable> r =
      build("{type = 'picture', texture = 'data/white.png', pulse_alpha_flag = true, pulse_alpha_rate = math.pi}");
  std::vector<int> reds;
  for (int second = 0; second < 3; ++second) {
    // The reading comes before the updates, so the three fall at 0, 1 and 2 seconds, which are
    // phases 0, pi and 2 pi. White blended over black makes red the alpha times 255, about 3 at
    // the low end.
    draw(*r, 1);
    reds.push_back(at(0, 0)[0]);
    for (int i = 0; i < 4; ++i) r->update(nullptr, 0.25);
  }
  EXPECT_NEAR(reds[0], 0.0125 * 255, 1);
  EXPECT_EQ(reds[1], 255);  // 1.0125, beyond full
  EXPECT_NEAR(reds[2], 0.0125 * 255, 1);
}

TEST_F(RenderablePicture, AdditiveBlendingLeavesTheDepthBufferAlone) {
  ref<renderable> r =
      build("{type = 'picture', texture = 'data/white.png', blend_add_flag = true, color = '80808080'}");
  // A half blue background tells the blend modes apart. The tint adds 128 * 128 / 255, about 64,
  // to each channel, so blue reaches 192; ordinary alpha blending would halve the background first
  // and end near 128.
  glClearColor(0, 0, 0.5f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  rs.pass = 3;
  GLboolean mask = GL_FALSE;
  r->render(nullptr, &rs);
  const auto p = at(0, 0);
  EXPECT_NEAR(p[0], 64, 2);
  EXPECT_NEAR(p[2], 128 + 64, 2);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  EXPECT_EQ(mask, GL_TRUE);  // restored
  GLint dst = 0;
  glGetIntegerv(GL_BLEND_DST, &dst);
  EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
}

TEST_F(RenderablePicture, ColourPickingShowsThePickColourWhereTheImageIsOpaque) {
  put_file("data/half.png", rgba_png(1, 2, {255, 255, 255, 255, 255, 255, 255, 0}));
  ref<renderable> r = build("{type = 'picture', texture = 'data/half.png', scale_x = 2, scale_y = 1}");
  // The alpha test drops the transparent row, so the pick colour has to keep the image's alpha for
  // the lower half to stay empty.
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.5f);
  rs.pick_name = 0x0a0b0c;
  draw(*r, 12);
  EXPECT_EQ(at(0, -0.5), (std::array<int, 4>{0x0c, 0x0b, 0x0a, 255}));
  EXPECT_FALSE(lit(at(0, 0.5)));
  glDisable(GL_ALPHA_TEST);
}

TEST_F(RenderablePicture, WithoutItsTextureItReadsNothingMoreAndDrawsNothing) {
  struct {
    const char* table;
    const char* line;
  } cases[] = {
      {"{type = 'picture', upright_flag = true}", "* renderable picture lua init fatal: texture not specified!\n"},
      {"{type = 'picture', texture = 'data/none.png', upright_flag = true}",
       "* renderable picture lua init fatal: couldn't load texture ``data/none.png''\n"},
  };
  for (const auto& c : cases) {
    log_capture log;
    ref<renderable> r = build(c.table);
    const std::string text = log.text();
    // Only the end of the log is compared, which leaves room for earlier lines from the failed
    // load.
    EXPECT_EQ(text.substr(text.size() - std::string(c.line).size()), c.line) << text;
    // Both tables set upright_flag, so false shows that reading stopped at the texture.
    EXPECT_FALSE(as_picture(r).upright_flag);
    draw(*r, 1);
    EXPECT_FALSE(lit(at(0, 0)));
    EXPECT_EQ(box(*r).lo[0], 0);
  }
}

}  // namespace
