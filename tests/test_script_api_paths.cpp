/*
 * Checks path finding inside one area, routes between areas over the gateway graph, and the
 * simulation globals. The fixture builds a small town and a Lua function, show, that turns points,
 * tile paths and routes into one line of text for comparison. Graph tests either push nodes and
 * edges straight into the world's gateway map, which fixes the expected points exactly, or save
 * areas and let the program derive the graph. The graph belongs to the current world, so closing
 * that world makes the route calls fail.
 */
#include <gtest/gtest.h>

#include <string>

#include "area.h"
#include "area_fixture.h"
#include "gateway_graph.h"

namespace {

class ScriptPaths : public world_script_env {
 protected:
  void SetUp() override {
    world_script_env::SetUp();
    // An 8 x 8 town on level ground with a wall at (3, 1) and hollows at (5, 5) and (6, 5).
    quietly(R"(open_area('town', 8, 8)
               add_terrain('town', 'ground', {init_altitude = 0})
               add_terrain('town', 'wall', {init_altitude = 5, blocking_flag = true})
               -- a table writer for the results
               function show(t)
                 if type(t) ~= 'table' then return tostring(t) end
                 if t.x then return '(' .. t.x .. ',' .. t.y .. ',' .. t.z .. ')' end
                 local parts = {}
                 if t.area then parts[1] = t.area .. ':' end
                 for _, v in ipairs(t.steps or t) do parts[#parts + 1] = show(v) end
                 return table.concat(parts, ' ')
               end)");
    ref<area> town = cur_world->find_area("town");
    // The smaller number is the upper surface. The wall lies hidden at 5 below the ground at 0
    // until -1 lifts it through at this one tile; the hollows, at 1.25 and 1.375, still cover it.
    town->set_altitude("wall", 3, 1, -1);
    town->set_altitude("ground", 5, 5, 1.25);
    town->set_altitude("ground", 6, 5, 1.375);
    town->refresh_terrasurfs();
  }
  // Puts a node into the graph without saving an area, so cur_world must be set. In these tests
  // kind 1 goes with a name and kind 0 with a linked area and the side it lies on.
  static ref<gateway::node> add_node(int kind, const std::string& name, vecco<double, 3> p, const std::string& area,
                                     const std::string& link = "", int side = 0) {
    ref<gateway::node> n(new gateway::node);
    n->init(kind, name, p, area, {{0, 0, 0}}, link, side);
    cur_world->gateway_map.nodes.push_back(n);
    return n;
  }
  // The path runs from a to b, though a route may use the edge the other way. The barriers are
  // names a caller has to list before a route may pass the edge.
  static void add_edge(const ref<gateway::node>& a, const ref<gateway::node>& b, std::vector<vecco<double, 3>> path,
                       std::set<std::string> barriers = {}) {
    gateway::edge e;
    e.init(a, b, path, barriers);
    cur_world->gateway_map.edges.push_back(e);
  }
};

TEST_F(ScriptPaths, SevenGlobalsAreRegistered) {
  for (const char* name : {"area_check_path_step", "area_build_path", "world_build_path", "world_get_node",
                           "add_simulation", "del_simulation", "get_simulation_state"})
    EXPECT_EQ(eval("type(" + std::string(name) + ")"), "function") << name;
}

TEST_F(ScriptPaths, StepsAndTilePaths) {
  // From altitude 0 a drop of 1.25 is accepted and one of 1.375 refused. Column 7, the last of the
  // eight, is refused too, and the altitude passed in comes back unchanged. Path points are tile
  // centres at ground level, so a start at (2.2, 2.7) with altitude 0.4 becomes (2.5, 2.5, 0).
  // With radius 2 the path to x = 4.5 may end at x = 2.5.
  const struct {
    const char* call;
    const char* result;
  } cases[] = {
      {"area_check_path_step('town', 1.5, 1.5, 0.3)", "true 0"},
      // Truncation: x = -0.5 lies in column 0.
      {"area_check_path_step('town', -0.5, 1.5, 0)", "true 0"},
      {"area_check_path_step('town', 7, 1.5, 0.3)", "false 0.3"},
      {"area_check_path_step('town', 3.5, 1.5, 0)", "false -1"},
      {"area_check_path_step('town', 5.5, 5.5, 0)", "true 1.25"},
      {"area_check_path_step('town', 6.5, 5.5, 0)", "false 1.375"},
      {"show(area_build_path('town', 2.2, 2.7, 0.4, 2.9, 2.1, 0))", "(2.5,2.5,0)"},
      // Round the wall: of the two equal ways the southern one reaches the goal's twin last and replaces it.
      {"show(area_build_path('town', 2.5, 1.5, 0, 4.5, 1.5, 0))",
       "(2.5,1.5,0) (2.5,2.5,0) (3.5,2.5,0) (4.5,2.5,0) (4.5,1.5,0)"},
      // A radius as a string Lua reads as a number; -2 is 2.
      {"show(area_build_path('town', 0.5, 4.5, 0, 4.5, 4.5, 0, '-2'))", "(0.5,4.5,0) (1.5,4.5,0) (2.5,4.5,0)"},
      // The barrier table in place of the radius: radius 0.
      {"show(area_build_path('town', 0.5, 4.5, 0, 2.5, 4.5, 0, {'door'}))", "(0.5,4.5,0) (1.5,4.5,0) (2.5,4.5,0)"},
      {"show(area_build_path('town', 0.5, 4.5, 0, 7.5, 4.5, 0))", ""},
  };
  for (const auto& c : cases) {
    // The call is pasted in twice: tostring keeps its first result, since table.concat refuses a
    // boolean, and select(2, ...) adds the others, such as the altitude. A call put in the table
    // must therefore give the same answer twice.
    run("r = table.concat({tostring(select(1, " + std::string(c.call) + ")), select(2, " + c.call + ")}, ' ')");
    EXPECT_EQ(eval("r"), c.result) << c.call;
  }
}

TEST_F(ScriptPaths, WorldRoutesAreTheWalkedPointsOfTheirEdgesAreaByArea) {
  const auto home = add_node(1, "home", {{1, 1, 0}}, "town");
  const auto gate = add_node(0, "", {{6, 3, 0}}, "town", "field", 1);
  const auto stile = add_node(0, "", {{0, 3, 0}}, "field", "town", 3);
  const auto barn = add_node(1, "barn", {{4, 3, 0}}, "field");
  const auto shed = add_node(1, "shed", {{1, 5, 0}}, "town");
  // Stored from the gate towards home: read backwards.
  add_edge(gate, home, {{{6.5, 3.5, 0}}, {{6.5, 2.5, 0}}, {{1.5, 1.5, 0}}});
  // Crossing from one area to the other adds no point of its own; the route goes on with a new
  // list of steps for the field.
  add_edge(gate, stile, {});
  add_edge(stile, barn, {{{0.5, 3.5, 0}}, {{4.5, 3.5, 0}}});
  add_edge(home, shed, {{{1.5, 1.5, 0}}, {{1.5, 5.5, 0}}}, {"door"});
  EXPECT_EQ(eval("show(world_build_path('home', 'barn'))"),
            "town: (1.5,1.5,0) (6.5,2.5,0) (6.5,3.5,0) field: (0.5,3.5,0) (4.5,3.5,0)");
  // A route from a node to itself is an empty table, unlike a failure, which returns no value.
  EXPECT_EQ(eval("#world_build_path('home', 'home')"), "0");
  // The point (1.5,1.5,0) comes twice because the shed's edge ends there and the next edge starts
  // there; the joint is not merged.
  EXPECT_EQ(eval("show(world_build_path('shed', 'barn', {'door'}))"),
            "town: (1.5,5.5,0) (1.5,1.5,0) (1.5,1.5,0) (6.5,2.5,0) (6.5,3.5,0) field: (0.5,3.5,0) (4.5,3.5,0)");
  // Without the door the shed is cut off.
  EXPECT_EQ(logged("r = select('#', world_build_path('shed', 'barn'))"),
            "* script world build path fatal: can't build a path from ``shed'' to ``barn''\n");
  EXPECT_EQ(eval("r"), "0");
  EXPECT_EQ(eval("table.concat({world_get_node('barn')}, ' ')"), "field 4 3 0");
}

TEST_F(ScriptPaths, AnAreaSaveMergesItsGatewaysIntoTheWorld) {
  quietly("add_place('town', 'well') set_place_tile('town', 'well', 2, 5, 0, true) area_save('town')");
  // The node takes its name and position from the place's tile, so saving the area is enough to
  // make the place a route's start.
  EXPECT_EQ(eval("table.concat({world_get_node('well')}, ' ')"), "town 2 5 0");
  // The east edge of the town links to the field's west edge when the field is saved.
  quietly(R"(set_area_neighbour('town', 'e', 'field')
             open_area('field', 8, 8) add_terrain('field', 'ground', {init_altitude = 0})
             set_area_neighbour('field', 'w', 'town')
             add_place('field', 'barn') set_place_tile('field', 'barn', 4, 3, 0, true)
             area_save('town') area_save('field'))");
  // These 18 characters are the area, the centre of the well's tile and the blank before a further
  // point. The rest of the route is left open.
  EXPECT_EQ(eval("show(world_build_path('well', 'barn'))").substr(0, 18), "town: (2.5,5.5,0) ");
}

TEST_F(ScriptPaths, Simulations) {
  run("add_simulation('town', 'breeze', {type = 'sway'})");
  EXPECT_EQ(eval("type(get_simulation_state('town', 'breeze').velocity)"), "number");
  EXPECT_EQ(logged("del_simulation('town', 'breeze')"), "");
  EXPECT_EQ(logged("del_simulation('town', 'breeze')"),
            "* script del simulation fatal: no simulation ``breeze'' on area\n");
  EXPECT_EQ(logged("add_simulation('town', 'odd', {type = 'odd'})"),
            "* generate simulation fatal: unknown simulation type ``odd''\n");
  // A type that cannot be built leaves no entry under the name, not even an empty one to find
  // later.
  EXPECT_EQ(cur_world->find_area("town")->find_simulation("odd"), ref<simulation>());
}

TEST_F(ScriptPaths, FailuresLogOneLineAndGiveNothing) {
  // With this node present, the case from "home" to "nowhere" gets past the first lookup and fails
  // at the second.
  add_node(1, "home", {{1, 1, 0}}, "town");
  const struct {
    const char* call;
    const char* line;
  } cases[] = {
      {"area_check_path_step('x', 1, 1, 0)", "* script area check path step fatal: can't find area ``x''\n"},
      {"area_build_path('x', 1, 1, 0, 2, 2, 0)", "* script area restore tabel version fatal: can't find area ``x''\n"},
      {"world_build_path('nowhere', 'home')", "* script world build path fatal: can't find from node ``nowhere''\n"},
      {"world_build_path('home', 'nowhere')", "* script world build path fatal: can't find to node ``nowhere''\n"},
      {"world_build_path()",
       "! script world build path warning: from node not specified\n"
       "! script world build path warning: to node not specified\n"
       "* script world build path fatal: can't find from node ``''\n"},
      {"world_get_node('nowhere')", "* script world build path fatal: can't find from node ``nowhere''\n"},
      {"add_simulation('x', 's', {type = 'sway'})", "* script del simulation fatal: no area ``x''\n"},
      {"del_simulation('x', 's')", "* script del simulation fatal: no area ``x''\n"},
      {"get_simulation_state('x', 's')", "* script get simulation state fatal: no area ``x''\n"},
      {"get_simulation_state('town', 's')", "* script get simulation state fatal: no simulation ``s'' on area\n"},
  };
  for (const auto& c : cases) {
    // The count goes into the global r, so the log of the call and its number of results can be
    // checked apart. A call without names logs three lines: two warnings, then the failed lookup
    // of an empty name.
    EXPECT_EQ(logged(std::string("r = select('#', ") + c.call + ")"), c.line) << c.call;
    EXPECT_EQ(eval("r"), "0") << c.call;
  }
  // Without a world the graph is not there to ask.
  quietly("close_world()");
  // The message is checked by its fatal mark and its reason, not word for word.
  for (const char* call : {"world_build_path('home', 'home')", "world_get_node('home')"}) {
    const std::string line = logged(std::string("r = select('#', ") + call + ")");
    EXPECT_EQ(line.substr(0, 2), "* ") << call;
    EXPECT_NE(line.find("no current world"), std::string::npos) << line;
    EXPECT_EQ(eval("r"), "0") << call;
  }
}

}  // namespace
