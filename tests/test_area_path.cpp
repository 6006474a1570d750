#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "area.h"
#include "nav_fixture.h"

namespace {

using position = vecco<double, 3>;

class AreaPath : public nav_test_env {
 protected:
  // A door: barrier levels 0 to 2 at the tile, too high to climb unless the barrier may be passed.
  static void add_door(area& a, int x, int y, const std::string& barrier) {
    for (int level = 0; level < 3; ++level) a.blocksurf->inc_barrier(x, y, level, "path_test_door", barrier);
  }
  std::string path(const area& a, position from, position to, int radius = 0,
                   const std::set<std::string>& barriers = {}) {
    std::vector<position> result{{{99, 99, 99}}};  // emptied first
    a.find_path(from, to, result, radius, barriers);
    return shown(result);
  }
};

const std::vector<std::string> open_4x4 = {"....", "....", "....", "...."};
const std::vector<std::string> open_6x2 = {"......", "......"};

TEST_F(AreaPath, ExactAndRadiusGoalsOnSmallGrids) {
  struct row {
    const char* what;
    std::vector<std::string> map;
    position from, to;
    int radius;
    const char* expected;
  };
  const double nan = std::nan("");
  const row rows[] = {
      {"straight along a row",
       open_6x2,
       {{0.5, 0.5, 0}},
       {{3.5, 0.5, 0}},
       0,
       "(0.5,0.5,0) (1.5,0.5,0) (2.5,0.5,0) (3.5,0.5,0)"},
      // Of the equally short paths: the neighbour order puts the east step
      // first, the southern twin of equal g replaces it, and so on.
      {"the tie rules choose among equal paths",
       open_4x4,
       {{0.5, 0.5, 0}},
       {{2.5, 2.5, 0}},
       0,
       "(0.5,0.5,0) (0.5,1.5,0) (0.5,2.5,0) (1.5,2.5,0) (2.5,2.5,0)"},
      // The mirror image: the west step is first, so the twins that win are other ones.
      {"the tie rules in the other direction",
       open_4x4,
       {{2.5, 2.5, 0}},
       {{0.5, 0.5, 0}},
       0,
       "(2.5,2.5,0) (2.5,1.5,0) (2.5,0.5,0) (1.5,0.5,0) (0.5,0.5,0)"},
      {"one tile, snapped and grounded", open_4x4, {{1.2, 1.7, 0.3}}, {{1.9, 1.1, 0}}, 0, "(1.5,1.5,0)"},
      {"around a wall",
       {".#....", ".#.#..", "...#..", "......"},
       {{0.5, 0.5, 0}},
       {{2.5, 0.5, 0}},
       0,
       "(0.5,0.5,0) (0.5,1.5,0) (0.5,2.5,0) (1.5,2.5,0) (2.5,2.5,0) (2.5,1.5,0) (2.5,0.5,0)"},
      {"around costly mud",
       {".mm...", "......", "......"},
       {{0.5, 0.5, 0}},
       {{3.5, 0.5, 0}},
       0,
       "(0.5,0.5,0) (0.5,1.5,0) (1.5,1.5,0) (2.5,1.5,0) (3.5,1.5,0) (3.5,0.5,0)"},
      {"down into a lowland and on at its ground",
       {"..l...", "......"},
       {{0.5, 0.5, 0}},
       {{3.5, 0.5, 0}},
       0,
       "(0.5,0.5,0) (1.5,0.5,0) (2.5,0.5,1) (3.5,0.5,0)"},
      {"a goal on a ledge too high", {"..^...", "......"}, {{0.5, 0.5, 0}}, {{2.5, 0.5, 0}}, 0, ""},
      {"a wall all across", {"..#...", "..#...", "......"}, {{0.5, 0.5, 0}}, {{4.5, 0.5, 0}}, 0, ""},
      {"a goal beyond the last column", open_6x2, {{0.5, 0.5, 0}}, {{5.5, 0.5, 0}}, 0, ""},
      // x = -0.5 lies in column 0 by truncation, so the half tile outside is reached.
      {"the half tile west of column 0",
       open_6x2,
       {{1.5, 0.5, 0}},
       {{-0.3, 0.5, 0}},
       0,
       "(1.5,0.5,0) (0.5,0.5,0) (-0.5,0.5,0)"},
      {"a start on a wall still starts",
       {"#.....", "......"},
       {{0.5, 0.5, 0}},
       {{2.5, 0.5, 0}},
       0,
       "(0.5,0.5,-1) (1.5,0.5,0) (2.5,0.5,0)"},
      {"radius 1 stops a step short",
       open_6x2,
       {{0.5, 0.5, 0}},
       {{4.5, 0.5, 0}},
       1,
       "(0.5,0.5,0) (1.5,0.5,0) (2.5,0.5,0) (3.5,0.5,0)"},
      {"radius -2 is radius 2", open_6x2, {{0.5, 0.5, 0}}, {{4.5, 0.5, 0}}, -2, "(0.5,0.5,0) (1.5,0.5,0) (2.5,0.5,0)"},
      // A radius whose square does not fit 32 bits accepts the start itself.
      {"radius 46341", open_6x2, {{0.5, 0.5, 0}}, {{4.5, 0.5, 0}}, 46341, "(0.5,0.5,0)"},
      {"the radius counts the height",
       open_6x2,
       {{0.5, 0.5, 0}},
       {{3.5, 0.5, -1}},
       1,
       "(0.5,0.5,0) (1.5,0.5,0) (2.5,0.5,0) (3.5,0.5,0)"},
      // With a radius the ends keep their snapped z: from -1.5 the ground at 0 is out of reach.
      {"a radius keeps the snapped start", open_4x4, {{1.9, 1.2, -1.3}}, {{1.1, 1.8, -1.4}}, 1, "(1.5,1.5,-1.5)"},
      {"no step from a snapped start above the ground", open_4x4, {{1.9, 1.2, -1.3}}, {{2.5, 1.5, 0}}, 1, ""},
      {"a start that is not a number", open_4x4, {{nan, 0.5, 0}}, {{1.5, 0.5, 0}}, 0, ""},
      {"a goal that is not a number", open_4x4, {{0.5, 0.5, 0}}, {{1.5, 0.5, nan}}, 1, ""},
      {"an infinite start", open_4x4, {{0.5, 0.5, HUGE_VAL}}, {{0.5, 0.5, 0}}, 1, ""},
  };
  for (const row& r : rows) {
    ref<area> a = make_area("path", r.map);
    EXPECT_EQ(path(*a, r.from, r.to, r.radius), r.expected) << r.what;
  }
}

TEST_F(AreaPath, ADoorOpensOnlyToItsBarrier) {
  ref<area> a = make_area("door", {"..#...", "......", "..#...", "......", "......"});
  add_door(*a, 2, 1, "door");
  const position from{{0.5, 1.5, 0}}, to{{4.5, 1.5, 0}};
  const std::string through = "(0.5,1.5,0) (1.5,1.5,0) (2.5,1.5,0) (3.5,1.5,0) (4.5,1.5,0)";
  EXPECT_EQ(path(*a, from, to, 0, {"door"}), through);
  EXPECT_EQ(path(*a, from, to, 0, {"gate", "door"}), through);
  // Closed: the way round by row 3, eight steps.
  std::vector<position> around;
  a->find_path(from, to, around, 0, {"gate"});
  ASSERT_EQ(around.size(), 9u) << shown(around);
  EXPECT_EQ(shown({around[4]}), "(2.5,3.5,0)");
  // Without row 3 there is no way at all.
  ref<area> shut = make_area("shut", {"..#...", "......", "..#...", "..#...", "......"});
  add_door(*shut, 2, 1, "door");
  EXPECT_EQ(path(*shut, from, to), "");
}

TEST_F(AreaPath, AStackedTileIsReachedOnlyAtTheLevelItGroundsTo) {
  // Barrier levels 0, 1, 3 and 4 at one tile: walkers stand on it at -1 and at -2.5.
  ref<area> a = make_area("stack", open_6x2);
  for (int level : {0, 1, 3, 4}) a->blocksurf->inc_barrier(2, 0, level, "path_test_platform", "stone");
  const position start{{0.5, 0.5, 0}};
  // From the ground at 0 the step reaches the lower top.
  EXPECT_EQ(path(*a, start, {{2.5, 0.5, -1}}), "(0.5,0.5,0) (1.5,0.5,0) (2.5,0.5,-1)");
  EXPECT_EQ(path(*a, start, {{2.5, 0.5, -0.2}}), "(0.5,0.5,0) (1.5,0.5,0) (2.5,0.5,-1)");
  // The upper top is never reached: the whole region is searched, and nothing returned.
  EXPECT_EQ(path(*a, start, {{2.5, 0.5, -2.4}}), "");
}

}  // namespace
