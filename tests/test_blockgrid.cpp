/*
 * Exercises blockgrid, a grid of cells that each hold a stack of typed blocks. A Lua table text
 * becomes a grid's types, stacks are put into cells, and a test then checks one stage: block
 * initialisation, moving stacks, the stackmap file, the cut-away above a player, visibility, or
 * hidden faces. The later stages feed on each other: update_cutaway sets the cut,
 * refresh_visibility turns it into visible flags, and floor altitudes and the face tests come
 * after that refresh. Grids share one Lua state per test, and the play mode is a global that
 * outlives a test, so whoever changes it puts it back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "blockgrid.h"
#include "blockgrid_fixture.h"
#include "blocklabel.h"
#include "log_capture.h"
#include "lua_test_state.h"
#include "play.h"

namespace {

// The wall skips its own bottom face, so cube_face_bottom turns up in each expected wall mask
// below even where no neighbour covers anything. Floor has no skips, which makes it the plain
// opaque block of the face tests.
const char* const house_types = R"({
  air = {walkthrough_flag = true},
  wall = {step_sample = "data/sounds/stone.wav", skip_faces = {"bottom"}},
  floor = {floor_flag = true},
  glass = {transparent_flag = true},
  ghost = {invisible_flag = true},
})";

// Holds the Lua state that the grids of a test live in. A grid clears its global texgen table when
// it goes, so the state has to outlive it: grids local to a test body, or held by a derived
// fixture, are released before lua_ is destroyed.
class BlockGrid : public testing::Test {
 protected:
  // The name is more than a label for messages: it prefixes the block labels ("bg_types/roof") and
  // names the global texgen table (blockgrid_<name>_texgen). Two grids alive at once in a test
  // therefore get different names.
  ref<blockgrid> make(const std::string& name, int w, int h, const std::string& types = house_types) {
    return make_blockgrid(lua_.L, name, w, h, types);
  }
  // The texgen functions see the grid's cell and level; the script stores them.
  void run(const std::string& chunk) { lua_.run(chunk); }
  lua_test_state lua_;
};

// Four keys go in and two types come out: the number given for wall and the boolean key are each
// skipped with a warning. Ids follow Lua's traversal order, which is not fixed, so the tests look
// ids up by name instead of assuming them.
TEST_F(BlockGrid, TypesComeFromTheTableWithTheirFlagsAndLabels) {
  log_capture log;
  ref<blockgrid> g = make("bg_types", 10, 10, R"({air = {walkthrough_flag = true}, wall = 5, roof = {floor_flag = true,
      skip_faces = {"top", "bottom"}, step_sample = "tile.wav", walkthrough_flag = 1}, [true] = {}})");
  const std::string lines = log.text();
  EXPECT_NE(lines.find("! blockgrid init warning: block type ``wall'' not specified with a table\n"),
            std::string::npos);
  EXPECT_NE(lines.find("! blockgrid init warning: a block type key that is a boolean names no type; skipped\n"),
            std::string::npos);
  // Two lines in all, so the walkthrough_flag of 1 is passed over in silence; it merely fails to
  // set the flag.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2);
  ASSERT_EQ(g->types.size(), 2u);
  ASSERT_GE(g->air_type, 0);
  EXPECT_EQ(g->types[g->air_type].name, "air");
  const blockgrid::block_type& roof = g->types[g->find_type("roof")];
  EXPECT_EQ(roof.name, "roof");
  EXPECT_TRUE(roof.floor_flag);
  EXPECT_FALSE(roof.walkthrough_flag) << "only Lua booleans count";
  EXPECT_EQ(roof.skip_faces, cube_face_top | cube_face_bottom);
  EXPECT_EQ(roof.step_sample, "tile.wav");
  EXPECT_EQ(blocklabel::get_label(roof.label).name, "bg_types/roof");
  EXPECT_EQ(blocklabel::get_label(roof.label).kind, blocklabel::kind_block_type);
  EXPECT_TRUE(blocklabel::is_label_air(g->types[g->air_type].label)) << "walkthrough types are air";
  EXPECT_FALSE(blocklabel::is_label_air(roof.label));

  EXPECT_EQ(g->stacks.size(), 100u);
  EXPECT_EQ(g->block_objects.size(), 64u);
  EXPECT_TRUE(g->dirty);
  // An unknown name yields 0, not -1, and so cannot be told from a real first type. air_type
  // differs: it is -1 when the grid has no air.
  EXPECT_EQ(g->find_type("nothing"), 0) << "the first type in traversal order";

  ref<blockgrid> other = make("bg_types2", 10, 10, "{roof = {}}");
  EXPECT_NE(other->types[0].label, roof.label) << "labels are per grid";
  ref<blockgrid> bare = make("bg_types3", 10, 10, "{wall = {}}");
  EXPECT_EQ(bare->air_type, -1);
  ref<blockgrid> none = make("bg_types4", 10, 10, "{}");
  EXPECT_EQ(none->find_type("wall"), 0) << "no type at all: callers check the id";
  EXPECT_TRUE(none->types.empty());
}

// The two ids tried are the nearest ones outside the table, -1 and the size itself. A refused
// query answers false and logs one line, and the calls stand in the order of the expected lines.
TEST_F(BlockGrid, FlagQueriesRefuseTypeIdsOutOfRange) {
  ref<blockgrid> g = make("bg_flags", 10, 10);
  blockgrid::block b;
  b.type = g->find_type("floor");
  EXPECT_TRUE(g->is_block_floor(b));
  EXPECT_FALSE(g->is_block_walkthrough(b));
  for (int id : {-1, static_cast<int>(g->types.size())}) {
    b.type = id;
    log_capture log;
    EXPECT_FALSE(g->is_block_walkthrough(b));
    EXPECT_FALSE(g->is_block_floor(b));
    EXPECT_FALSE(g->is_block_transparent(b));
    EXPECT_FALSE(g->is_block_invisible(b));
    const std::string n = std::to_string(id);
    EXPECT_EQ(log.text(),
              "* blockgrid is block walkthrough fatal: type id of block out of range\n"
              "* blockgrid is block floor fatal: type id " +
                  n +
                  " of block out of range\n"
                  "* blockgrid is block transparent fatal: type id " +
                  n +
                  " of block out of range\n"
                  "* blockgrid is block invisible fatal: type id " +
                  n + " of block out of range\n");
  }
}

// The two grids differ in name, in type table and in the type used, yet cell (3, 7) at level 2
// gets the same u and v in both. Other tests lean on this: they call init_block on a spare block
// to learn the offsets a stored one should have.
TEST_F(BlockGrid, DefaultOffsetsDependOnlyOnCellAndLevel) {
  ref<blockgrid> a = make("bg_off_a", 20, 20);
  ref<blockgrid> b = make("bg_off_b", 20, 20, "{stone = {}}");
  blockgrid::block x, y, z;
  a->init_block(x, a->find_type("wall"), 3, 7, 2);
  b->init_block(y, 0, 3, 7, 2);
  EXPECT_EQ(x.u, y.u);
  EXPECT_EQ(x.v, y.v);
  b->init_block(z, 0, 3, 7, 3);
  EXPECT_NE(x.u, z.u);
  for (float value : {x.u, x.v, z.u, z.v}) {
    EXPECT_GE(value, 0.0f);
    EXPECT_LE(value, 3.0f);
  }
  EXPECT_TRUE(x.visible);
  EXPECT_EQ(x.face_mask, 0);
  EXPECT_EQ(x.skip_faces, cube_face_bottom) << "the type's skips";
}

// Each type covers one kind of result: none, one number, two numbers, values that are not numbers,
// and an error. u and v are judged separately, so one can be replaced while the other keeps its
// default.
TEST_F(BlockGrid, TexgenResultsReplaceTheDefaultsWhereTheyAreNumbers) {
  ref<blockgrid> g = make("bg_tex", 10, 10, R"({
    keep = {texgen = function(c, r, l, u, v) end},
    half = {texgen = function(c, r, l, u, v) return 0.25, nil end},
    cell = {texgen = function(c, r, l, u, v) return c + r * 10 + l * 100, u end},
    text = {texgen = function() return "25", {} end},
    fail = {texgen = function() error("boom") end},
  })");
  // Type -1 has no texgen function to run, so this block receives the bare defaults for column 4,
  // row 5, level 6, the baseline for the rows below.
  blockgrid::block plain;
  g->init_block(plain, -1, 4, 5, 6);
  const int top = lua_gettop(lua_.L);
  struct row {
    const char* type;
    float u, v;
    // The cell row gives 4 + 5 * 10 + 6 * 100 = 654 for u. It returns its u argument as v, which
    // shows that the defaults are what the function is handed. In the text row the string "25"
    // counts as a number, by Lua's usual conversion, while a table does not.
    const char* log;
  } rows[] = {
      {"keep", plain.u, plain.v, ""},
      {"half", 0.25f, plain.v, ""},
      {"cell", 654, plain.u, ""},
      {"text", 25, plain.v,
       "! blockgrid init block warning: texgen function for ``text'' gave a table for v; keeping the default\n"},
      {"fail", plain.u, plain.v,
       "! game call warning: error calling method blockgrid_bg_tex_texgen.fail (has 5 params)\n"},
  };
  for (const row& r : rows) {
    log_capture log;
    blockgrid::block b;
    g->init_block(b, g->find_type(r.type), 4, 5, 6);
    EXPECT_EQ(b.u, r.u) << r.type;
    EXPECT_EQ(b.v, r.v) << r.type;
    // The comparison covers just the length of the row's own text, so whatever is logged after the
    // listed line may vary.
    EXPECT_EQ(log.text().substr(0, std::string(r.log).size()), r.log) << r.type;
    // Results and error values must be off the Lua stack again on every path, the failing call
    // included; a leak here would grow with each block initialised.
    EXPECT_EQ(lua_gettop(lua_.L), top) << r.type;
  }
  // A warning after the failed call still names the right function: the
  // call names were popped each time.
  log_capture log;
  blockgrid::block b;
  g->init_block(b, g->find_type("fail"), 0, 0, 0);
  EXPECT_NE(log.text().find("method blockgrid_bg_tex_texgen.fail"), std::string::npos);
}

// The grid notes at creation that wall has a texgen function, and the script then removes it from
// the global table. init_block has to cope with the two disagreeing: it logs the loss and still
// fills in the remaining fields.
TEST_F(BlockGrid, AMissingTexgenFunctionStillCompletesTheBlock) {
  ref<blockgrid> g = make("bg_notex", 10, 10, "{wall = {texgen = function() return 1, 1 end, skip_faces = {'top'}}}");
  run("blockgrid_bg_notex_texgen.wall = nil");
  blockgrid::block b;
  // Values that init_block would not produce, so the checks below prove that it writes these
  // fields and does not rely on a fresh block.
  b.visible = false;
  b.face_mask = 99;
  log_capture log;
  g->init_block(b, 0, 1, 1, 0);
  EXPECT_NE(log.text().find("* blockgrid init block fatal: no texgen function found\n"), std::string::npos);
  EXPECT_TRUE(b.visible);
  EXPECT_EQ(b.face_mask, 0);
  EXPECT_EQ(b.skip_faces, cube_face_top);
  // The removed function would have returned 1, so another value means the default offset stayed.
  EXPECT_NE(b.u, 1.0f);
}

// Creating the grid overwrites whatever the global held, here a string, and destroying it leaves
// nil; the old value does not come back.
TEST_F(BlockGrid, TheTexgenTableIsAGlobalOfTheGridsLife) {
  run("blockgrid_bg_life_texgen = 'old'");
  {
    // The inner scope holds the sole reference, so its end destroys the grid. The 3 given for
    // floor is stored in the table as it is, but has_texgen stays false because it is no function.
    ref<blockgrid> g = make("bg_life", 10, 10, "{wall = {texgen = function() end}, floor = {texgen = 3}}");
    EXPECT_TRUE(g->types[g->find_type("wall")].has_texgen);
    EXPECT_FALSE(g->types[g->find_type("floor")].has_texgen);
    lua_getglobal(lua_.L, "blockgrid_bg_life_texgen");
    ASSERT_TRUE(lua_istable(lua_.L, -1));
    lua_getfield(lua_.L, -1, "floor");
    EXPECT_EQ(lua_tonumber(lua_.L, -1), 3);
    lua_pop(lua_.L, 2);
  }
  lua_getglobal(lua_.L, "blockgrid_bg_life_texgen");
  EXPECT_TRUE(lua_isnil(lua_.L, -1));
  lua_pop(lua_.L, 1);
}

TEST_F(BlockGrid, GetStackNamesEveryBlockAndTheEditsChangeNothing) {
  ref<blockgrid> g = make("bg_stack", 10, 10);
  put_stack(*g, 2, 3, {"wall", "air", "floor"});
  EXPECT_EQ(stack_names(*g, 2, 3), (std::vector<std::string>{"wall", "air", "floor"}));
  // Cells off the grid read as empty stacks, on the high side (column 10 of 10) as well as the
  // negative one.
  EXPECT_TRUE(stack_names(*g, 10, 3).empty());
  EXPECT_TRUE(stack_names(*g, -1, 0).empty());

  g->push_block(2, 3, "wall");
  g->pop_block(2, 3);
  g->copy_block(2, 3, 4, 4);
  g->set_stack(2, 3, {"glass"});
  g->fill_blocks(0, 0, 9, 9);
  std::set<std::pair<int, int>> fill{{1, 1}};
  g->get_fill_set(2, 3, fill);
  EXPECT_EQ(fill, (std::set<std::pair<int, int>>{{1, 1}}));
  EXPECT_EQ(stack_names(*g, 2, 3), (std::vector<std::string>{"wall", "air", "floor"}));
  EXPECT_TRUE(stack_names(*g, 4, 4).empty());
}

// Every stack shifts one column to the right. Column 9 would land on column 10, so its ten stacks
// are lost with a warning each, in row order, and column 0 ends empty because no cell maps to it.
TEST_F(BlockGrid, TransformMovesWholeStacks) {
  ref<blockgrid> g = make("bg_move", 10, 10);
  for (int row = 0; row < 10; ++row) put_stack(*g, 9, row, {"floor"});
  put_stack(*g, 0, 4, {"wall", "glass"});
  // Read before the move: a block set up afresh in its new cell would take its offsets from that
  // cell, whereas a moved one carries the old value along.
  const float u = g->stack_at(0, 4)[1].u;
  run("shift = function(c, r) return c + 1, r end");
  // The function is passed on top of the Lua stack and is still there after transform_loc, so the
  // caller pops it.
  lua_getglobal(lua_.L, "shift");
  log_capture log;
  g->transform_loc(lua_.L);
  lua_pop(lua_.L, 1);
  EXPECT_EQ(stack_names(*g, 1, 4), (std::vector<std::string>{"wall", "glass"}));
  EXPECT_EQ(g->stack_at(1, 4)[1].u, u) << "blocks keep their offsets";
  for (int row = 0; row < 10; ++row) EXPECT_TRUE(stack_names(*g, 0, row).empty());
  std::string expected;
  for (int row = 0; row < 10; ++row)
    expected +=
        "! blockgrid transform loc warning: destination position 10, " + std::to_string(row) + " out of range\n";
  EXPECT_EQ(log.text(), expected);
}

TEST_F(BlockGrid, TransformKeepsAStackInPlaceWhenItsCallFails) {
  ref<blockgrid> g = make("bg_move_fail", 10, 10);
  put_stack(*g, 3, 3, {"wall"});
  put_stack(*g, 5, 5, {"floor"});
  // This cell maps to itself and is visited along with the failing one, showing that an error in
  // one call does not stop the rest of the transform.
  put_stack(*g, 6, 6, {"glass"});
  // Cell (3, 3) fails; (5, 5) gives values that are not numbers: 0, 0.
  run(R"(odd = function(c, r)
           if c == 3 and r == 3 then error("no") end
           if c == 5 and r == 5 then return "x", {} end
           return c, r
         end)");
  lua_getglobal(lua_.L, "odd");
  const int top = lua_gettop(lua_.L);
  log_capture log;
  g->transform_loc(lua_.L);
  EXPECT_EQ(lua_gettop(lua_.L), top);
  lua_pop(lua_.L, 1);
  EXPECT_EQ(stack_names(*g, 3, 3), std::vector<std::string>{"wall"});
  EXPECT_EQ(stack_names(*g, 0, 0), std::vector<std::string>{"floor"});
  EXPECT_TRUE(stack_names(*g, 5, 5).empty());
  EXPECT_EQ(stack_names(*g, 6, 6), std::vector<std::string>{"glass"});
  EXPECT_NE(log.text().find("! blockgrid transform loc warning: no destination for 3, 3; stack kept in place\n"),
            std::string::npos);
}

// Stackmap files.

TEST_F(BlockGrid, AnEmptyGridIsAHeaderTheNamesAndOneZeroPerCell) {
  ref<blockgrid> g = make("bg_empty", 10, 10, "{wall = {}}");
  EXPECT_EQ(saved_stackmap(*g), stackmap_bytes(10, 10, {"wall"}, {}));
  const std::string bytes = saved_stackmap(*g);
  // The magic as it lies in the file, byte by byte. The size that follows is 16 bytes of header, 8
  // for the single name "wall", and 100 cells with a four-byte count of zero each.
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x44\x11\x00\x33", 4));
  EXPECT_EQ(bytes.size(), 16u + 8u + 400u);
  // Loading replaces the contents and does not merge: a cell whose count in the file is zero loses
  // the stack it had.
  put_stack(*g, 1, 1, {"wall"});
  load_stackmap_bytes(*g, bytes);
  EXPECT_TRUE(stack_names(*g, 1, 1).empty());
}

// Saving changes the grid as well as writing it. Air at the top of a stack is removed from memory
// too, so five blocks become three and a stack of nothing but air becomes empty; air beneath
// another block stays, since it holds that block at its level.
TEST_F(BlockGrid, SavingTrimsAirFromTheTopsOfTheStacks) {
  ref<blockgrid> g = make("bg_trim", 10, 10);
  put_stack(*g, 0, 0, {"wall", "air", "floor", "air", "air"});
  put_stack(*g, 1, 0, {"air", "air"});
  const std::string bytes = saved_stackmap(*g);
  EXPECT_EQ(stack_names(*g, 0, 0), (std::vector<std::string>{"wall", "air", "floor"}));
  EXPECT_TRUE(g->stack_at(1, 0).empty());

  // The file lists the names in the order of the grid's type table, and the numbers in the records
  // are indexes into that list.
  std::vector<std::string> names;
  for (const blockgrid::block_type& t : g->types) names.push_back(t.name);
  const int wall = g->find_type("wall"), air = g->find_type("air"), floor = g->find_type("floor");
  EXPECT_EQ(bytes, stackmap_bytes(10, 10, names, {{wall, air, floor}}));
}

// In the file's own numbering floor is 0, wall 1 and roof 2. The first record {1, 2, 1} becomes
// wall, wall, and {0, 7, 0, -1} becomes floor, floor. An unknown name is warned about once,
// however many blocks use it; indexes outside the table are dropped without a line. Records fill
// row 0 from column 0 onwards.
TEST_F(BlockGrid, ReadingMapsTheFilesNamesToThisGridsTypes) {
  ref<blockgrid> g = make("bg_remap", 10, 10);
  log_capture log;
  // Index 2 names a type the grid lacks; index 7 lies outside the table.
  load_stackmap_bytes(*g, stackmap_bytes(10, 10, {"floor", "wall", "roof"}, {{1, 2, 1}, {0, 7, 0, -1}, {2, 2}}));
  EXPECT_EQ(log.text(), "! blockgrid load stackmap warning: unrecognized type ``roof''; will ignore these blocks\n");
  EXPECT_EQ(stack_names(*g, 0, 0), (std::vector<std::string>{"wall", "wall"}));
  EXPECT_EQ(stack_names(*g, 1, 0), (std::vector<std::string>{"floor", "floor"}));
  EXPECT_TRUE(stack_names(*g, 2, 0).empty());
  // This block was third in the file's record but lands at level 1, because the dropped roof
  // leaves no gap. Its offsets must be those of level 1, not 2.
  const blockgrid::block& second = g->stack_at(0, 0)[1];
  blockgrid::block expected;
  g->init_block(expected, second.type, 0, 0, 1);
  EXPECT_EQ(second.u, expected.u) << "offsets of the level it landed on";
  EXPECT_TRUE(g->dirty);
}

// The sides differ (20 x 10) and the last cell is used, so swapping columns and rows would show.
// The air on top of (19, 9) is trimmed from the saved grid as well, which is why comparing the two
// grids directly works.
TEST_F(BlockGrid, ARoundTripKeepsEveryStackWhateverTheTypeOrder) {
  ref<blockgrid> a = make("bg_trip_a", 20, 10);
  put_stack(*a, 0, 0, {"wall", "floor", "glass"});
  put_stack(*a, 19, 9, {"ghost", "air", "wall", "air"});
  put_stack(*a, 7, 3, {"floor"});
  const std::string bytes = saved_stackmap(*a);
  // The same names in another table: other ids.
  ref<blockgrid> b =
      make("bg_trip_b", 20, 10, "{ghost = {}, glass = {}, z1 = {}, floor = {}, z2 = {}, wall = {}, air = {}}");
  load_stackmap_bytes(*b, bytes);
  for (int row = 0; row < 10; ++row)
    for (int col = 0; col < 20; ++col)
      EXPECT_EQ(stack_names(*b, col, row), stack_names(*a, col, row)) << col << "," << row;
  // Each block's texture offsets follow its own column, row and level.
  for (const auto& at : {std::pair<int, int>{19, 9}, {7, 3}}) {
    const blockgrid::stack& s = b->stack_at(at.first, at.second);
    ASSERT_FALSE(s.empty());
    for (size_t level = 0; level < s.size(); ++level) {
      blockgrid::block expected;
      b->init_block(expected, s[level].type, at.first, at.second, static_cast<int>(level));
      EXPECT_EQ(s[level].u, expected.u) << at.first << "," << at.second << " level " << level;
      EXPECT_EQ(s[level].v, expected.v) << at.first << "," << at.second << " level " << level;
    }
  }
  EXPECT_EQ(stack_names(*b, 19, 9), (std::vector<std::string>{"ghost", "air", "wall"}));
}

TEST_F(BlockGrid, RefusedFilesLeaveTheGridAsItWas) {
  ref<blockgrid> g = make("bg_refuse", 30, 20);
  put_stack(*g, 5, 5, {"wall"});
  // Layout of this file: header in bytes 0 to 15, the name in 16 to 23, then the record of cell
  // (0, 0) with its count at 24 and two ids, then a zero count for each of the other 599 cells.
  const std::string good = stackmap_bytes(30, 20, {"wall"}, {{0, 0}});
  struct row {
    const char* what;
    std::string bytes;
    const char* line;
  } rows[] = {
      {"magic", stackmap_bytes(30, 20, {"wall"}, {}, 0x33001145),
       "* blockgrid load stackmap fatal: not a blockgrid file\n"},
      {"empty", "", "* blockgrid load stackmap fatal: not a blockgrid file\n"},
      {"size", stackmap_bytes(20, 20, {"wall"}, {}), "* blockgrid load stackmap fatal: mismatch width or height\n"},
      {"cut in the header", good.substr(0, 10), "* blockgrid load stackmap fatal: mismatch width or height\n"},
      {"cut in the names", good.substr(0, 20),
       "* blockgrid load stackmap fatal: the file ends before its last stack\n"},
      {"cut in a record", good.substr(0, 16 + 8 + 8),
       "* blockgrid load stackmap fatal: the file ends before its last stack\n"},
      {"cut before the last record", good.substr(0, good.size() - 4),
       "* blockgrid load stackmap fatal: the file ends before its last stack\n"},
      {"a count beyond the file",
       stackmap_bytes(30, 20, {"wall"}, {{}}).replace(24, 4, std::string("\xff\xff\xff\x7f", 4)),
       "* blockgrid load stackmap fatal: the file ends before its last stack\n"},
      {"a name count beyond the file", good.substr(0, 12) + std::string("\x00\x00\x00\x40", 4) + good.substr(16),
       "* blockgrid load stackmap fatal: the file ends before its last stack\n"},
  };
  for (row& r : rows) {
    // Cleared for each row, so that a refused load that marked the grid for rebuilding would be
    // noticed.
    g->dirty = false;
    log_capture log;
    load_stackmap_bytes(*g, r.bytes);
    EXPECT_EQ(log.text(), r.line) << r.what;
    EXPECT_EQ(stack_names(*g, 5, 5), std::vector<std::string>{"wall"}) << r.what;
    // Several of these files hold a complete record for (0, 0) before they break off. That cell
    // staying empty shows that nothing is applied until the whole file has been read.
    EXPECT_TRUE(stack_names(*g, 0, 0).empty()) << r.what;
    EXPECT_FALSE(g->dirty) << r.what;
  }
  load_stackmap_bytes(*g, good);
  EXPECT_EQ(stack_names(*g, 0, 0), (std::vector<std::string>{"wall", "wall"}));
}

// Cut-away and visibility.

class BlockGridCutaway : public BlockGrid {
 protected:
  // A fresh grid for each test, with the play mode reset afterwards even when an ASSERT leaves the
  // test early; otherwise build mode would leak into the tests that follow.
  void SetUp() override { g_ = make("bg_cut", 10, 10); }
  void TearDown() override { cur_playmode = playmode_none; }
  // A position in the middle of cell (2, 2). Up is negative z and a level is 0.5 high, so z 0 puts
  // the feet at level 0, -0.5 at level 1 and -1.0 at level 2.
  static vecco<double, 3> at(double z) { return {{2.5, 2.5, z}}; }
  std::vector<bool> visible(int col, int row) {
    std::vector<bool> v;
    for (const blockgrid::block& b : g_->stack_at(col, row)) v.push_back(b.visible);
    return v;
  }
  ref<blockgrid> g_;
};

// A roof is the lowest floor block at least two levels above the feet, and the cut is its level
// plus one: feet at 0 and floors at 4 and 5 give 5. Without a roof, a floor block below the feet
// still means inside, with a cut of 100, too high to touch these stacks. A floor at the feet or
// one level above them counts as neither.
TEST_F(BlockGridCutaway, ARoofFromTwoLevelsAboveTheFeetOrAFloorBelowPutsThePlayerInside) {
  struct row {
    const char* what;
    std::vector<std::string> stack;
    double z;
    bool inside;
    int cut;
  } rows[] = {
      {"floor block at level 1, feet 0", {"wall", "floor"}, 0.0, false, 0},
      {"roof at level 2, feet 0", {"air", "wall", "floor"}, 0.0, true, 3},
      {"roof above walls", {"air", "wall", "wall", "wall", "floor", "floor"}, 0.0, true, 5},
      {"standing on a floor at level 0", {"floor"}, -0.5, true, 100},
      {"far below the ground: the search starts at level 1", {"wall", "floor"}, 1.0, true, 2},
      {"no floor anywhere", {"wall", "wall", "wall"}, 0.0, false, 0},
      {"a floor at the feet is not below them", {"wall", "floor"}, -0.5, false, 0},
  };
  for (const row& r : rows) {
    g_ = make("bg_cut", 10, 10);
    put_stack(*g_, 2, 2, r.stack);
    g_->dirty = false;
    EXPECT_EQ(g_->update_cutaway(at(r.z)), r.inside) << r.what;
    EXPECT_EQ(g_->inside, r.inside) << r.what;
    EXPECT_EQ(g_->cut_level, r.cut) << r.what;
    // Going from outside to inside asks for a rebuild; staying outside does not.
    EXPECT_EQ(g_->dirty, r.inside) << r.what;
    if (r.inside) {
      EXPECT_EQ(g_->get_cutaway_altitude(), r.cut * -0.5) << r.what;
      // cut_levels holds one less than cut_level, for every cell and not just the player's. That
      // is the roof's own level and the first one to be hidden.
      for (int c : g_->cut_levels) ASSERT_EQ(c, r.cut - 1) << r.what;
    }
  }
}

// Column 25 becomes 9 and row -3 becomes 0, so the player is judged by the nearest edge cell,
// whose floor at level 2 gives the cut of 3.
TEST_F(BlockGridCutaway, ThePositionIsClampedIntoTheGrid) {
  put_stack(*g_, 9, 0, {"air", "air", "floor"});
  EXPECT_TRUE(g_->update_cutaway({{25.0, -3.0, 0.0}}));
  EXPECT_EQ(g_->cut_level, 3);
}

// dirty is set on a change of state, not on each call, so calling update_cutaway every frame costs
// no rebuild while the player stays under the same roof.
TEST_F(BlockGridCutaway, LeavingMarksTheGridDirtyOnce) {
  put_stack(*g_, 2, 2, {"air", "air", "floor"});
  ASSERT_TRUE(g_->update_cutaway(at(0)));
  g_->dirty = false;
  EXPECT_TRUE(g_->update_cutaway(at(0)));
  EXPECT_FALSE(g_->dirty) << "same cut, nothing to rebuild";
  EXPECT_FALSE(g_->update_cutaway({{7.5, 7.5, 0}}));
  EXPECT_TRUE(g_->dirty);
  g_->dirty = false;
  EXPECT_FALSE(g_->update_cutaway({{7.5, 7.5, 0}}));
  EXPECT_FALSE(g_->dirty);
}

TEST_F(BlockGridCutaway, VisibilityHidesAirInvisibleTypesAndEverythingFromTheCut) {
  put_stack(*g_, 2, 2, {"air", "wall", "floor", "wall"});
  put_stack(*g_, 5, 5, {"wall", "ghost", "wall", "wall", "floor", "wall"});
  put_stack(*g_, 6, 6, {"wall"});
  g_->refresh_visibility();
  EXPECT_EQ(visible(2, 2), (std::vector<bool>{false, true, true, true}));
  EXPECT_EQ(visible(5, 5), (std::vector<bool>{true, false, true, true, true, true}));

  // The floor at level 2 of the player's cell is the roof. Other cells are cut at that same level,
  // whatever their own stacks look like.
  ASSERT_TRUE(g_->update_cutaway(at(0)));
  ASSERT_EQ(g_->cut_level, 3);
  g_->refresh_visibility();
  EXPECT_EQ(visible(2, 2), (std::vector<bool>{false, true, false, false})) << "levels 2 and up, in every cell";
  EXPECT_EQ(visible(5, 5), (std::vector<bool>{true, false, false, false, false, false}));
  EXPECT_EQ(visible(6, 6), std::vector<bool>{true});

  cur_playmode = playmode_build;
  // Set by hand to lift the cut without moving the player, so that the play mode is what the next
  // checks depend on.
  g_->inside = false;
  g_->refresh_visibility();
  EXPECT_EQ(visible(5, 5), (std::vector<bool>(6, true))) << "build mode shows invisible types";
  EXPECT_EQ(visible(2, 2)[0], false) << "but never air";

  // An air entry that is not a table defines no type, so this grid has no air to hide and its
  // single type is wall, with id 0.
  ref<blockgrid> bare = make("bg_cut_noair", 10, 10, "{air = 1, wall = {}}");
  put_stack(*bare, 0, 0, {"wall"});
  bare->refresh_visibility();
  EXPECT_EQ(bare->air_type, -1);
  EXPECT_TRUE(bare->stack_at(0, 0)[0].visible);
  bare->stack_at(0, 0)[0].type = 5;
  log_capture log;
  // Invisible types are hidden outside build mode, so the mode goes back before the unknown id is
  // put to that test.
  cur_playmode = playmode_none;
  bare->refresh_visibility();
  EXPECT_TRUE(bare->stack_at(0, 0)[0].visible) << "an unknown type keeps the air test's answer";
  EXPECT_EQ(log.text(), "* blockgrid is block invisible fatal: type id 5 of block out of range\n");
}

// The top of a floor block at level n lies at (n + 1) * -0.5: level 4 gives -2.5 and level 1 gives
// -1.0. A cell without a visible floor, or off the grid, gives 0.
TEST_F(BlockGridCutaway, TheFloorAltitudeIsTheTopOfTheHighestVisibleFloor) {
  put_stack(*g_, 2, 2, {"wall", "floor", "wall", "wall", "floor"});
  g_->refresh_visibility();
  EXPECT_EQ(g_->get_floor_altitude(2, 2), -2.5);
  EXPECT_EQ(g_->get_floor_altitude(3, 3), 0);
  EXPECT_EQ(g_->get_floor_altitude(-1, 2), 0);
  ASSERT_TRUE(g_->update_cutaway(at(-1.0)));  // feet at level 2, roof at 4
  EXPECT_EQ(g_->get_floor_altitude(2, 2), -2.5) << "visibility is that of the last rebuild";
  g_->refresh_visibility();
  EXPECT_EQ(g_->get_floor_altitude(2, 2), -1.0);
}

// Face skips: which faces a block's neighbours hide.
TEST_F(BlockGrid, NeighboursHideTheFacesTheyCover) {
  // A face is dropped where the neighbour hides it. Glass does not hide a floor's face, which can
  // be seen through it, but the floor hides the glass's, and two glass blocks hide each other's.
  // Air and invisible types hide nothing.
  struct row {
    const char* what;
    std::vector<std::string> a, b;  // a at (2, 2), b at (3, 2)
    int a_mask, b_mask;
  } rows[] = {
      {"two opaque blocks", {"wall"}, {"wall"}, cube_face_right | cube_face_bottom, cube_face_left | cube_face_bottom},
      {"opaque next to glass", {"floor"}, {"glass"}, 0, cube_face_left},
      {"two glass blocks", {"glass"}, {"glass"}, cube_face_right, cube_face_left},
      {"next to an invisible type", {"floor"}, {"ghost"}, 0, 0},
      {"next to air", {"floor"}, {"air"}, 0, 0},
      {"a stack of two", {"floor", "floor"}, {}, cube_face_top, 0},
  };
  for (const row& r : rows) {
    ref<blockgrid> g = make("bg_faces", 10, 10);
    put_stack(*g, 2, 2, r.a);
    put_stack(*g, 3, 2, r.b);
    g->refresh_visibility();
    g->update_face_skips();
    EXPECT_EQ(g->stack_at(2, 2)[0].face_mask, r.a_mask) << r.what;
    // An empty stack has no block to look at, and a hidden block's mask is not compared, so b_mask
    // has no effect in the ghost and air rows.
    if (!r.b.empty() && g->stack_at(3, 2)[0].visible) {
      EXPECT_EQ(g->stack_at(3, 2)[0].face_mask, r.b_mask) << r.what;
    }
  }

  ref<blockgrid> g = make("bg_faces_y", 10, 10, "{wall = {}, lid = {skip_faces = {'top', 'bottom'}}}");
  // The lid's own skips supply top and bottom, the wall in row 1 covers its back and the one in
  // row 3 its front. The lower wall in row 3 loses its back to the lid and its top to the wall
  // above it.
  put_stack(*g, 2, 2, {"lid"});
  put_stack(*g, 2, 1, {"wall"});
  put_stack(*g, 2, 3, {"wall", "wall"});
  g->refresh_visibility();
  g->update_face_skips();
  EXPECT_EQ(g->stack_at(2, 2)[0].face_mask, cube_face_top | cube_face_bottom | cube_face_back | cube_face_front);
  EXPECT_EQ(g->stack_at(2, 3)[0].face_mask, cube_face_back | cube_face_top);
  EXPECT_EQ(g->stack_at(2, 3)[1].face_mask, 0) << "level 1 has no neighbours";

  // The masks are computed anew on each call, not added to, so the top bit set a moment ago
  // disappears. This fixture has no TearDown to reset the mode, hence the reset right after the
  // call.
  cur_playmode = playmode_build;
  g->update_face_skips();
  cur_playmode = playmode_none;
  EXPECT_EQ(g->stack_at(2, 3)[0].face_mask, cube_face_back) << "build mode keeps top faces";
}

// Sections are ten cells wide and deep, rounded up: 49 cells need four whole sections and one of
// nine, and a single cell still needs one. Each type keeps its own list with an entry per section,
// 2 * 3 = 6 for the 20 x 30 grid.
TEST_F(BlockGrid, SectionsTileTheGridWholeSectionsClipped) {
  struct row {
    int w, h, across, down;
  } rows[] = {{20, 30, 2, 3}, {49, 49, 5, 5}, {10, 10, 1, 1}, {1, 1, 1, 1}};
  for (const row& r : rows) {
    ref<blockgrid> g = make("bg_sections", r.w, r.h, "{wall = {}}");
    EXPECT_EQ(g->sections_across(), r.across);
    EXPECT_EQ(g->sections_down(), r.down);
    EXPECT_EQ(g->types[0].sections.size(), static_cast<size_t>(r.across * r.down));
  }
}

}  // namespace
