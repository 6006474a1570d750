#include <gtest/gtest.h>

#include "log_capture.h"
#include "renderable_billboard.h"
#include "renderable_test_env.h"

namespace {

using RenderableBillboard = renderable_test;

TEST_F(RenderableBillboard, TurnsTheBaseByTheCameraBasis) {
  ref<renderable> r =
      build("{type = 'billboard', base = {type = 'cube', center_x = 2, radius_x = 0.5, radius_y = 0.5}}");
  // A camera whose right is +y: the base's x axis points down the screen.
  rs.view_basis.build_basis(0, 1, 0, -1, 0, 0, 0, 0, 1);
  draw(*r, 1);
  EXPECT_TRUE(lit(at(0, 2)));
  EXPECT_FALSE(lit(at(2, 0)));
  // The box is the base's own.
  EXPECT_EQ(box(*r).lo[0], 1.5);

  log_capture log;
  ref<renderable> empty = build("{type = 'billboard'}");
  EXPECT_EQ(log.text(), "! generate renderable from table: element ``base'' is not a table\n");
  draw(*empty, 1);
  EXPECT_EQ(box(*empty).hi[0], 0);
}

}  // namespace
