/*
 * Checks that a union builds its list of child renderables in order, passes drawing and updates on
 * to them, and merges their boxes. The tests build unions from script text and downcast the result
 * to reach the children directly. Log text is compared whole, so an extra or reworded message
 * fails a test just as a wrong child does.
 */
#include <gtest/gtest.h>

#include "log_capture.h"
#include "renderable_cube.h"
#include "renderable_test_env.h"
#include "renderable_union.h"

namespace {

using RenderableUnion = renderable_test;

// radius_z is left out of both cubes and defaults to 1, which is where the z range of -1 to 1 in
// the box test comes from.
const char* const red_left = "{type = 'cube', color = 'ff0000', center_x = -2, radius_x = 0.5, radius_y = 0.5}";
const char* const green_right = "{type = 'cube', color = '00ff00', center_x = 2, radius_x = 0.5, radius_y = 0.5}";

TEST_F(RenderableUnion, DrawsAndUpdatesEveryChild) {
  ref<renderable> r = build(std::string("{type = 'union', renderables = {") + red_left + ", " + green_right + "}}");
  auto& u = static_cast<renderable_union&>(*r);
  ASSERT_EQ(u.children.size(), 2u);
  draw(*r, 1);
  EXPECT_EQ(at(-2, 0), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(at(2, 0), (std::array<int, 4>{0, 255, 0, 255}));
  EXPECT_FALSE(lit(at(0, 0)));

  ref<renderable> fading = build("{type = 'union', renderables = {{type = 'cube', color_rate_a = -0.5}}}");
  fading->update(nullptr, 1);
  // The child starts at alpha 1 and loses 0.5 per second, so 0.5 after one second shows that the
  // union forwarded the update.
  EXPECT_FLOAT_EQ(static_cast<renderable_cube&>(*static_cast<renderable_union&>(*fading).children[0]).color.a, 0.5f);
}

TEST_F(RenderableUnion, SkipsElementsItCannotBuildAndKeepsTheOrder) {
  log_capture log;
  ref<renderable> r = build(std::string("{type = 'union', renderables = {") + red_left + ", {type = 'nonesuch'}, " +
                            green_right + "}}");
  EXPECT_EQ(log.text(),
            "* generate renderable fatal: unknown renderable type ``nonesuch''\n"
            "! renderable union init warning: couldn't initialize element 2, skipping\n");
  auto& u = static_cast<renderable_union&>(*r);
  ASSERT_EQ(u.children.size(), 2u);
  // The log counts elements from 1, while children counts from 0 and leaves no gap for the failed
  // element: the third table entry becomes children[1].
  EXPECT_EQ(static_cast<renderable_cube&>(*u.children[0]).center[0], -2);
  EXPECT_EQ(static_cast<renderable_cube&>(*u.children[1]).center[0], 2);
}

TEST_F(RenderableUnion, WithoutAListItHasNoChildrenAndTheEmptyBox) {
  for (const char* table :
       {"{type = 'union'}", "{type = 'union', renderables = 'cube'}", "{type = 'union', renderables = 7}"}) {
    log_capture log;
    ref<renderable> r = build(table);
    ASSERT_TRUE(r) << table;
    EXPECT_TRUE(static_cast<renderable_union&>(*r).children.empty()) << table;
    EXPECT_EQ(log.text(), "") << table;
    box b(*r);
    EXPECT_EQ(b.lo[0], renderable_empty_extent);
    EXPECT_EQ(b.hi[2], -renderable_empty_extent);
  }
}

TEST_F(RenderableUnion, TheBoxMergesTheChildrenAndTheOriginOfThoseThatReportNothing) {
  // The cube alone spans 1.5 to 2.5 in x. The silent child adds the point 0, which pulls the low x
  // down to 0 and leaves the other bounds alone.
  box b(*build(std::string("{type = 'union', renderables = {") + green_right + ", {type = 'none'}}}"));
  EXPECT_EQ(b.lo[0], 0);  // from the child that reports nothing
  EXPECT_EQ(b.lo[1], -0.5);
  EXPECT_EQ(b.lo[2], -1);
  EXPECT_EQ(b.hi[0], 2.5);
  EXPECT_EQ(b.hi[1], 0.5);
  EXPECT_EQ(b.hi[2], 1);
}

}  // namespace
