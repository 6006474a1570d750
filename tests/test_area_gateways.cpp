#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "area.h"
#include "gateway_graph.h"
#include "nav_fixture.h"
#include "place.h"
#include "power_set.h"

namespace {

using gateway::edge;
using gateway::node;

class AreaGateways : public nav_test_env {
 protected:
  static void add_place(area& a, const std::string& name, const std::vector<vecco<double, 3>>& tiles) {
    ref<place> p(new place);
    p->init(name);
    p->tiles = tiles;
    a.add_place(p);
  }
  static void add_barrier(area& a, int x, int y, const std::string& barrier) {
    for (int level = 0; level < 3; ++level) a.blocksurf->inc_barrier(x, y, level, "gateway_test_" + barrier, barrier);
  }
  // "area:kind name (x,y,z) link/edge", kind e (edge) or d (destination).
  static std::string shown(const node& n) {
    std::ostringstream out;
    out << n.parent_area << ":" << (n.kind == 0 ? "e" : "d") << " " << n.name << " " << nav_test_env::shown({n.p});
    if (n.kind == 0) out << " " << n.link_area << "/" << n.edge;
    return out.str();
  }
  static std::vector<std::string> shown(const std::vector<ref<node>>& nodes) {
    std::vector<std::string> out;
    for (const ref<node>& n : nodes) out.push_back(shown(*n));
    return out;
  }
  // "a-b {barriers} points" with the ends' names (or their edge for unnamed ones).
  static std::string shown(const edge& e) {
    const auto end = [](const node& n) {
      return n.name.empty() ? n.parent_area + "/" + std::to_string(n.edge) : n.name;
    };
    std::string out = end(*e.a) + "-" + end(*e.b) + " {";
    for (const std::string& b : e.barriers) out += (out.back() == '{' ? "" : ",") + b;
    return out + "} " + std::to_string(e.path.size());
  }
};

TEST_F(AreaGateways, EdgeRunsAndPlacesBecomeNodesInOrder) {
  ref<area> a = make_area("yard", {"###.....##....#",  // runs 3-7 and 10-13 along the north edge
                                   "m##############",  // column 0: mud, mud, mud, ground
                                   "m##############", "m##############", ".##############", "###############"});
  a->neighbours = {"north_a", "east_a", "south_a", "west_a", "", ""};
  add_place(*a, "linkdoor", {{{0, 2, 0}}});
  add_place(*a, "link2", {{{6, 2, 0}}});
  // The last tile on an edge decides; (0, 0) counts as column 0.
  add_place(*a, "link", {{{5, 0, 0}}, {{0, 0, 0}}});
  add_place(*a, "well", {{{2, 2, 0}}});
  std::vector<ref<node>> nodes;
  std::vector<edge> edges;
  log_capture quiet;
  a->extract_gateways(nodes, edges);
  EXPECT_EQ(shown(nodes), (std::vector<std::string>{
                              // An odd run gives its middle, an even one the earlier of its two.
                              "yard:e  (5.5,0.5,0) north_a/0",
                              "yard:e  (11.5,0.5,0) north_a/0",
                              "yard:e  (13.5,0.5,0) east_a/1",
                              "yard:e  (0.5,4.5,0) south_a/2",
                              // The one ground tile among the dearer mud wins, far as it lies from the middle.
                              "yard:e  (0.5,4.5,0) west_a/3",
                              "yard:e  (0,2,0) west_a/3",
                              "yard:d link2 (6,2,0)",
                              "yard:e  (5,0,0) west_a/3",
                              "yard:d well (2,2,0)",
                          }));
}

TEST_F(AreaGateways, EachPairGetsAnEdgeUnderTheFirstBarrierSubsetThatOpensAPath) {
  EXPECT_EQ(power_set_by_size({"gate", "door"}), (std::vector<name_set>{{}, {"door"}, {"gate"}, {"door", "gate"}}));
  EXPECT_EQ(power_set_by_size({}), std::vector<name_set>{{}});

  ref<area> a = make_area("house", {"########", "#.#.#.##", "#.....##",
                                    "###^####",  // d stands on a ledge no one steps onto
                                    "########"});
  add_barrier(*a, 2, 2, "door");
  add_barrier(*a, 4, 2, "gate");
  add_place(*a, "a", {{{1, 1, 0}}});
  add_place(*a, "b", {{{5, 1, 0}}});
  add_place(*a, "c", {{{3, 1, 0}}});
  add_place(*a, "d", {{{3, 3, 0}}});
  std::vector<ref<node>> nodes;
  std::vector<edge> edges;
  log_capture log;
  a->extract_gateways(nodes, edges);
  std::vector<std::string> found;
  for (const edge& e : edges) found.push_back(shown(e));
  EXPECT_EQ(found, (std::vector<std::string>{"a-b {door,gate} 7", "a-c {door} 5", "b-c {gate} 5"}));
  EXPECT_NE(log.text().find("- merged path a (1,1,0) to c (3,1,0) in 5 steps\n"), std::string::npos) << log.text();
  EXPECT_EQ(nav_test_env::shown({edges[1].path.front(), edges[1].path.back()}), "(1.5,1.5,0) (3.5,1.5,0)");
}

TEST_F(AreaGateways, RoutesRunAcrossAreasThroughTheirLinksAndOnlyThroughAllowedBarriers) {
  // Three areas in a row; the middle one is crossed only through a door.
  ref<area> west = make_area("west", {"......", "......", "......", "......"});
  ref<area> middle = make_area("middle", {"..#...", "......", "..#...", "......"});
  ref<area> east = make_area("east", {"......", "......", "......", "......"});
  west->neighbours[1] = "middle";
  middle->neighbours[3] = "west";
  middle->neighbours[1] = "east";
  east->neighbours[3] = "middle";
  add_barrier(*middle, 2, 1, "door");
  add_place(*west, "home", {{{1, 1, 0}}});
  add_place(*east, "market", {{{3, 2, 0}}});

  gateway::map graph;
  log_capture quiet;
  for (const ref<area>& a : {west, middle, east}) {
    std::vector<ref<node>> nodes;
    std::vector<edge> edges;
    a->extract_gateways(nodes, edges);
    graph.merge_area(a->name, nodes, edges);
  }
  const ref<node> home = graph.find_node("home"), market = graph.find_node("market");
  ASSERT_TRUE(home && market);
  std::vector<ref<node>> route;
  graph.find_path(home, market, {"door"}, route);
  EXPECT_EQ(shown(route), (std::vector<std::string>{
                              "west:d home (1,1,0)",
                              "west:e  (4.5,1.5,0) middle/1",
                              "middle:e  (0.5,1.5,0) west/3",
                              "middle:e  (4.5,1.5,0) east/1",
                              "east:e  (0.5,1.5,0) middle/3",
                              "east:d market (3,2,0)",
                          }));
  // The link edges between areas have no points.
  EXPECT_TRUE(graph.find_edge(route[1], route[2])->path.empty());
  graph.find_path(home, market, {}, route);
  EXPECT_TRUE(route.empty());
  graph.find_path(home, home, {}, route);
  EXPECT_EQ(route.size(), 1u);

  // gateways.dat gives back every node and edge the extraction made.
  std::stringstream file;
  graph.save(file);
  gateway::map loaded;
  loaded.load(file);
  ASSERT_EQ(loaded.nodes.size(), graph.nodes.size());
  ASSERT_EQ(loaded.edges.size(), graph.edges.size());
  for (size_t i = 0; i < graph.nodes.size(); ++i) EXPECT_EQ(shown(*loaded.nodes[i]), shown(*graph.nodes[i]));
  for (size_t i = 0; i < graph.edges.size(); ++i) {
    EXPECT_EQ(shown(loaded.edges[i]), shown(graph.edges[i]));
    EXPECT_EQ(nav_test_env::shown(loaded.edges[i].path), nav_test_env::shown(graph.edges[i].path));
  }
}

}  // namespace
