/*
 * Builds multicubes from Lua tables and checks their corners, bounding box, random texture offsets
 * and pixels. The cubes list is read once, at build time, into corners and offsets, and drawing
 * uses the stored cubes. The offsets come from a sequence started by the seed, so the order and
 * number of cubes read matter to every later cube.
 */
#include <gtest/gtest.h>

#include "log_capture.h"
#include "renderable_multicube.h"
#include "renderable_test_env.h"

namespace {

class RenderableMulticube : public renderable_test {
 protected:
  void SetUp() override {
    renderable_test::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so it has to be checked
    // before going on.
    if (HasFatalFailure()) return;
    // White leaves the colour of a cube unchanged when the two are multiplied.
    put_png("data/white.png", 4, 4, {255, 255, 255, 255});
  }
};

renderable_multicube& as_multi(const ref<renderable>& r) { return static_cast<renderable_multicube&>(*r); }

TEST_F(RenderableMulticube, TheBoxHoldsEveryCornerAndTheOrigin) {
  ref<renderable> r = build(
      "{type = 'multicube', texture = 'data/white.png', cubes = {"
      "{center_x = 10, radius_x = 1, radius_y = 2, radius_z = 3}}}");
  // Corners are stored as centre plus or minus radius, so x runs from 9 to 11. The order of signs
  // is part of what is checked.
  const auto& c = as_multi(r).cubes.at(0);
  EXPECT_EQ(c.corners[0][0], 9);  // (-, +, -)
  EXPECT_EQ(c.corners[0][1], 2);
  EXPECT_EQ(c.corners[0][2], -3);
  EXPECT_EQ(c.corners[7][0], 11);  // (+, -, +)
  EXPECT_EQ(c.corners[7][1], -2);
  EXPECT_EQ(c.corners[7][2], 3);
  box b(*r);
  // The cube starts at x 9, but the box is stretched to take in the origin.
  EXPECT_EQ(b.lo[0], 0);
  EXPECT_EQ(b.lo[1], -2);
  EXPECT_EQ(b.lo[2], -3);
  EXPECT_EQ(b.hi[0], 11);
  EXPECT_EQ(b.hi[1], 2);
  EXPECT_EQ(b.hi[2], 3);

  // The temporary ref lets go of the renderable at the end of this statement, so the box must have
  // taken its numbers by then.
  box none(*build("{type = 'multicube', texture = 'data/white.png'}"));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(none.lo[i] + none.hi[i], 0);
  EXPECT_EQ(none.hi[0], 0);
}

TEST_F(RenderableMulticube, DrawsEachCubeInItsColourAndPicksFlat) {
  ref<renderable> r = build(
      "{type = 'multicube', texture = 'data/white.png', cubes = {"
      "{center_x = -2, radius_x = 0.5, radius_y = 0.5, radius_z = 0.5, color = 'ff0000'},"
      "{center_x = 2, radius_x = 0.5, radius_y = 0.5, radius_z = 0.5, color = '0000ff'}}}");
  draw(*r, 1);
  EXPECT_EQ(at(-2, 0), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(at(2, 0), (std::array<int, 4>{0, 0, 255, 255}));
  EXPECT_FALSE(lit(at(0, 0)));
  // 402 is 1 * 256 + 146: the low byte goes to red and the next to green, giving (146, 1, 0).
  rs.pick_name = 402;
  draw(*r, 12);
  EXPECT_EQ(at(2, 0), (std::array<int, 4>{402 & 255, 1, 0, 255}));
}

TEST_F(RenderableMulticube, WithoutItsTextureItDrawsNothing) {
  log_capture log;
  ref<renderable> r = build("{type = 'multicube', cubes = {{radius_x = 1, radius_y = 1, radius_z = 1}}}");
  EXPECT_NE(log.text().find("* loader load texture fatal: couldn't load"), std::string::npos) << log.text();
  // The picking pass is empty too, so such a multicube cannot be picked.
  for (int pass : {1, 12}) {
    draw(*r, pass);
    EXPECT_FALSE(lit(at(0, 0))) << pass;
  }
}

TEST_F(RenderableMulticube, TheSeedDecidesTheTextureOffsets) {
  // The last brace closes the outer table that each of the strings below opens.
  const std::string list = ", cubes = {{radius_x = 1}, {radius_y = 1}}}";
  ref<renderable> a = build("{type = 'multicube', texture = 'data/white.png', seed = 5" + list);
  ref<renderable> b = build("{type = 'multicube', texture = 'data/white.png', seed = 5" + list);
  ref<renderable> c = build("{type = 'multicube', texture = 'data/white.png', seed = 6" + list);
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(as_multi(a).cubes[i].texture_offset[k], as_multi(b).cubes[i].texture_offset[k]);
      EXPECT_NE(as_multi(a).cubes[i].texture_offset[k], as_multi(c).cubes[i].texture_offset[k]);
      EXPECT_LE(std::abs(as_multi(a).cubes[i].texture_offset[k]), 100);
    }
}

// Numbers and booleans cannot be read as cubes and are skipped without
// drawing; a string reads as a cube of size 0 at the origin.
TEST_F(RenderableMulticube, ElementsThatAreNotTablesOrStringsAreSkipped) {
  ref<renderable> mixed = build(
      "{type = 'multicube', texture = 'data/white.png', seed = 3, cubes = {"
      "5, {center_x = 1}, true, 'x', {center_x = 2}}}");
  // The empty table stands where the string is in the other list, since both read as all defaults.
  ref<renderable> clean = build(
      "{type = 'multicube', texture = 'data/white.png', seed = 3, cubes = {"
      "{center_x = 1}, {}, {center_x = 2}}}");
  // The loop below indexes three cubes, so a wrong count has to end the test here.
  ASSERT_EQ(as_multi(mixed).cubes.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(as_multi(mixed).cubes[i].center[0], as_multi(clean).cubes[i].center[0]) << i;
    // If the skipped 5 used up a random number, the offsets of the cubes after it would shift and
    // differ.
    EXPECT_EQ(as_multi(mixed).cubes[i].texture_offset[0], as_multi(clean).cubes[i].texture_offset[0]) << i;
    EXPECT_EQ(as_multi(mixed).cubes[i].texture_offset[1], as_multi(clean).cubes[i].texture_offset[1]) << i;
  }
  EXPECT_EQ(as_multi(mixed).cubes[1].radius[0], 0);
  // A cubes value that is not a table gives an empty list.
  EXPECT_EQ(as_multi(build("{type = 'multicube', texture = 'data/white.png', cubes = 4}")).cubes.size(), 0u);
}

}  // namespace
