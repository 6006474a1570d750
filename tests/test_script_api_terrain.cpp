/*
 * Runs the terrain and ground functions of the script API against a small world and checks the log
 * lines, the returned values and the terrain objects behind them. Altitudes grow downwards, so the
 * top terrain of a tile is the one with the smallest number. Most functions name their area, but
 * get_terrain_altitude and set_terrain_altitude take none and work on the current one. Bad area
 * names are logged and give no result.
 */
#include <gtest/gtest.h>

#include <string>

#include "area.h"
#include "area_fixture.h"
#include "world.h"

namespace {

// The game API over a world with the 4 x 3 area "bay", current, and the
// 2 x 2 area "cove".
class ScriptTerrain : public area_test_env {
 protected:
  // The base's world is put aside, not deleted, so that TearDown can hand it back. Each area gets
  // its name and size from init before the new world opens it, and bay is then found and made
  // current by that name.
  void SetUp() override {
    area_test_env::SetUp();
    log_capture quiet;
    saved_world_ = cur_world;
    cur_world = nullptr;
    cur_world = new world;
    // Only the first element names std::tuple; the type deduced from it serves for the plain
    // braces after it.
    for (auto [name, w, h] : {std::tuple{"bay", 4, 3}, {"cove", 2, 2}}) {
      ref<area> a(new area);
      a->init(L, name, {{w, h}});
      cur_world->open_area(a);
    }
    cur_world->set_cur_area("bay");
    bay_ = cur_world->find_area("bay");
  }
  // bay_ lets go first, so the fixture doesn't keep the area alive past its world. A test may have
  // deleted the world itself and left cur_world null, which delete accepts. The base gets its own
  // pointer back before its TearDown runs.
  void TearDown() override {
    bay_.release();
    delete cur_world;
    cur_world = saved_world_;
    area_test_env::TearDown();
  }
  std::string logged(const std::string& chunk) {
    log_capture log;
    run(chunk);
    return log.text();
  }
  ref<area> bay_;
  world* saved_world_ = nullptr;
};

TEST_F(ScriptTerrain, TenGlobalsAreRegistered) {
  for (const char* name :
       {"add_terrain", "last_terrain_added", "get_terrain_altitude", "set_terrain_altitude", "get_top_terrain",
        "get_top_terrain_altitude", "get_top_terrain_blocking", "get_terrain_fill_set"})
    EXPECT_EQ(eval("type(" + std::string(name) + ")"), "function") << name;
}

TEST_F(ScriptTerrain, AddTerrainMakesOneOfTheAreasSizeOncePerName) {
  run("add_terrain('bay', 'ground', {init_altitude = -1, step_sample = 'grass'})");
  ASSERT_EQ(bay_->terrains.size(), 1u);
  const ref<terrain> ground = bay_->terrains[0];
  EXPECT_EQ(ground->name, "ground");
  EXPECT_EQ(ground->w, 4);
  EXPECT_EQ(ground->h, 3);
  EXPECT_EQ(ground->area, bay_.get());
  EXPECT_EQ(ground->step_sample, "grass");

  EXPECT_EQ(logged("add_terrain('bay', 'ground', {init_altitude = 5})"),
            "* script add terrain fatal: area ``bay'' already has terrain ``ground''\n");
  EXPECT_EQ(bay_->terrains.size(), 1u);
  // Still -1 and not 5: the refused call didn't touch the terrain already there.
  EXPECT_FLOAT_EQ(bay_->terrains[0]->get_altitude(0, 0), -1);

  // Seen by the top-terrain queries at once; by the surfaces after last_terrain_added.
  EXPECT_EQ(eval("get_top_terrain('bay', 1, 1)"), "ground");
  EXPECT_FLOAT_EQ(bay_->terrasurfs[0]->get_altitude(1, 1), 0);
  EXPECT_EQ(logged("last_terrain_added('bay')"), "");
  EXPECT_FLOAT_EQ(bay_->terrasurfs[0]->get_altitude(1, 1), -1);
  // 63 entries for 4 x 3 tiles: 2 x 4 + 1 across times 2 x 3 + 1 down.
  EXPECT_EQ(ground->mesh.size(), 9u * 7u);

  // Without a settings table every setting takes its default.
  run("add_terrain('bay', 'plain')");
  ASSERT_EQ(bay_->terrains.size(), 2u);
  EXPECT_FLOAT_EQ(bay_->terrains[1]->get_altitude(0, 0), 0);
  EXPECT_DOUBLE_EQ(bay_->terrains[1]->min_altitude, -1);
}

TEST_F(ScriptTerrain, TerrainNamesThatWouldLeaveTheAreaFolderAreRefused) {
  // The backslashes are read twice, by C++ and then by Lua: the third name reaches the handler
  // with one backslash, and the last holds a zero character between a and b.
  for (const char* name : {"../x", "a/b", "a\\\\b", ".", "..", "a\\0b"}) {
    const std::string shown = eval(std::string("'") + name + "'");
    EXPECT_EQ(logged(std::string("add_terrain('bay', '") + name + "', {})"),
              "* script add terrain fatal: terrain name ``" + shown + "'' can't be a file name\n")
        << name;
  }
  EXPECT_TRUE(bay_->terrains.empty());
}

TEST_F(ScriptTerrain, AltitudesOfTheCurrentArea) {
  run("add_terrain('bay', 'ground', {init_altitude = 0}) last_terrain_added('bay')");
  // Tiles are cut towards zero, so 3.99 and -0.99 mean tile (3, 0). The write reaches the surface
  // as well, with no second last_terrain_added.
  EXPECT_EQ(logged("set_terrain_altitude('ground', 3.99, -0.99, -2.5)"), "");
  EXPECT_FLOAT_EQ(bay_->terrains[0]->get_altitude(3, 0), -2.5);
  EXPECT_FLOAT_EQ(bay_->terrasurfs[0]->get_altitude(3, 0), -2.5);
  EXPECT_EQ(eval("get_terrain_altitude('ground', 3, 0)"), "-2.5");
  EXPECT_EQ(eval("get_terrain_altitude('ground', 9, 0)"), "0");
  // One past the last tile: nothing changes and nothing is said.
  EXPECT_EQ(logged("set_terrain_altitude('ground', 4, 0, -7)"), "");

  // An unknown terrain reads as 0, a value that a real tile can have too; the log line is what
  // tells of it.
  EXPECT_EQ(eval("get_terrain_altitude('none', 1, 1)"), "0");
  EXPECT_EQ(logged("x = get_terrain_altitude('none', 1, 1)"),
            "* area get altitude fatal: couldn't find terrain ``none''\n");
  EXPECT_EQ(logged("set_terrain_altitude('none', 1, 1, 3)"),
            "* area set altitude fatal: couldn't find terrain ``none''\n");
}

// On tiles not set by hand, ground and twin share altitude 0 and pond lies below them at 1. Pond
// is on top only at (1, 1), (2, 1) and (2, 2).
TEST_F(ScriptTerrain, TopTerrainAndFillSet) {
  run("add_terrain('bay', 'ground', {init_altitude = 0})"
      "add_terrain('bay', 'pond', {init_altitude = 1, blocking_flag = true})"
      "add_terrain('bay', 'twin', {init_altitude = 0})"
      "set_terrain_altitude('pond', 1, 1, -1) set_terrain_altitude('pond', 2, 1, -1)"
      "set_terrain_altitude('pond', 2, 2, -0.5)");
  EXPECT_EQ(eval("get_top_terrain('bay', 0, 0)"), "ground") << "the first of equal altitudes";
  EXPECT_EQ(eval("get_top_terrain('bay', 2.7, 2)"), "pond");
  EXPECT_EQ(eval("get_top_terrain('bay', 4, 0)"), "");
  EXPECT_EQ(eval("get_top_terrain_altitude('bay', 2, 2)"), "-0.5");
  // The answer is the flag of the top terrain alone: pond blocks where it is on top, but not at
  // (0, 1), where it lies under ground.
  EXPECT_EQ(eval("get_top_terrain_blocking('bay', 1, 1)"), "true");
  EXPECT_EQ(eval("get_top_terrain_blocking('bay', 0, 1)"), "false");
  // A flat list of x, y pairs: (1, 1), (2, 1) and (2, 2), the joined tiles that have pond on top
  // like the starting tile.
  EXPECT_EQ(eval("table.concat(get_terrain_fill_set('bay', 2, 1), ' ')"), "1 1 2 1 2 2");
  EXPECT_EQ(eval("#get_terrain_fill_set('bay', -1, 1)"), "0");
  // Two numbers a tile, so 8 stands for four tiles; tiles without a terrain count as alike.
  EXPECT_EQ(eval("#get_terrain_fill_set('cove', 0, 0)"), "8") << "no terrains: all four tiles";
}

TEST_F(ScriptTerrain, CopyMapEdgeCopiesTheTerrainsOfOneName) {
  // bay is current, so the -3 goes into its ground and not into cove's. Its last row, y = 2, then
  // reads 1, -3, 1, 1.
  run("add_terrain('bay', 'ground', {init_altitude = 1}) add_terrain('cove', 'ground', {init_altitude = 5})"
      "set_terrain_altitude('ground', 1, 2, -3)");
  // The bay's east edge has 3 tiles, the cove's west edge 2.
  EXPECT_EQ(logged("copy_map_edge('bay', 1, 'cove', 3)"), "* world copy map edge fatal: mismatched edge sizes\n");
  // Its south edge onto its own north edge and the row inside it.
  EXPECT_EQ(logged("copy_map_edge('bay', 2, 'bay', 0)"), "");
  EXPECT_EQ(eval("get_terrain_altitude('ground', 1, 0)"), "-3");
  EXPECT_EQ(eval("get_terrain_altitude('ground', 1, 1)"), "-3");
  EXPECT_EQ(eval("get_terrain_altitude('ground', 0, 1)"), "1");
}

TEST_F(ScriptTerrain, GroundHandlersAskBothSurfaces) {
  // The crate fills two barrier levels of tile (2, 1) and its top is at -1, level with the
  // terrain. The drop altitude is therefore the same over both, and the label queries tell crate
  // from ground.
  run("add_terrain('bay', 'ground', {init_altitude = -1}) last_terrain_added('bay')"
      "inc_barrier('bay', 2, 1, 0, 'crate', '') inc_barrier('bay', 2, 1, 1, 'crate', '')");
  EXPECT_EQ(eval("get_drop_altitude('bay', 2.5, 1.5, -3)"), "-1") << "onto the crate's top";
  EXPECT_EQ(eval("get_drop_altitude('bay', 0.5, 0.5, -3)"), "-1") << "onto the terrain";
  EXPECT_EQ(eval("get_placement_altitude('bay', 2, 1)"), "-1");
  EXPECT_EQ(eval("table.concat({get_block_label('bay', 2.5, 1.5, -0.6)}, ' ')"), "3 crate");
  EXPECT_EQ(eval("table.concat({get_block_label('bay', 0.5, 0.5, -1, true)}, ' ')"), "1 ground");
  // East of (2, 1) lies the last column, which never passes: the sense points west.
  EXPECT_EQ(eval("table.concat({sense_barrier('bay', 2, 1, 0, 1, 0)}, ' ')"), "-1 0");
  // Around (1, 1) the last row fails, and the crate's top at -1 passes.
  EXPECT_EQ(eval("table.concat({sense_barrier('bay', 1, 1, -1)}, ' ')"), "0 -1");

  const struct {
    const char* call;
    const char* line;
  } missing[] = {
      {"get_drop_altitude('nowhere', 1, 1, 0)", "* script get drop altitude fatal: couldn't find area ``nowhere''\n"},
      {"get_placement_altitude('nowhere', 1, 1)",
       "* script get placement altitude fatal: couldn't find area ``nowhere''\n"},
      {"get_block_label('nowhere', 1, 1, 0)", "* script get step surface fatal: couldn't find area name ``nowhere''\n"},
      {"sense_barrier('nowhere', 1, 1)",
       "* int game::script_sense_barrier(lua_State*) fatal: can't find area ``nowhere''\n"},
  };
  for (const auto& c : missing) {
    // The call returns nothing, and Lua's assignment fills the gap with nil.
    EXPECT_EQ(logged(std::string("result = ") + c.call), c.line) << c.call;
    EXPECT_EQ(eval("result"), "nil") << c.call;
  }
  // Drop and placement read their numbers first.
  EXPECT_NE(run_error("get_drop_altitude('nowhere', {})").find("bad argument #2"), std::string::npos);
  // The area doesn't exist either, so getting the argument error instead of the log line proves
  // which check comes first.
  EXPECT_NE(run_error("get_placement_altitude('nowhere', 1, {})").find("bad argument #3"), std::string::npos);
}

TEST_F(ScriptTerrain, MissingAreaWorldOrCurrentAreaGiveALineAndNoResult) {
  const struct {
    const char* call;
    const char* line;
  } cases[] = {
      {"add_terrain('nowhere', 'g', {})", "* script add terrain fatal: can't find area ``nowhere''\n"},
      {"last_terrain_added('nowhere')",
       "* int game::script_last_terrain_added(lua_State*) fatal: can't find area ``nowhere''\n"},
      {"get_top_terrain('nowhere', 1, 1)", "* script get top terrain fatal: couldn't load area ``nowhere''\n"},
      {"get_top_terrain_altitude('nowhere', 1, 1)",
       "* script get top terrain altitude fatal: couldn't load area ``nowhere''\n"},
      {"get_top_terrain_blocking('nowhere', 1, 1)",
       "* script get top terrain blocking fatal: couldn't load area ``nowhere''\n"},
      {"get_terrain_fill_set('nowhere', 1, 1)",
       "* script get terrain fill set fatal: couldn't load area ``nowhere''\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(logged(std::string("result = ") + c.call), c.line) << c.call;
    EXPECT_EQ(eval("result"), "nil") << c.call;
  }

  // The area is looked up before the tiles are read.
  EXPECT_EQ(logged("result = get_top_terrain('nowhere', {})"),
            "* script get top terrain fatal: couldn't load area ``nowhere''\n");

  // bay stays open in the world and is merely no longer current, so these calls pass the world
  // check and stop at the next one.
  cur_world->cur_area.release();
  EXPECT_EQ(logged("result = get_terrain_altitude('g', 1, 1)"),
            "* script get terrain altitude fatal: no current area\n");
  EXPECT_EQ(eval("result"), "nil");
  EXPECT_EQ(logged("set_terrain_altitude('g', 1, 1, 2)"), "* script set terrain altitude fatal: no current area\n");

  // The same order as in TearDown: the fixture's ref goes before the world does.
  bay_.release();
  delete cur_world;
  cur_world = nullptr;
  EXPECT_EQ(logged("result = get_terrain_altitude('g', 1, 1)"),
            "* script get terrain altitude fatal: no current world\n");
  EXPECT_EQ(logged("add_terrain('bay', 'g', {})"), "* script add terrain fatal: no current world\n");
  EXPECT_EQ(logged("result = get_top_terrain('bay', 1, 1)"), "* script get top terrain fatal: no current world\n");
  EXPECT_EQ(eval("result"), "nil");
}

}  // namespace
