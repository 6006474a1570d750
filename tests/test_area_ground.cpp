#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <sstream>
#include <string>

#include "area.h"
#include "area_fixture.h"
#include "blocklabel.h"
#include "util/filesys.h"
#include "util/rawio.h"
#include "world.h"

namespace {

std::vector<std::pair<int, int>> listed(const tile_set& tiles) {
  std::vector<std::pair<int, int>> out;
  for (const vecco<int, 2>& t : tiles) out.emplace_back(t[0], t[1]);
  return out;
}

class AreaGround : public area_test_env {
 protected:
  ref<area> make(const std::string& name = "bay", int w = 6, int h = 5) {
    ref<area> a(new area);
    a->init(L, name, {{w, h}});
    log_capture quiet;
    a->get_dir();
    return a;
  }
  // A terrain of the area's size from Lua settings, added to the area.
  ref<terrain> add(area& a, const std::string& name, const std::string& settings = "{}") {
    luaL_dostring(L, ("return " + settings).c_str());
    ref<terrain> t = terrain::create(&a, name, a.size[0], a.size[1], L);
    lua_pop(L, 1);
    a.add_terrain(t);
    return t;
  }
};

TEST_F(AreaGround, TerrainsReadTheirAltimapWhenAddedAndSaveOneEach) {
  ref<area> a = make("bay");
  ref<terrain> water = add(*a, "water", "{init_altitude = -0.25}");
  water->set_altitude(2, 3, -1.5);
  ref<terrain> rock = add(*a, "rock", "{init_altitude = 0.5}");
  {
    log_capture quiet;
    EXPECT_EQ(a->save(), 0);
  }
  EXPECT_EQ(read("world/bay/water.altimap"), [&] {
    std::ostringstream out(std::ios::binary);
    water->save_altimap(out);
    return out.str();
  }());
  EXPECT_TRUE(path_exists("world/bay/rock.altimap"));
  {
    // A file that cannot be written fails the save and keeps its old bytes; the others are still written.
    const std::string rock_before = read("world/bay/rock.altimap");
    ASSERT_EQ(mkdir_recurse("world/bay/water.altimap.part/"), 0);
    rock->set_altitude(0, 0, -4);
    log_capture log;
    EXPECT_EQ(a->save(), -1);
    EXPECT_NE(log.text().find("* area save altimaps fatal: couldn't open ``world/bay/water.altimap''"),
              std::string::npos)
        << log.text();
    EXPECT_NE(read("world/bay/rock.altimap"), rock_before);
    EXPECT_FALSE(read("world/bay/water.altimap").empty());
    std::filesystem::remove("world/bay/water.altimap.part");
  }

  // A new area of the name picks the stored altitudes up; a terrain without a file keeps its own.
  ref<area> again = make("bay");
  ref<terrain> loaded = add(*again, "water", "{init_altitude = 3}");
  EXPECT_FLOAT_EQ(loaded->get_altitude(2, 3), -1.5f);
  EXPECT_FLOAT_EQ(loaded->get_altitude(0, 0), -0.25f);
  EXPECT_FLOAT_EQ(add(*again, "sand", "{init_altitude = 3}")->get_altitude(0, 0), 3);
  // The surfaces follow only when asked.
  EXPECT_FLOAT_EQ(again->terrasurfs[0]->get_altitude(2, 3), 0);
  again->refresh_terrasurfs();
  EXPECT_FLOAT_EQ(again->terrasurfs[0]->get_altitude(2, 3), -1.5f);
  EXPECT_EQ(again->terrasurfs[0]->get_label(2, 3), loaded->label);
  EXPECT_EQ(loaded->mesh.size(), 13u * 11u);

  // A file of another size is refused and the terrain keeps its altitudes.
  ref<area> wider = make("bay", 7, 5);
  luaL_dostring(L, "return {init_altitude = 3}");
  ref<terrain> other = terrain::create(wider.get(), "water", 7, 5, L);
  lua_pop(L, 1);
  log_capture log;
  wider->add_terrain(other);
  EXPECT_FLOAT_EQ(other->get_altitude(2, 3), 3);
  EXPECT_EQ(log.text(), "* terrain load fatal: width or height mismatch\n");
}

TEST_F(AreaGround, TopTerrainIsTheLowestAltitudeAndTheFirstOfEqualOnes) {
  ref<area> a = make();
  EXPECT_FALSE(a->get_top_terrain(1, 1));
  EXPECT_EQ(a->get_top_terrain_name(1, 1), "");
  EXPECT_EQ(a->get_top_terrain_altitude(1, 1), 0);
  EXPECT_FALSE(a->get_top_terrain_blocking(1, 1));
  EXPECT_EQ(a->get_top_terrain_cost(1, 1), 1.0);

  ref<terrain> ground = add(*a, "ground", "{init_altitude = -1, step_factor = 2}");
  ref<terrain> cliff = add(*a, "cliff", "{init_altitude = -1, blocking_flag = true, step_factor = 9}");
  cliff->set_altitude(4, 2, -3);
  EXPECT_EQ(a->get_top_terrain(1, 1), ground);
  EXPECT_EQ(a->get_top_terrain_name(4, 2), "cliff");
  EXPECT_EQ(a->get_top_terrain_altitude(4, 2), -3);
  EXPECT_TRUE(a->get_top_terrain_blocking(4, 2));
  EXPECT_FALSE(a->get_top_terrain_blocking(1, 1));
  EXPECT_EQ(a->get_top_terrain_cost(1, 1), 2);
  EXPECT_EQ(a->get_top_terrain_cost(4, 2), 9);
  for (auto [x, y] : {std::pair{-1, 0}, {6, 0}, {0, 5}}) EXPECT_FALSE(a->get_top_terrain(x, y)) << x << "," << y;
}

TEST_F(AreaGround, AltitudesByTerrainName) {
  ref<area> a = make();
  ref<terrain> ground = add(*a, "ground", "{init_altitude = 0}");
  ref<terrain> hill = add(*a, "hill", "{init_altitude = 1}");
  a->refresh_terrasurfs();
  log_capture log;
  a->set_altitude("hill", 3, 2, -1.5);
  EXPECT_EQ(a->get_altitude("hill", 3, 2), -1.5);
  EXPECT_EQ(a->get_altitude("hill", 9, 2), 0);
  // The solid surface changes at that tile only; the visible one reads
  // render altitudes, which change with the next refresh.
  EXPECT_FLOAT_EQ(a->terrasurfs[0]->get_altitude(3, 2), -1.5);
  EXPECT_EQ(a->terrasurfs[0]->get_label(3, 2), hill->label);
  EXPECT_FLOAT_EQ(a->terrasurfs[0]->get_altitude(2, 2), 0);
  EXPECT_EQ(a->terrasurfs[1]->get_label(3, 2), ground->label);
  a->refresh_terrasurfs();
  EXPECT_EQ(a->terrasurfs[1]->get_label(3, 2), hill->label);
  a->set_altitude("hill", 6, 0, -5);
  a->set_altitude("nothing", -1, 0, -5);
  EXPECT_EQ(log.take(), "") << "outside the area: nothing, not even a line";

  EXPECT_EQ(a->get_altitude("nothing", 1, 1), 0);
  a->set_altitude("nothing", 1, 1, -4);
  EXPECT_EQ(log.take(),
            "* area get altitude fatal: couldn't find terrain ``nothing''\n"
            "* area set altitude fatal: couldn't find terrain ``nothing''\n");
  EXPECT_FLOAT_EQ(a->terrasurfs[0]->get_altitude(1, 1), 0);
}

TEST_F(AreaGround, FillSetSpreadsOverTheTilesOfOneTopTerrain) {
  ref<area> a = make("bay", 4, 3);
  tile_set all;
  a->get_terrain_fill_set(1, 1, all);
  EXPECT_EQ(all.size(), 12u) << "no terrains: every tile shares the absence";

  add(*a, "ground", "{init_altitude = 0}");
  ref<terrain> pond = add(*a, "pond", "{init_altitude = 1}");
  // Two pond tiles joined, one apart, and one touching only at a corner;
  // the ground tile (2, 0) between them is cut off from the rest.
  for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {3, 0}, {2, 1}}) pond->set_altitude(x, y, -1);
  tile_set found{{{9, 9}}};
  a->get_terrain_fill_set(0, 0, found);
  EXPECT_EQ(listed(found), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {9, 9}}));
  tile_set ground;
  a->get_terrain_fill_set(0, 2, ground);
  EXPECT_EQ(ground.size(), 7u);
  EXPECT_EQ(ground.count({{2, 0}}), 0u);

  tile_set outside;
  a->get_terrain_fill_set(-1, 0, outside);
  EXPECT_TRUE(outside.empty());
}

TEST_F(AreaGround, UpdateDriftsTheTerrainsAndBumpsFollowTheWorldOffset) {
  ref<area> a = make();
  ref<terrain> t = add(*a, "sea",
                       "{drift_rate_x = 0.25, filter_bump_flag = true, filter_bump_prelimit = 5,"
                       " filter_bump_freq = 0.5, init_altitude = -1}");
  a->update(nullptr, 1.0);
  EXPECT_DOUBLE_EQ(t->drift_offset[0], 0.25);

  a->set_world_offset({{10, 20, 0}});
  a->refresh_terrasurfs();
  EXPECT_FLOAT_EQ(t->points[1 + 2 * 6].render_altitude, -1 + t->bump_noise->get({{(1 + 10) * 0.5, (2 + 20) * 0.5, 0}}));

  a->close();
  EXPECT_TRUE(a->terrains.empty());
}

TEST_F(AreaGround, CopyMapEdgeCopiesOntoTheEdgeAndTheLineInside) {
  world* saved = cur_world;
  cur_world = nullptr;
  {
    world w;
    ref<area> east = make("east", 49, 49), west = make("west", 49, 49);
    ref<terrain> from = add(*east, "ground", "{init_altitude = 0}");
    add(*east, "only_here", "{init_altitude = 0}");
    ref<terrain> to = add(*west, "ground", "{init_altitude = 7}");
    for (int y = 0; y < 49; ++y) {
      from->set_altitude(48, y, -y * 0.1);
      from->set_altitude(47, y, 5);
    }
    w.copy_map_edge(east, 1, west, 3);
    for (int y = 0; y < 49; ++y) {
      EXPECT_FLOAT_EQ(to->get_altitude(0, y), -y * 0.1f) << y;
      EXPECT_FLOAT_EQ(to->get_altitude(1, y), -y * 0.1f) << y;
      EXPECT_FLOAT_EQ(to->get_altitude(2, y), 7) << y;
    }

    // South edge onto the north edge of an area of equal width.
    ref<area> north = make("north", 49, 10);
    ref<terrain> top = add(*north, "ground", "{init_altitude = 7}");
    w.copy_map_edge(east, 2, north, 0);
    EXPECT_FLOAT_EQ(top->get_altitude(48, 0), -4.8f);
    EXPECT_FLOAT_EQ(top->get_altitude(47, 1), 5);
    EXPECT_FLOAT_EQ(top->get_altitude(47, 2), 7);

    log_capture log;
    w.copy_map_edge(east, 1, north, 3);
    w.copy_map_edge(east, 4, west, 3);
    EXPECT_EQ(log.text(),
              "* world copy map edge fatal: mismatched edge sizes\n"
              "* world copy map edge fatal: sides 4 and 3 aren't all within 0 to 3\n");
    EXPECT_FLOAT_EQ(top->get_altitude(0, 9), 7);
  }
  cur_world = saved;
}

// A 6 x 5 area on ground at -1: a high tile (2, 1) at -3, a blocking rock at
// (3, 2), low ground at (4, 1) under a barrier "door" on levels 0 and 1, and
// a pillar of four levels of the barrier "" at (1, 3).
class AreaGroundQueries : public AreaGround {
 protected:
  void SetUp() override {
    AreaGround::SetUp();
    a_ = make("bay", 6, 5);
    ground_ = add(*a_, "ground", "{init_altitude = -1}");
    ground_->set_altitude(2, 1, -3);
    ground_->set_altitude(4, 1, 0.5);
    rock_ = add(*a_, "rock", "{init_altitude = 2, blocking_flag = true}");
    rock_->set_altitude(3, 2, -1.25);
    a_->refresh_terrasurfs();
    for (int level = 0; level < 2; ++level) a_->blocksurf->inc_barrier(4, 1, level, "gate", "door");
    for (int level = 0; level < 4; ++level) a_->blocksurf->inc_barrier(1, 3, level, "wall", "");
  }
  void TearDown() override {
    a_.release();
    AreaGround::TearDown();
  }
  ref<area> a_;
  ref<terrain> ground_, rock_;
};

TEST_F(AreaGroundQueries, PathStepIsTheOneWalkabilityTest) {
  const std::set<std::string> none, door{"door"};
  const struct {
    double x, y, z;
    const std::set<std::string>* barriers;
    bool passes;
    double z_after;
  } cases[] = {
      {0.5, 0.5, -1, &none, true, -1},        {-0.5, 0.5, -1, &none, true, -1},  // truncated onto tile 0
      {0.5, 0.5, 0.25, &none, true, -1},                                         // exactly 1.25 below
      {0.5, 0.5, -2.25, &none, true, -1},     {0.5, 0.5, 0.26, &none, false, -1},
      {2.5, 1.5, -1, &none, false, -3},        // two units up
      {3.5, 2.5, -1.25, &none, false, -1.25},  // a blocking top terrain
      {1.5, 3.5, -1, &none, true, -2},         // onto the pillar's top
      {4.5, 1.5, -1, &none, true, -1},         // on top of the door barrier
      {4.5, 1.5, -1, &door, false, 0.5},       // through it, down to the low ground
      {5.5, 0.5, -1, &none, false, -1},        // the last column
      {0.5, 4.5, -1, &none, false, -1},        // the last row
      {NAN, 0.5, -1, &none, false, -1},
  };
  for (const auto& c : cases) {
    vecco<double, 3> p{{c.x, c.y, c.z}};
    EXPECT_EQ(a_->check_path_step(p, *c.barriers), c.passes) << c.x << "," << c.y << " from " << c.z;
    EXPECT_DOUBLE_EQ(p[2], c.z_after) << c.x << "," << c.y << " from " << c.z;
  }
}

TEST_F(AreaGroundQueries, StepGroundDropAndLabel) {
  const std::set<std::string> none, door{"door"};
  EXPECT_EQ(a_->get_step_altitude(0, 0, none, -1), -1);
  EXPECT_EQ(a_->get_step_altitude(2, 1, none, -1), -3);
  EXPECT_EQ(a_->get_step_altitude(3, 2, none, -1), -3) << "blocking: two above the asker";
  EXPECT_EQ(a_->get_step_altitude(1, 3, none, -1), -2);
  EXPECT_EQ(a_->get_step_altitude(4, 1, door, -1), 0.5);
  EXPECT_EQ(a_->get_step_altitude(-1, 0, none, -1), -3);
  ref<area> wide = make("wide", 60, 2);
  add(*wide, "ground", "{init_altitude = -1}");
  wide->refresh_terrasurfs();
  EXPECT_EQ(wide->get_step_altitude(48, 0, none, 0), -1);
  EXPECT_EQ(wide->get_step_altitude(49, 0, none, 0), -2) << "tile 48 is the last one stepped to, whatever the size";

  // Ground: a standing level leaves z alone, the terrain sets it.
  double z = -1.7;
  a_->ground_altitude({{1.5, 3.5, 0}}, z);
  EXPECT_EQ(z, -1.7);
  a_->ground_altitude({{2.5, 1.5, 0}}, z);
  EXPECT_EQ(z, -3);

  // Drop: onto the pillar from above it; from below its top, the terrain.
  EXPECT_EQ(a_->get_drop_altitude({{1.5, 3.5, -3}}), -2);
  EXPECT_EQ(a_->get_drop_altitude({{1.5, 3.5, -1}}), -1);
  EXPECT_EQ(a_->get_drop_altitude({{2.5, 1.5, -5}}), -3);

  // Labels: the block surface's, else the terrain surface's.
  EXPECT_EQ(blocklabel::get_label(a_->get_block_label({{1.5, 3.5, -0.2}}, false)).name, "wall");
  EXPECT_EQ(a_->get_block_label({{0.5, 0.5, -1}}, false), ground_->label);
  EXPECT_EQ(a_->get_block_label({{3.5, 2.5, -1}}, true), rock_->label);
}

TEST_F(AreaGroundQueries, PlacementStandsOnTheFloorOfTheGridThePlayerIsIn) {
  luaL_dostring(L, "return {floor = {floor_flag = true}, air = {walkthrough_flag = true}, roof = {}}");
  ref<blockgrid> hut = blockgrid::create("hut", 6, 5, L);
  lua_pop(L, 1);
  blockgrid::stack& column = hut->stack_at(2, 2);
  for (const char* type : {"floor", "air", "air", "air", "roof"}) {
    column.emplace_back();
    hut->init_block(column.back(), hut->find_type(type), 2, 2, static_cast<int>(column.size() - 1));
  }
  {
    log_capture quiet;
    a_->add_blockgrid(hut);
  }
  EXPECT_EQ(a_->get_placement_altitude(2, 2), -2.5) << "outside: on the roof";
  EXPECT_EQ(a_->get_placement_altitude(0, 0), 0) << "no blocks: the ground level of the block surface";
  a_->player_inside = true;
  hut->inside = true;
  EXPECT_EQ(a_->get_placement_altitude(2, 2), -0.5) << "inside: on the floor";
}

TEST_F(AreaGroundQueries, BarrierSensePointsAwayFromWhatFailsTheStep) {
  EXPECT_EQ(a_->sense_barrier(0, 0, -1, 1, -1)[0], 1) << "a negative radius";
  const vecco<double, 3> open = make("open", 9, 9)->sense_barrier(4, 4, 1, 1, 10);
  EXPECT_EQ(open[0], 1) << "no terrain: nothing fails within 1.25 of 10";
  EXPECT_EQ(open[1], 0);

  // Of the tiles beside (1, 1) only the high one east of it fails: the sense points west.
  const vecco<double, 3> west = a_->sense_barrier(1, 1, 1, 0, -1);
  EXPECT_DOUBLE_EQ(west[0], -1);
  EXPECT_DOUBLE_EQ(west[1], 0);
  EXPECT_EQ(west[2], 0);

  // In a corner the outside pulls inward; a window beyond the area, however
  // wide, sees the same tiles.
  ref<area> small = make("small", 3, 3);
  add(*small, "ground", "{init_altitude = 0}");
  small->refresh_terrasurfs();
  for (int r : {1, 5, std::numeric_limits<int>::max()}) {
    const vecco<double, 3> in = small->sense_barrier(0, 0, r, r, 0);
    EXPECT_DOUBLE_EQ(in[0], std::sqrt(0.5)) << r;
    EXPECT_DOUBLE_EQ(in[1], std::sqrt(0.5)) << r;
  }
}

}  // namespace
