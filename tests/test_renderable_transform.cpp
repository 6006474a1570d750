/*
 * Builds transform renderables from script tables and checks how the matrix acts on the base, both
 * in drawn pixels and in the reported box. The transform helper writes the table text, build makes
 * the renderable, and draw, at and box observe it. Malformed matrices go through build_error,
 * which gives an empty string when the build succeeds.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "log_capture.h"
#include "renderable_test_env.h"
#include "renderable_transform.h"

namespace {

using RenderableTransform = renderable_test;

const char* const unit_cube = "{type = 'cube', color = 'ff0000', radius_x = 0.5, radius_y = 0.5, radius_z = 0.5}";

std::string transform(const std::string& base, const std::string& data) {
  return "{type = 'transform', base = " + base + ", transform = {data = " + data + "}}";
}

TEST_F(RenderableTransform, TheFourthColumnMovesTheBase) {
  // Each inner list is a matrix column, so {2, 0, 0, 1} is the translation: x from -0.5 to 0.5
  // becomes 1.5 to 2.5.
  ref<renderable> r = build(transform(unit_cube, "{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {2, 0, 0, 1}}"));
  draw(*r, 1);
  EXPECT_EQ(at(2, 0), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_FALSE(lit(at(0, 0)));
  box b(*r);
  EXPECT_EQ(b.lo[0], 1.5);
  EXPECT_EQ(b.hi[0], 2.5);
  EXPECT_EQ(b.lo[1], -0.5);
  EXPECT_EQ(b.hi[2], 0.5);
}

TEST_F(RenderableTransform, ARotatedBoxComesFromTheSixAxisEnds) {
  const double c = std::cos(M_PI / 4), s = std::sin(M_PI / 4);
  std::ostringstream data;
  data.precision(17);
  // A turn of 45 degrees about z, then a shift of 3 in x: the axis end (1, 0, 0) lands at (3.7071,
  // 0.7071, 0) and (0, 1, 0) at (2.2929, 0.7071, 0).
  data << "{{" << c << ", " << s << ", 0, 0}, {" << -s << ", " << c << ", 0, 0}, {0, 0, 1, 0}, {3, 0, 0, 1}}";
  box b(*build(transform("{type = 'cube'}", data.str())));
  // Smaller than the rotated corners' box, whose half width would be 1.414.
  EXPECT_NEAR(b.lo[0], 3 - 0.7071, 1e-4);
  EXPECT_NEAR(b.hi[0], 3 + 0.7071, 1e-4);
  EXPECT_NEAR(b.lo[1], -0.7071, 1e-4);
  EXPECT_NEAR(b.hi[1], 0.7071, 1e-4);
  EXPECT_NEAR(b.lo[2], -1, 1e-12);
  EXPECT_NEAR(b.hi[2], 1, 1e-12);
}

TEST_F(RenderableTransform, AnIncompleteMatrixIsAScriptError) {
  // The tables fail one level deeper each time: no transform, no data, a missing column, a missing
  // number, then a table where a number belongs.
  struct {
    const char* table;
    const char* error;
  } cases[] = {
      {"{type = 'transform', base = {type = 'none'}}", "attempt to index"},
      {"{type = 'transform', transform = {}}", "attempt to index"},
      {"{type = 'transform', transform = {data = {{1, 0, 0, 0}}}}", "attempt to index"},
      {"{type = 'transform', transform = {data = {{1, 0, 0}, {}, {}, {}}}}", "number expected, got nil"},
      {"{type = 'transform', transform = {data = {{1, 0, 0, {}}, {}, {}, {}}}}", "number expected, got table"},
  };
  for (const auto& c : cases) {
    log_capture quiet;
    EXPECT_NE(build_error(c.table).find(c.error), std::string::npos) << c.table << ": " << build_error(c.table);
  }
  // Numeric strings pass the number check.
  EXPECT_EQ(build_error(transform("{type = 'none'}", "{{'1', 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}")),
            "");
}

TEST_F(RenderableTransform, WithoutABaseItForwardsNothing) {
  log_capture log;
  ref<renderable> r = build(
      "{type = 'transform', transform = {data = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, "
      "{2, 0, 0, 1}}}}");
  EXPECT_EQ(log.text(), "! generate renderable from table: element ``base'' is not a table\n");
  ASSERT_TRUE(r);
  r->update(nullptr, 1);
  draw(*r, 1);
  // The shift of 2 does not show here: with no base to transform, the box stays at the origin.
  box b(*r);
  EXPECT_EQ(b.lo[0], 0);
  EXPECT_EQ(b.hi[0], 0);
}

}  // namespace
