// The area's block grids: their files in the area folder, the block surface
// kept in step with them, the edits by grid name, and the player test.
#include <gtest/gtest.h>

#include "area.h"
#include "area_fixture.h"
#include "blockgrid_fixture.h"
#include "util/filesys.h"

namespace {

// Every grid in these tests gets these types, and the stacks below name their blocks by the keys
// of this table.
const char* const types = R"({air = {walkthrough_flag = true}, wall = {}, floor = {floor_flag = true}})";

class AreaBlockGrid : public area_test_env {
 protected:
  // The area is 20 by 20 like the grids made below, so a cell has the same numbers in both. Asking
  // for the folder here makes it before a test writes a stackmap into it.
  ref<area> make(const std::string& name = "ab_town") {
    ref<area> a(new area);
    a->init(L, name, {{20, 20}});
    a->get_dir();
    return a;
  }
  ref<blockgrid> grid(const std::string& name) { return make_blockgrid(L, name, 20, 20, types); }
  // The name matters: the inside test looks up the sprite called "player".
  void put_player(area& a, const vecco<double, 3>& at) { a.add_sprite(sprite::create(&a, "player", at)); }
};

TEST_F(AreaBlockGrid, AGridReadsItsStackmapFromTheAreaFolderAndSavesItBack) {
  // This grid never joins an area; it serves only to produce the bytes of a stackmap file.
  ref<blockgrid> drawn = grid("ab_house");
  put_stack(*drawn, 4, 5, {"wall", "wall", "air"});
  std::ostringstream file(std::ios::binary);
  drawn->save_stackmap(file);
  write("world/ab_town/ab_house.stackmap", file.str());

  ref<area> a = make();
  a->add_blockgrid(grid("ab_house"));
  a->add_blockgrid(grid("ab_fence"));  // no file: stays empty, nothing said
  ASSERT_EQ(a->blockgrids.size(), 2u);
  // The air on top of the two walls is gone after the trip through the file.
  EXPECT_EQ(stack_names(*a->find_blockgrid("ab_house"), 4, 5), (std::vector<std::string>{"wall", "wall"}));
  EXPECT_TRUE(a->is_solid(4, 5, -0.7)) << "the block surface was refreshed";
  EXPECT_FALSE(a->is_solid(4, 5, -1.2));
  EXPECT_FALSE(a->find_blockgrid("ab_nothing"));

  // put_stack changes the grid directly and leaves the block surface as it was, so the solid cell
  // checked after the save comes from the save's own refresh.
  put_stack(*a->find_blockgrid("ab_fence"), 1, 1, {"wall"});
  log_capture log;
  EXPECT_EQ(a->save(), 0);
  EXPECT_TRUE(a->is_solid(1, 1, 0)) << "saving refreshes the surface";
  EXPECT_EQ(read("world/ab_town/ab_house.stackmap"), file.str());
  // A fresh area and an empty grid of the same name: the wall can only come from the file that
  // save wrote.
  ref<area> again = make("ab_town");
  again->add_blockgrid(grid("ab_fence"));
  EXPECT_EQ(stack_names(*again->find_blockgrid("ab_fence"), 1, 1), std::vector<std::string>{"wall"});
  EXPECT_FALSE(path_exists("world/ab_town/ab_fence.stackmap.part"));

  a->close();
  EXPECT_TRUE(a->blockgrids.empty());
}

TEST_F(AreaBlockGrid, EditsNameTheirGridAndRefreshTheCellTheyTouch) {
  ref<area> a = make();
  a->add_blockgrid(grid("ab_house"));
  ref<blockgrid> g = a->find_blockgrid("ab_house");
  // Stacks changed behind the surface's back show only where an edit refreshes.
  put_stack(*g, 2, 2, {"wall"});
  put_stack(*g, 3, 3, {"wall"});
  put_stack(*g, 4, 4, {"wall"});
  put_stack(*g, 5, 5, {"wall"});
  put_stack(*g, 6, 6, {"wall"});
  a->push_block("ab_house", 2, 2, "wall");
  a->pop_block("ab_house", 3, 3);
  // The cell checked for this call and the next is the last pair of numbers, (4, 4) here and (5,
  // 5) for fill_blocks.
  a->copy_block("ab_house", 9, 9, 4, 4);
  a->fill_blocks("ab_house", 0, 0, 5, 5);
  a->set_stack("ab_house", 6, 6, {"floor"});
  for (int c : {2, 3, 4, 5}) EXPECT_TRUE(a->is_solid(c, c, 0)) << c;
  // The wall put there earlier never reached the surface, so the cell would read as solid had this
  // call refreshed it.
  EXPECT_FALSE(a->is_solid(6, 6, 0)) << "set stack refreshes nothing";
  EXPECT_EQ(stack_names(*g, 2, 2), std::vector<std::string>{"wall"}) << "the edits change no stack";

  // One row for each call that takes a grid name. The lambdas capture nothing, so they convert to
  // plain function pointers.
  struct row {
    void (*call)(area&);
    const char* line;
  } rows[] = {
      {[](area& x) { x.push_block("ab_none", 7, 7, "wall"); },
       "* area push block fatal: couldn't find grid ``ab_none''\n"},
      {[](area& x) { x.pop_block("ab_none", 7, 7); }, "* area pop block fatal: couldn't find grid ``ab_none''\n"},
      {[](area& x) { x.copy_block("ab_none", 1, 1, 7, 7); },
       "* area copy block fatal: couldn't find grid ``ab_none''\n"},
      {[](area& x) { x.fill_blocks("ab_none", 1, 1, 7, 7); },
       "* area fill blocks fatal: couldn't find grid ``ab_none''\n"},
      {[](area& x) { x.set_stack("ab_none", 7, 7, {}); }, "* area set stack fatal: couldn't find grid ``ab_none''\n"},
      {[](area& x) {
         std::vector<std::string> names;
         x.get_stack("ab_none", 7, 7, names);
       },
       "* area get stack fatal: couldn't find grid ``ab_none''\n"},
      {[](area& x) {
         std::set<std::pair<int, int>> tiles;
         x.get_fill_set("ab_none", 7, 7, tiles);
       },
       "* area get fill set fatal: couldn't find grid ``ab_none''\n"},
  };
  // A wall the surface doesn't know of yet, in the cell that all the rows name. If one of the
  // calls refreshed it despite the missing grid, the last check would find it solid.
  put_stack(*g, 7, 7, {"wall"});
  for (const row& r : rows) {
    log_capture log;
    r.call(*a);
    EXPECT_EQ(log.text(), r.line);
  }
  EXPECT_FALSE(a->is_solid(7, 7, 0)) << "a missing grid refreshes nothing";
}

TEST_F(AreaBlockGrid, ThePlayerIsInsideWhenAnyGridFindsAFloorOrARoof) {
  ref<area> a = make();
  a->update_player_inside();
  EXPECT_FALSE(a->player_inside);
  EXPECT_EQ(a->inside_altitude, -50.0) << "no player";

  a->add_blockgrid(grid("ab_low"));
  a->add_blockgrid(grid("ab_high"));
  // The cut is one more than the roof's index, and the altitude is half of it, negated: 3 gives
  // -1.5 and 5 gives -2.5.
  put_stack(*a->find_blockgrid("ab_low"), 3, 3, {"air", "air", "floor"});                 // roof at 2: cut 3
  put_stack(*a->find_blockgrid("ab_high"), 3, 3, {"air", "air", "air", "air", "floor"});  // roof at 4: cut 5
  put_player(*a, {{3.5, 3.5, 0}});
  EXPECT_TRUE(a->get_player_inside());
  EXPECT_EQ(a->inside_altitude, -1.5) << "the larger of -1.5 and -2.5";
  // The low grid comes first and already finds a roof, so the flag on the second one shows that
  // the search doesn't stop at the first hit.
  EXPECT_TRUE(a->find_blockgrid("ab_high")->inside) << "every grid is asked";

  // Moves the body straight to cell (10, 10), where neither grid has a stack; the update must then
  // notice that the player has left.
  a->find_sprite("player")->particle->p = {{10.5, 10.5, 0}};
  a->update(nullptr, 0.1);
  EXPECT_FALSE(a->player_inside);
  EXPECT_EQ(a->inside_altitude, -50.0);
  EXPECT_TRUE(a->find_blockgrid("ab_low")->dirty) << "leaving marks the grid";
}

}  // namespace
