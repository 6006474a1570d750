/*
 * Checks the globals for places, which are named sets of tiles in an area, and for triggers,
 * together with the lookup of a place's node in the gateway graph. Scripts make the changes, and
 * the tests read them back through other globals or directly from the C++ area that the fixture
 * holds. Both lists may hold several entries of one name, so much here depends on the order in
 * which entries were added.
 */
#include <gtest/gtest.h>

#include "area.h"
#include "area_fixture.h"
#include "sprite.h"

namespace {

class ScriptPlaces : public world_script_env {
 protected:
  void SetUp() override {
    world_script_env::SetUp();
    // The C++ area and the Lua table are separate: a trigger added later is stored in the area and
    // its keys are also filed under world.town.triggers.
    quietly("open_area('town', 49, 49) world = {town = {triggers = {}}}");
    town_ = cur_world->find_area("town");
  }
  void TearDown() override {
    // The reference is given up before the base class takes the world down.
    town_.release();
    world_script_env::TearDown();
  }
  ref<area> town_;
};

TEST_F(ScriptPlaces, TwelveGlobalsAreRegistered) {
  for (const char* name :
       {"add_trigger", "del_trigger", "add_place", "del_place", "set_place_tile", "fill_place_tiles",
        "set_place_render", "get_places", "get_place", "check_place", "detect_place", "get_place_node"})
    EXPECT_EQ(eval("type(" + std::string(name) + ")"), "function") << name;
}

TEST_F(ScriptPlaces, TilesAreSetExactlyAndFoundBySquare) {
  run("add_place('town', 'hall') set_place_tile('town', 'hall', 3, 4, 0, true) set_place_tile('town', 'hall', 3, 4, 0, "
      "true)");
  // Setting the same tile twice leaves one entry.
  EXPECT_EQ(eval("#get_place('town', 'hall')"), "1");
  // Removing a position that is not a tile does nothing and says nothing.
  EXPECT_EQ(logged("set_place_tile('town', 'hall', 3.0001, 4, 0, false)"), "");
  EXPECT_EQ(eval("#get_place('town', 'hall')"), "1");
  // The tile at (3, 4) covers x from 3 to 4 and y from 4 to 5. An altitude of 0.2 against the
  // tile's 0 still counts as on it.
  EXPECT_EQ(eval("check_place('town', 'hall', 3.5, 4.5, 0.2)"), "true");
  // The shared edge of two squares counts.
  EXPECT_EQ(eval("check_place('town', 'hall', 4, 5, 0)"), "true");
  // A miss returns no value at all rather than false.
  EXPECT_EQ(eval("select('#', check_place('town', 'hall', 4.01, 5, 0))"), "0");
  // Absent flag: removal.
  run("set_place_tile('town', 'hall', 3, 4, 0)");
  EXPECT_EQ(eval("#get_place('town', 'hall')"), "0");
}

TEST_F(ScriptPlaces, FillFromOutsideTheBlockSetsOnlyTheStart) {
  run("add_place('town', 'far') fill_place_tiles('town', 'far', 60, 2, 0, true)");
  // x = 60 lies outside the 49 x 49 block, so the start is stored but the fill does not spread
  // from it.
  EXPECT_EQ(eval("#get_place('town', 'far')"), "1");
  EXPECT_EQ(eval("get_place('town', 'far')[1].x"), "60");
  run("add_place('town', 'all') fill_place_tiles('town', 'all', 10, 10, 0, true)");
  // 49 * 49 = 2401: on level ground the fill reaches the whole block.
  EXPECT_EQ(eval("#get_place('town', 'all')"), "2401");
  // Tiles are listed in the order the fill reached them, and from (10, 10) the neighbour at y = 11
  // came first.
  EXPECT_EQ(eval("get_place('town', 'all')[2].y"), "11");
}

TEST_F(ScriptPlaces, PlacesListByNameAndDetectInOrder) {
  EXPECT_EQ(eval("next(get_places('town'))"), "nil");
  run("add_place('town', 'empty') add_place('town', 'a') set_place_tile('town', 'a', 1, 1, 0, true)"
      " add_place('town', 'b') set_place_tile('town', 'b', 1, 1, 0, true) set_place_tile('town', 'b', 2, 1, 0, true)");
  // A place without tiles is still listed, with an empty table.
  EXPECT_EQ(eval("#get_places('town').empty"), "0");
  EXPECT_EQ(eval("#get_places('town').b"), "2");
  // Both places hold the tile (1, 1); the one added earlier answers.
  EXPECT_EQ(eval("detect_place('town', 1.5, 1.5, 0)"), "a");
  EXPECT_EQ(eval("select('#', detect_place('town', 30, 30, 0))"), "0");
  // Of two places of one name the first is found and removed first; the
  // listing by name shows the later one.
  run("add_place('town', 'a') set_place_tile('town', 'a', 9, 9, 0, true)");
  // The tile at (9, 9) went to the first "a", which now has two, while the second "a" stays empty.
  EXPECT_EQ(eval("#get_place('town', 'a')"), "2");
  EXPECT_EQ(eval("#get_places('town').a"), "0");
  run("del_place('town', 'a')");
  EXPECT_EQ(eval("#get_place('town', 'a')"), "0");
  // Left are "empty", "b" and the second "a".
  EXPECT_EQ(town_->places.size(), 3u);
  run("set_place_render('town', 'nowhere')");
  // The name is stored without a check that such a place exists.
  EXPECT_EQ(town_->place_render, "nowhere");
}

TEST_F(ScriptPlaces, MissingAreasAndPlacesAreNamed) {
  // Some calls pass a table where a name or number belongs. They still log a failed lookup instead
  // of raising an argument error, because the area or place is looked up before that argument is
  // read.
  struct missing {
    const char* call;
    const char* line;
  } cases[] = {
      {"add_place('x', 'p')", "* script add place fatal: can't find area ``x''\n"},
      {"del_place('x', 'p')", "* script del place fatal: can't find area ``x''\n"},
      {"del_place('town', 'p')", "* script del place fatal: can't find place ``p''\n"},
      {"set_place_tile('x', 'p', 1, 1, 0, true)", "* script set place tile fatal: can't find area ``x''\n"},
      {"set_place_tile('town', 'p', 1, 1, 0, true)", "* script set place tile fatal: can't find place ``p''\n"},
      {"fill_place_tiles('x', 'p', 1, 1, 0, true)", "* script fill place tiles fatal: can't find area ``x''\n"},
      {"fill_place_tiles('town', 'p', 1, 1, 0, true)", "* script fill place tiles fatal: can't find place ``p''\n"},
      {"set_place_render('x', 'p')", "* script set place render fatal: no area ``x''\n"},
      {"get_places('x')", "* script get places fatal: can't find area ``x''\n"},
      {"get_place('x', 'p')", "* script get place fatal: can't find area ``x''\n"},
      {"get_place('town', 'p')", "* script get place fatal: can't find place ``p'' in area ``town''\n"},
      {"check_place('x', {})", "* script check place fatal: couldn't load area ``x''\n"},
      {"check_place('town', 'p', {})", "* script check place fatal: couldn't find place ``p'' on area ``town''\n"},
      {"detect_place('x', {})", "* int game::script_detect_place(lua_State*) fatal: can't find area ``x''\n"},
      {"get_place_node('well')", "* script get place area fatal: can't find place ``well'' in gateway map\n"},
      {"add_trigger('x', 'g', {})", "* script add trigger fatal: can't find area ``x''\n"},
      {"del_trigger('x', 'g')", "* script del trigger fatal: can't find area ``x''\n"},
      {"del_trigger('town', 'g')", "* script del trigger fatal: can't find trigger ``g''\n"},
      {"add_trigger('town', 'g')", "* script add trigger fatal: the keys of trigger ``g'' aren't a table\n"},
      {"add_trigger('town', 'g', {type = 'box'}, 5)",
       "* script add trigger fatal: the keys of trigger ``g'' aren't a table\n"},
  };
  for (const missing& c : cases) {
    EXPECT_EQ(logged(std::string("r = select('#', ") + c.call + ")"), c.line) << c.call;
    EXPECT_EQ(eval("r"), "0") << c.call;
  }
  // None of the failed calls may have left a place or trigger behind.
  EXPECT_TRUE(town_->places.empty());
  EXPECT_TRUE(town_->triggers.empty());
}

TEST_F(ScriptPlaces, TriggersAddedFromScriptsFireAndCanBeDeleted) {
  EXPECT_EQ(logged("add_trigger('town', 'gate', {type = 'box', ulc_x = 2, ulc_y = 3, brc_x = 5, brc_y = 6,"
                   " event_type = 'ring', player_only = true})"),
            "");
  EXPECT_EQ(eval("type(world.town.triggers.gate)"), "table");
  // The unknown type is warned about, yet the trigger is added, so the area now has two of the
  // name "gate".
  EXPECT_EQ(logged("add_trigger('town', 'gate', {type = 'hex'})"), "! trigger init warning: unknown type ``hex''\n");
  // A fatal check, since the test indexes the list further down.
  ASSERT_EQ(town_->triggers.size(), 2u);
  // The player stands on a corner of the box, at its lowest x and highest y, so the borders count
  // as inside. The height of -40 does not keep the trigger from firing.
  ref<sprite> player = sprite::create(town_.get(), "player", {{2, 6, -40}});
  town_->add_sprite(player);
  std::set<std::string> events;
  town_->scan_event_triggers(player, events);
  EXPECT_EQ(events, (std::set<std::string>{"ring"}));
  run("del_trigger('town', 'gate')");
  // Deleting marks the trigger and leaves it in the list, and later deletions by name pass over
  // marked ones.
  EXPECT_TRUE(town_->triggers[0]->deleted);
  // The second of that name is next; once it is gone, there is none.
  run("del_trigger('town', 'gate')");
  EXPECT_EQ(logged("del_trigger('town', 'gate')"), "* script del trigger fatal: can't find trigger ``gate''\n");
}

TEST_F(ScriptPlaces, PlaceNodesComeFromTheGatewayGraph) {
  ref<gateway::node> n(new gateway::node);
  n->init(1, "well", {{4, 5, 0}}, "town", {{10, 20, 0}}, "", 0);
  cur_world->gateway_map.nodes.push_back(n);
  run("node = get_place_node('well')");
  // The p_ fields carry the node's position in its area, the wp_ fields the second position given
  // to init.
  EXPECT_EQ(eval("node.name .. ' ' .. node.p_x .. ' ' .. node.p_y .. ' ' .. node.parent_area .. ' ' .. node.wp_x"),
            "well 4 5 town 10");
  quietly("close_world()");
  // Without a world the lookup fails with the same message as for an unknown place.
  EXPECT_EQ(logged("r = select('#', get_place_node('well'))"),
            "* script get place area fatal: can't find place ``well'' in gateway map\n");
}

}  // namespace
