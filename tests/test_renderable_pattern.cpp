/*
 * Builds patterns, which repeat one textured rectangle at a list of points, and checks the parsed
 * points, the box and the pixels. The points come as a flat list of numbers, read once when the
 * pattern is built. A missing texture leaves the list empty as well, so drawing then has nothing
 * to go through.
 */
#include <gtest/gtest.h>

#include "log_capture.h"
#include "renderable_pattern.h"
#include "renderable_test_env.h"

namespace {

class RenderablePattern : public renderable_test {
 protected:
  void SetUp() override {
    renderable_test::SetUp();
    if (HasFatalFailure()) return;
    // Red on the left, green on the right.
    put_file("data/two.png", rgba_png(2, 1, {255, 0, 0, 255, 0, 255, 0, 255}));
  }
};

renderable_pattern& as_pattern(const ref<renderable>& r) { return static_cast<renderable_pattern&>(*r); }

const std::array<int, 4> red{255, 0, 0, 255}, green{0, 255, 0, 255};

TEST_F(RenderablePattern, EveryThreeNumbersMakeAPointAndAnIncompleteLastOneIsDropped) {
  // Seven entries make (1, 2, 3) and (4, 5, 6), and the 7 is left over. The string '5' is
  // converted to a number.
  ref<renderable> r = build("{type = 'pattern', texture = 'data/two.png', points = {1, 2, 3, 4, '5', 6, 7}}");
  const auto& points = as_pattern(r).points;
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[1][1], 5);
  box b(*r);
  // The smallest x among the points is 1, so the 0 comes from the origin. The box holds the points
  // but not the size of the rectangles: x ends at 4, not 5.
  EXPECT_EQ(b.lo[0], 0);
  EXPECT_EQ(b.hi[0], 4);
  EXPECT_EQ(b.hi[1], 5);
  EXPECT_EQ(b.hi[2], 6);
}

TEST_F(RenderablePattern, RectanglesAreTwoByTwoWithTheImageAlongY) {
  // The rectangles cover (-3, -2) to (-1, 0) and (1, 0) to (3, 2). The left half of the image lies
  // at the lower y, so red is below each centre and green above it.
  ref<renderable> r = build("{type = 'pattern', texture = 'data/two.png', points = {-2, -1, 0, 2, 1, 0}}");
  for (int pass : {1, 3, 8, 10}) {
    draw(*r, pass);
    EXPECT_EQ(at(-2.9, -1.9), red) << pass;
    EXPECT_EQ(at(-1.1, -1.5), red) << pass;
    EXPECT_EQ(at(-2, -0.1), green) << pass;
    EXPECT_EQ(at(2, 1.5), green) << pass;
    EXPECT_FALSE(lit(at(0, 0))) << pass;
  }
  draw(*r, 12);
  EXPECT_FALSE(lit(at(-2, -1)));
  // Drawing must leave texturing and blending switched off behind it.
  EXPECT_EQ(glIsEnabled(GL_TEXTURE_2D), GL_FALSE);
  EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
}

TEST_F(RenderablePattern, ScaleAndColourApplyToEveryRectangle) {
  put_png("data/white.png", 1, 1, {255, 255, 255, 255});
  // The half sizes become 0.5 and 2, so x 0.4 is inside and x 0.6 outside.
  ref<renderable> r = build(
      "{type = 'pattern', texture = 'data/white.png', scale_x = 0.5, scale_y = 2, color = '0000ff', points = {0, 0, "
      "0}}");
  draw(*r, 1);
  EXPECT_EQ(at(0.4, 1.9), (std::array<int, 4>{0, 0, 255, 255}));
  EXPECT_FALSE(lit(at(0.6, 0)));
}

TEST_F(RenderablePattern, WithoutItsTextureOrPointsItDrawsNothing) {
  // The line is compared with the end of the log, because the texture loader may write its own
  // messages first.
  struct {
    const char* table;
    const char* line;
  } cases[] = {
      {"{type = 'pattern', points = {0, 0, 0}}", "* renderable pattern lua init fatal: texture not specified!\n"},
      {"{type = 'pattern', texture = 'data/none.png', points = {0, 0, 0}}",
       "* renderable pattern lua init fatal: couldn't load texture ``data/none.png''\n"},
      {"{type = 'pattern', texture = 'data/two.png', points = 5}",
       "! renderable pattern lua init warning: no points table\n"},
  };
  for (const auto& c : cases) {
    log_capture log;
    ref<renderable> r = build(c.table);
    const std::string text = log.text();
    // A shorter log would make the subtraction below wrap round and substr throw.
    ASSERT_GE(text.size(), std::string(c.line).size()) << text;
    EXPECT_EQ(text.substr(text.size() - std::string(c.line).size()), c.line) << text;
    EXPECT_TRUE(as_pattern(r).points.empty());
    draw(*r, 1);
    EXPECT_FALSE(lit(at(0, 0)));
  }
}

}  // namespace
