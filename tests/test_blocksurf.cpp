/*
 * Checks how blocksurf merges the block stacks of one or more grids with raised barriers into
 * solidity, labels and standing altitudes per tile. A stack written to a grid reaches the surface
 * through refresh_point or refresh, while barriers are raised and lowered on the surface directly.
 * Altitudes grow downward and a level is 0.5 high, so the top of n blocks lies at z = -0.5 * n.
 */
#include <gtest/gtest.h>

#include "blockgrid_fixture.h"
#include "blocklabel.h"
#include "blocksurf.h"
#include "log_capture.h"
#include "lua_test_state.h"

namespace {

// Only wall lacks walkthrough_flag and blocks. The labels of air and glass both count as air,
// which matters when a label query skips air.
const char* const types = R"({air = {walkthrough_flag = true}, wall = {}, glass = {walkthrough_flag = true}})";

class BlockSurf : public testing::Test {
 protected:
  void SetUp() override {
    grid_ = make_blockgrid(lua_.L, "bs_grid", 10, 10, types);
    surf_.resize(10, 10);
  }
  // Fills tile (1, 1) with the stack: "#" a wall, "." air.
  void column(const std::string& levels, int x = 1, int y = 1) {
    // An empty string gives an empty stack, so the tile becomes bare ground. The refresh is needed
    // because the queries read the surface, not the grid.
    std::vector<std::string> names;
    for (char c : levels) names.push_back(c == '#' ? "wall" : "air");
    put_stack(*grid_, x, y, names);
    surf_.refresh_point({grid_}, x, y);
  }
  double top(const std::set<std::string>& allowed = {}) { return surf_.get_top_altitude(1, 1, allowed); }
  double nearest(double z) { return surf_.get_nearest_altitude(1, 1, {}, z); }
  double drop(double z) { return surf_.get_drop_altitude(1, 1, {}, z); }

  // Members are destroyed in reverse order, so the grid reference goes before the Lua state the
  // grid was made with.
  lua_test_state lua_;
  ref<blockgrid> grid_;
  blocksurf surf_;
};

// A standing level is a free level on top of a solid one, or the bare ground. For "#...#" these
// are levels 1 and 5, at z -0.5 and -2.5. Top takes the highest, nearest the closest to z, and
// drop the first at or below z: from -1.9 that is -0.5, since -2.5 lies higher. With none at or
// below, as for "##" from 0, drop gives 0.
TEST_F(BlockSurf, StandingLevelsGiveTopNearestAndDropAltitudes) {
  struct query {
    char kind;  // t top, n nearest, d drop
    double z, expected;
  };
  struct row {
    const char* levels;
    std::vector<query> queries;
  } rows[] = {
      {"", {{'t', 0, 0}, {'n', 0, 0}, {'n', -900, 0}, {'n', 900, 0}, {'d', 0, 0}, {'d', -7, 0}}},
      {"##", {{'t', 0, -1.0}, {'n', 0, -1.0}, {'d', -2.0, -1.0}, {'d', 0, 0}}},
      {"#...#", {{'t', 0, -2.5}, {'n', -0.6, -0.5}, {'d', -3.0, -2.5}, {'d', -1.9, -0.5}, {'d', -0.5, -0.5}}},
      // Standing levels 1 and 3 lie equally near -1.0: the lower one wins.
      {"#.#", {{'n', -1.0, -0.5}, {'t', 0, -1.5}}},
      // Air counts as free: a roof over air over a wall.
      {"#.#", {{'d', -1.2, -0.5}}},
      // Far away from every standing level: none within 1000.
      {"#", {{'n', 2000, 0}}},
  };
  for (const row& r : rows) {
    column(r.levels);
    for (const query& q : r.queries) {
      const double got = q.kind == 't' ? top() : q.kind == 'n' ? nearest(q.z) : drop(q.z);
      EXPECT_EQ(got, q.expected) << "[" << r.levels << "] " << q.kind << " z " << q.z;
    }
  }
}

TEST_F(BlockSurf, QueriesOutsideTheAreaReadTheNearestBorderTile) {
  column("###", 0, 9);
  // The coordinates are clamped separately: (-5, 40) becomes (0, 9), the tile with three walls,
  // whose top is 3 * -0.5.
  EXPECT_EQ(surf_.get_top_altitude(-5, 40, {}), -1.5);
  EXPECT_EQ(surf_.get_drop_altitude(-1, 10, {}, -3), -1.5);
  EXPECT_EQ(surf_.get_nearest_altitude(0, 12, {}, 0), -1.5);
  EXPECT_FALSE(surf_.is_solid(-1, 9, -0.2)) << "no clamping for solid";
  EXPECT_TRUE(surf_.is_solid(0, 9, -0.2));
}

// The level is -z / 0.5 cut toward zero, so 0.2 still falls in level 0 while 0.6 gives -1 and is
// not solid. An exact boundary belongs to the upper level: -0.5 is level 1, the air.
TEST_F(BlockSurf, SolidTestsTheLevelOfZ) {
  column("#.#");
  struct row {
    double z;
    bool solid;
  } rows[] = {{0.2, true}, {0.6, false}, {-0.4, true}, {-0.5, false}, {-1.0, true}, {-1.5, false}, {-100, false}};
  for (const row& r : rows) EXPECT_EQ(surf_.is_solid(1, 1, r.z), r.solid) << r.z;
}

TEST_F(BlockSurf, BarriersBlockWalkersWithoutTheirName) {
  surf_.inc_barrier(1, 1, 0, "bs_gate", "door");
  EXPECT_EQ(top(), -0.5);
  EXPECT_EQ(top({"door"}), 0);
  // Barriers are counted per tile, level and name, so two raises need two lowerings before the
  // level is free.
  surf_.inc_barrier(1, 1, 0, "bs_gate", "door");
  surf_.dec_barrier(1, 1, 0, "door");
  EXPECT_EQ(top(), -0.5) << "still one raised";
  surf_.dec_barrier(1, 1, 0, "door");
  EXPECT_EQ(top(), 0);
  EXPECT_EQ(blocklabel::get_label(surf_.get_label(1, 1, false, 0)).name, "bs_gate") << "the label stays";

  surf_.inc_barrier(2, 2, 0, "bs_wall", "");
  EXPECT_EQ(surf_.get_top_altitude(2, 2, {"door", ""}), -0.5) << "the nameless barrier blocks everyone";

  // Outside the grid or below level 0: ignored without a word.
  log_capture log;
  surf_.inc_barrier(10, 1, 0, "bs_gate", "door");
  surf_.inc_barrier(1, 1, -1, "bs_gate", "door");
  surf_.dec_barrier(-1, 1, 0, "door");
  surf_.dec_barrier(1, 1, -3, "door");
  EXPECT_EQ(log.text(), "");
}

TEST_F(BlockSurf, LoweringABarrierThatIsNotThereIsReported) {
  log_capture log;
  surf_.dec_barrier(3, 4, 2, "never");
  // take() also empties the capture, so the next check sees only what is logged after this one.
  EXPECT_EQ(log.take(), "* blocksurf dec barrier fatal: z = 2 out of range; x = 3 y = 4\n");
  std::set<std::string> names;
  surf_.get_barrier_sets(names);
  EXPECT_EQ(names, std::set<std::string>{"never"}) << "an empty entry stays";

  // Raising level 1 makes counters for levels 0 and 1. Level 0 therefore exists with a count of
  // zero, and lowering it reports "already zero" rather than "out of range".
  surf_.inc_barrier(3, 4, 1, "bs_gate", "door");
  surf_.dec_barrier(3, 4, 1, "door");
  surf_.dec_barrier(3, 4, 1, "door");
  surf_.dec_barrier(3, 4, 0, "door");
  EXPECT_EQ(log.take(),
            "* blocksurf dec barrier fatal: already zero at z = 1, x = 3 y = 4\n"
            "* blocksurf dec barrier fatal: already zero at z = 0, x = 3 y = 4\n");
  surf_.inc_barrier(5, 5, 0, "bs_gate", "");
  names.clear();
  surf_.get_barrier_sets(names);
  EXPECT_EQ(names, (std::set<std::string>{"door", "never"}));
}

TEST_F(BlockSurf, AHugeBarrierLevelIsRefused) {
  log_capture log;
  surf_.inc_barrier(1, 1, 2000000000, "bs_gate", "door");
  EXPECT_EQ(log.text(), "* blocksurf inc barrier fatal: level 2000000000 above the highest level 10000; x = 1 y = 1\n");
  // Index 11 is tile (1, 1), 1 * 10 + 1. The level has to be refused before either list grows, so
  // both are still empty.
  EXPECT_TRUE(surf_.cells[11].barriers.empty());
  EXPECT_TRUE(surf_.cells[11].labels.empty());
  // The limit itself is accepted. Level 10000 is then blocked and the standing level above it is
  // 10001, at z -5000.5, while the ground below stays free.
  surf_.inc_barrier(1, 1, blocksurf::max_barrier_level, "bs_gate", "door");
  EXPECT_EQ(nearest(0), 0) << "the barrier stands far above the ground";
  EXPECT_EQ(top(), -0.5 * (blocksurf::max_barrier_level + 1));
}

TEST_F(BlockSurf, LabelsSkipAirDownwardAndKeepWhatWasWrittenAbove) {
  ref<blockgrid> glassy = make_blockgrid(lua_.L, "bs_glassy", 10, 10, types);
  put_stack(*grid_, 1, 1, {"air", "wall", "glass"});
  surf_.refresh_point({grid_}, 1, 1);
  const int wall = grid_->types[grid_->find_type("wall")].label;
  const int glass = grid_->types[grid_->find_type("glass")].label;
  // z -1.2 falls in level 2, the glass. With the flag true the search passes over the glass and
  // goes down to the wall in level 1; with false it returns the glass label itself.
  EXPECT_EQ(surf_.get_label(1, 1, true, -1.2), wall);
  EXPECT_EQ(surf_.get_label(1, 1, false, -1.2), glass);
  EXPECT_EQ(surf_.get_label(1, 1, true, -0.2), 0) << "air all the way down";
  EXPECT_EQ(surf_.get_label(1, 1, true, -1.6), 0) << "above the labels";
  EXPECT_EQ(surf_.get_label(1, 1, true, 0.8), 0) << "below level 0";

  // A lower stack leaves the label of the old top in place.
  put_stack(*grid_, 1, 1, {"wall"});
  surf_.refresh_point({grid_}, 1, 1);
  EXPECT_EQ(surf_.get_label(1, 1, false, -1.2), glass);
  EXPECT_EQ(surf_.is_solid(1, 1, -1.2), false);

  // Two grids at one level: solid if either is, labelled by the later grid.
  put_stack(*glassy, 1, 1, {"glass"});
  surf_.refresh_point({grid_, glassy}, 1, 1);
  EXPECT_TRUE(surf_.is_solid(1, 1, 0));
  EXPECT_EQ(surf_.get_label(1, 1, false, 0), glassy->types[glassy->find_type("glass")].label);
}

TEST_F(BlockSurf, RefreshCoversEveryTileAndRefusesOnesOutside) {
  put_stack(*grid_, 0, 0, {"wall"});
  put_stack(*grid_, 9, 9, {"wall", "wall"});
  surf_.refresh({grid_});
  EXPECT_EQ(surf_.get_top_altitude(0, 0, {}), -0.5);
  EXPECT_EQ(surf_.get_top_altitude(9, 9, {}), -1.0);
  log_capture log;
  surf_.refresh_point({grid_}, 10, 3);
  EXPECT_EQ(log.text(), "* blocksurf refresh point fatal: point 10, 3 out of range\n");

  // A block of an unknown type counts as solid.
  grid_->stack_at(2, 2).resize(1);
  // Index 40 lies past the three types declared for this grid.
  grid_->stack_at(2, 2)[0].type = 40;
  surf_.refresh_point({grid_}, 2, 2);
  EXPECT_TRUE(surf_.is_solid(2, 2, 0));
}

}  // namespace
