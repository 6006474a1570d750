/*
 * Drives the block grid, solidity and barrier functions from Lua chunks, and compares the lines
 * they log, what they return and the C++ grids behind them. Each test starts with a current world
 * whose one area, sb_town, is also the current area, and with the Lua table sb_types; most then
 * add the grid sb_house. Stacks live in a grid, while is_solid answers from the area's block
 * surface, so a stack put straight into a grid stays unseen there until something refreshes the
 * surface.
 */
#include <gtest/gtest.h>

#include "area.h"
#include "area_fixture.h"
#include "blockgrid_fixture.h"
#include "world.h"

namespace {

class ScriptBlockGrid : public area_test_env {
 protected:
  void SetUp() override {
    area_test_env::SetUp();
    cur_world = new world;
    town_ = ref<area>(new area);
    town_->init(L, "sb_town", {{20, 20}});
    town_->get_dir();
    // The town is entered twice because the functions reach it in two ways: add_blockgrid,
    // is_solid and the barrier calls look it up by name, the blockgrid_ calls go through cur_area.
    cur_world->areas.push_back(town_);
    cur_world->cur_area = town_;
    run("sb_types = {air = {walkthrough_flag = true}, wall = {}, floor = {floor_flag = true}}");
  }
  void TearDown() override {
    // The reverse of SetUp: the test's own reference and the world go before the base fixture is
    // torn down.
    town_ = ref<area>();
    delete cur_world;
    cur_world = nullptr;
    area_test_env::TearDown();
  }
  // The result of the lookup is dereferenced unchecked, so a test must have added the grid first.
  blockgrid& grid(const std::string& name = "sb_house") { return *town_->find_blockgrid(name); }

  ref<area> town_;
};

TEST_F(ScriptBlockGrid, AddBlockgridTakesItsTypesGivenOrFromItsGlobal) {
  // This grid never joins the area. It only produces the stack map file, so the stacks found after
  // add_blockgrid must have been loaded from there.
  ref<blockgrid> drawn = make_blockgrid(L, "sb_house", 20, 20, "{wall = {}}");
  put_stack(*drawn, 3, 4, {"wall", "wall"});
  std::ostringstream file(std::ios::binary);
  drawn->save_stackmap(file);
  drawn = ref<blockgrid>();
  write("world/sb_town/sb_house.stackmap", file.str());

  // The file was drawn with wall as its single type, yet the stack reads back as wall under the
  // three types of sb_types. No size is passed either: the grid comes out 20 wide, like the area.
  // is_solid answers right away, so adding a grid also brings the surface up to date.
  EXPECT_EQ(run("add_blockgrid('sb_town', 'sb_house', sb_types)"), "");
  EXPECT_EQ(stack_names(grid(), 3, 4), (std::vector<std::string>{"wall", "wall"}));
  EXPECT_EQ(grid().w, 20);
  EXPECT_EQ(eval("is_solid('sb_town', 3, 4, -0.7)"), "true");

  // Without a third argument the types come from the global named blockgrid_ plus the grid's name.
  run("blockgrid_sb_yard = {stone = {}}");
  EXPECT_EQ(run("add_blockgrid('sb_town', 'sb_yard')"), "");
  ASSERT_TRUE(town_->find_blockgrid("sb_yard"));
  EXPECT_EQ(grid("sb_yard").types[0].name, "stone");

  // A second grid of a name is added beside the first, which the handlers reach.
  run("add_blockgrid('sb_town', 'sb_yard', {other = {}})");
  // The three are sb_house and two called sb_yard; the lookup returns the earlier one, whose type
  // is stone.
  EXPECT_EQ(town_->blockgrids.size(), 3u);
  EXPECT_EQ(grid("sb_yard").types[0].name, "stone");
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ScriptBlockGrid, AddBlockgridRefusesWhatWouldLoseOrMisplaceAFile) {
  // Backslashes are unescaped twice: a\\\\b in the C++ source is a\\b to Lua, which makes the grid
  // name a\b.
  struct row {
    const char* chunk;
    const char* line;
  } rows[] = {
      {"add_blockgrid('nowhere', 'g', sb_types)", "* script add blockgrid fatal: couldn't find area ``nowhere''\n"},
      {"add_blockgrid('sb_town', '../g', sb_types)",
       "* script add blockgrid fatal: grid name ``../g'' can't be a file name\n"},
      {"add_blockgrid('sb_town', 'a\\\\b', sb_types)",
       "* script add blockgrid fatal: grid name ``a\\b'' can't be a file name\n"},
      {"add_blockgrid('sb_town', '..', sb_types)",
       "* script add blockgrid fatal: grid name ``..'' can't be a file name\n"},
      {"add_blockgrid('sb_town', '.', sb_types)",
       "* script add blockgrid fatal: grid name ``.'' can't be a file name\n"},
      {"add_blockgrid('sb_town', 'sb_notypes')",
       "* script add blockgrid fatal: no block type table for grid ``sb_notypes'' (none given and no table "
       "``blockgrid_sb_notypes'')\n"},
  };
  for (const row& r : rows) EXPECT_EQ(run(r.chunk), r.line) << r.chunk;
  // Lua turns the escape into a NUL byte, at which an expected line held as a C string would end,
  // so only the tail of the message is looked for.
  EXPECT_NE(run("add_blockgrid('sb_town', 'a\\0b', sb_types)").find("can't be a file name"), std::string::npos);
  EXPECT_TRUE(town_->blockgrids.empty());
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ScriptBlockGrid, StacksReadAndTheEditsRefreshTheirCell) {
  run("add_blockgrid('sb_town', 'sb_house', sb_types)");
  put_stack(grid(), 2, 2, {"wall", "floor"});
  // Fractions are cut: 2.9, 2.2 reads cell 2, 2.
  EXPECT_EQ(eval("table.concat(blockgrid_get_stack('sb_house', 2.9, 2.2), ',')"), "wall,floor");
  // Column 25 lies outside the 20 columns and gives an empty table, just as the empty cell 5, 5
  // does.
  EXPECT_EQ(eval("#blockgrid_get_stack('sb_house', 25, 2)"), "0");
  EXPECT_EQ(eval("#blockgrid_get_stack('sb_house', 5, 5)"), "0");
  EXPECT_EQ(eval("#blockgrid_get_fill_set('sb_house', 2, 2)"), "0");

  EXPECT_EQ(eval("is_solid('sb_town', 2, 2, 0)"), "false") << "the surface has not seen the stack yet";
  // The push leaves the stack at its two blocks, but it refreshes cell 2, 2 of the surface, which
  // is what turns is_solid to true.
  EXPECT_EQ(run("blockgrid_push('sb_house', 2, 2, 'wall')"), "");
  EXPECT_EQ(eval("is_solid('sb_town', 2, 2, 0)"), "true");
  EXPECT_EQ(eval("#blockgrid_get_stack('sb_house', 2, 2)"), "2") << "pushing changes no stack";

  EXPECT_EQ(run("blockgrid_set_stack('sb_house', 2, 2, {'wall', 7, true})"),
            "! script blockgrid set stack warning: encountered non-string element, skipping\n");
  EXPECT_EQ(run("blockgrid_set_stack('sb_house', 2, 2, 'wall')"),
            "! script blockgrid set stack warning: no current stack\n");

  // For an unknown grid the two getters log their line and still return something of length 0, so
  // a script can go on to loop over it.
  struct row {
    const char* chunk;
    const char* line;
  } rows[] = {
      {"blockgrid_push('x', 1, 1, 'wall')", "* area push block fatal: couldn't find grid ``x''\n"},
      {"blockgrid_pop('x', 1, 1)", "* area pop block fatal: couldn't find grid ``x''\n"},
      {"blockgrid_copy('x', 1, 1, 2, 2)", "* area copy block fatal: couldn't find grid ``x''\n"},
      {"blockgrid_fill('x', 1, 1, 2, 2)", "* area fill blocks fatal: couldn't find grid ``x''\n"},
      {"blockgrid_set_stack('x', 1, 1, {})", "* area set stack fatal: couldn't find grid ``x''\n"},
      {"assert(#blockgrid_get_stack('x', 1, 1) == 0)", "* area get stack fatal: couldn't find grid ``x''\n"},
      {"assert(#blockgrid_get_fill_set('x', 1, 1) == 0)", "* area get fill set fatal: couldn't find grid ``x''\n"},
      {"blockgrid_transform_loc('x', function(c, r) return c, r end)",
       "* script blockgrid transform loc fatal: can't find blockgrid ``x''\n"},
  };
  for (const row& r : rows) EXPECT_EQ(run(r.chunk), r.line) << r.chunk;
}

TEST_F(ScriptBlockGrid, TransformMovesTheCurrentAreasGrid) {
  run("add_blockgrid('sb_town', 'sb_house', sb_types)");
  put_stack(grid(), 2, 3, {"wall"});
  // Swapping column and row takes the wall from 2, 3 to 3, 2 and leaves the old cell empty.
  EXPECT_EQ(run("blockgrid_transform_loc('sb_house', function(c, r) return r, c end)"), "");
  EXPECT_EQ(stack_names(grid(), 3, 2), std::vector<std::string>{"wall"});
  EXPECT_TRUE(stack_names(grid(), 2, 3).empty());
  EXPECT_EQ(eval("is_solid('sb_town', 3, 2, 0)"), "false") << "the surface is not refreshed";
}

TEST_F(ScriptBlockGrid, SolidLevelsAndBarriers) {
  run("add_blockgrid('sb_town', 'sb_house', sb_types)");
  put_stack(grid(), 1, 1, {"wall", "air"});
  // put_stack changes the grid alone; without this refresh is_solid would still see an empty cell.
  town_->blocksurf->refresh(town_->blockgrids);
  // Heights get smaller going up the stack. The wall, first in it, answers for -0.4 and 0.3, while
  // -0.5 already belongs to the next block, the walkthrough air.
  EXPECT_EQ(eval("is_solid('sb_town', 1, 1, -0.4)"), "true");
  EXPECT_EQ(eval("is_solid('sb_town', 1, 1, 0.3)"), "true");
  EXPECT_EQ(eval("is_solid('sb_town', 1, 1, -0.5)"), "false");
  // With no height given the answer is that of the wall at level 0, and 1.7, 1.2 is cut to cell 1,
  // 1.
  EXPECT_EQ(eval("is_solid('sb_town', 1.7, 1.2)"), "true");
  EXPECT_EQ(eval("is_solid('sb_town', -1, 1, 0)"), "false");

  // The barrier lands in cell 4, 4 at level 0, since the fractions of 4.6 and 0.9 are cut; that is
  // why the decrement at 4, 4, 0 takes it away again. While it stands the top of the cell is at
  // -0.5, without it at 0. Barriers are counted, and a count of zero can't go lower.
  EXPECT_EQ(run("inc_barrier('sb_town', 4.6, 4, 0.9, 'sb_gate', 'door')"), "");
  EXPECT_EQ(town_->blocksurf->get_top_altitude(4, 4, {}), -0.5);
  EXPECT_EQ(run("dec_barrier('sb_town', 4, 4, 0, 'door')"), "");
  EXPECT_EQ(town_->blocksurf->get_top_altitude(4, 4, {}), 0);
  EXPECT_EQ(run("dec_barrier('sb_town', 4, 4, 0, 'door')"),
            "* blocksurf dec barrier fatal: already zero at z = 0, x = 4 y = 4\n");

  EXPECT_EQ(run("inc_barrier('nowhere', 1, 1, 0, 'l', 'b')"),
            "* script inc barrier fatal: couldn't find area ``nowhere''\n");
  EXPECT_EQ(run("dec_barrier('nowhere', 1, 1, 0, 'b')"),
            "* script dec barrier fatal: couldn't find area ``nowhere''\n");
  // An unknown area gives no value at all rather than false, hence the count through select.
  EXPECT_EQ(run("assert(select('#', is_solid('nowhere', 1, 1, 0)) == 0)"),
            "* int game::script_is_solid(lua_State*) fatal: can't find area ``nowhere''\n");
  // The arguments after the area are read only once it was found.
  EXPECT_NE(run_error("is_solid('sb_town', {}, 1, 0)").find("bad argument #2"), std::string::npos);
  run("is_solid('nowhere', {}, 1, 0)");
  // inc_barrier works the other way round: its arguments are read before the area is looked up, so
  // a bad one raises an error even for an unknown area.
  EXPECT_NE(run_error("inc_barrier('nowhere', {}, 1, 0, 'l', 'b')").find("bad argument #2"), std::string::npos);
}

TEST_F(ScriptBlockGrid, WithoutAWorldOrACurrentAreaTheHandlersRefuse) {
  run("add_blockgrid('sb_town', 'sb_house', sb_types)");
  cur_world->cur_area = ref<area>();
  // With no current area the getters return no value, unlike the empty result for an unknown grid,
  // so select is used here instead of the length operator.
  const char* grid_calls[][2] = {
      {"blockgrid_push('sb_house', 1, 1, 'wall')", "blockgrid push"},
      {"blockgrid_pop('sb_house', 1, 1)", "blockgrid pop"},
      {"blockgrid_copy('sb_house', 1, 1, 2, 2)", "blockgrid copy"},
      {"blockgrid_fill('sb_house', 1, 1, 2, 2)", "blockgrid fill"},
      {"blockgrid_set_stack('sb_house', 1, 1, {})", "blockgrid set stack"},
      {"assert(select('#', blockgrid_get_stack('sb_house', 1, 1)) == 0)", "blockgrid get stack"},
      {"assert(select('#', blockgrid_get_fill_set('sb_house', 1, 1)) == 0)", "blockgrid get fill set"},
      {"blockgrid_transform_loc('sb_house', function(c, r) return c, r end)", "blockgrid transform loc"},
  };
  for (const auto& c : grid_calls)
    EXPECT_EQ(run(c[0]), "* script " + std::string(c[1]) + " fatal: no current area\n") << c[0];

  // The same calls must now name the missing world, which is checked before the current area.
  town_ = ref<area>();
  delete cur_world;
  cur_world = nullptr;
  for (const auto& c : grid_calls)
    EXPECT_EQ(run(c[0]), "* script " + std::string(c[1]) + " fatal: no current world\n") << c[0];
  EXPECT_EQ(run("add_blockgrid('sb_town', 'g', sb_types)"), "* script add blockgrid fatal: no current world\n");
  EXPECT_EQ(run("assert(select('#', is_solid('sb_town', 1, 1, 0)) == 0)"),
            "* int game::script_is_solid(lua_State*) fatal: no current world\n");
  EXPECT_EQ(run("inc_barrier('sb_town', 1, 1, 0, 'l', 'b')"), "* script inc barrier fatal: no current world\n");
  EXPECT_EQ(run("dec_barrier('sb_town', 1, 1, 0, 'b')"), "* script dec barrier fatal: no current world\n");
  // Puts a world back for TearDown to delete.
  cur_world = new world;
}

}  // namespace
