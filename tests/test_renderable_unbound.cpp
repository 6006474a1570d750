/*
 * Checks that an unbound renderable reports the box given in its table in place of its base's, and
 * that unpick_flag hides the base from picking alone.
 */
#include <gtest/gtest.h>

#include "renderable_test_env.h"
#include "renderable_unbound.h"

namespace {

using RenderableUnbound = renderable_test;

TEST_F(RenderableUnbound, ReplacesTheBoxAndByDefaultHasTheEmptyOne) {
  box fixed(
      *build("{type = 'unbound', base = {type = 'cube'}, ulc_x = -3, ulc_y = -2, ulc_z = -1, brc_x = 1, "
             "brc_y = 2, brc_z = 3}"));
  EXPECT_EQ(fixed.lo[0], -3);
  EXPECT_EQ(fixed.lo[2], -1);
  EXPECT_EQ(fixed.hi[1], 2);
  box empty(*build("{type = 'unbound', base = {type = 'cube'}}"));
  for (int i = 0; i < 3; ++i) {
    // The largest float, with low above high, marks a box that holds nothing: merging it with a
    // real box by minimum and maximum yields the real one.
    EXPECT_EQ(empty.lo[i], 3.4028234663852886e38);
    EXPECT_EQ(empty.hi[i], -3.4028234663852886e38);
  }
}

TEST_F(RenderableUnbound, UnpickKeepsTheBaseOutOfThePickPassOnly) {
  ref<renderable> unpicked = build("{type = 'unbound', unpick_flag = true, base = {type = 'cube'}}");
  ref<renderable> picked = build("{type = 'unbound', base = {type = 'cube'}}");
  rs.pick_name = 401;
  for (int pass : {1, 3, 8, 10, 12})
    for (bool selection : {false, true}) {
      rs.select_flag = selection;
      draw(*unpicked, pass);
      // Pass 12 is the picking pass; select_flag must not change the outcome in any pass tried.
      EXPECT_EQ(lit(at(0, 0)), pass != 12) << pass << " " << selection;
      draw(*picked, pass);
      EXPECT_TRUE(lit(at(0, 0))) << pass << " " << selection;
    }
}

}  // namespace
