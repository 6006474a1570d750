#include <gtest/gtest.h>

#include <algorithm>
#include <locale>
#include <random>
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
  // One extraction's nodes, edges (also shown) and log.
  struct extraction {
    std::vector<ref<node>> nodes;
    std::vector<edge> edges;
    std::vector<std::string> found;
    std::string log;
  };
  static extraction extract(const area& a, unsigned threads = 0) {
    extraction x;
    log_capture log;
    a.extract_gateways(x.nodes, x.edges, threads);
    x.log = log.text();
    for (const edge& e : x.edges) x.found.push_back(shown(e));
    return x;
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
  ref<area> a = make_area("house", {"########", "#.#.#.##", "#.....##",
                                    "###^####",  // d stands on a ledge no one steps onto
                                    "########"});
  add_barrier(*a, 2, 2, "door");
  add_barrier(*a, 4, 2, "gate");
  add_place(*a, "a", {{{1, 1, 0}}});
  add_place(*a, "b", {{{5, 1, 0}}});
  add_place(*a, "c", {{{3, 1, 0}}});
  add_place(*a, "d", {{{3, 3, 0}}});
  const extraction x = extract(*a);
  EXPECT_EQ(x.found, (std::vector<std::string>{"a-b {door,gate} 7", "a-c {door} 5", "b-c {gate} 5"}));
  EXPECT_NE(x.log.find("- merged path a (1,1,0) to c (3,1,0) in 5 steps\n"), std::string::npos) << x.log;
  ASSERT_EQ(x.edges.size(), 3u);
  EXPECT_EQ(nav_test_env::shown({x.edges[1].path.front(), x.edges[1].path.back()}), "(1.5,1.5,0) (3.5,1.5,0)");
}

// The subsets go {}, {door}, {gate}, {door, gate}: the long way round through
// the door is found before the short one through the gate.
TEST_F(AreaGateways, TheFirstSubsetInOrderWinsOverAShorterPath) {
  ref<area> a = make_area("ring", {"########", "#.....##", "#.###.##", "#.....##", "########", "########"});
  add_barrier(*a, 3, 1, "gate");
  add_barrier(*a, 3, 3, "door");
  add_place(*a, "start", {{{1, 1, 0}}});
  add_place(*a, "goal", {{{5, 1, 0}}});
  EXPECT_EQ(extract(*a).found, std::vector<std::string>{"start-goal {door} 9"});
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

std::string shown_path(const std::vector<vecco<double, 3>>& path) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  for (const vecco<double, 3>& p : path) out << "(" << p[0] << "," << p[1] << "," << p[2] << ")";
  return out.str();
}

// The plain order of the extraction: every pair, every subset by size.
std::vector<edge> plain_order_edges(const area& a, const std::vector<ref<node>>& nodes) {
  name_set names;
  a.blocksurf->get_barrier_sets(names);
  const std::vector<name_set> subsets = power_set_by_size(names);
  std::vector<edge> out;
  std::vector<vecco<double, 3>> path;
  for (size_t i = 0; i < nodes.size(); ++i)
    for (size_t j = i + 1; j < nodes.size(); ++j)
      for (const name_set& allowed : subsets) {
        a.find_path(nodes[i]->p, nodes[j]->p, path, 0, allowed);
        if (path.empty()) continue;
        out.emplace_back();
        out.back().init(nodes[i], nodes[j], path, allowed);
        break;
      }
  return out;
}

// The gateways.dat an area's nodes and edges make.
std::string graph_file(const area& a, const std::vector<ref<node>>& nodes, const std::vector<edge>& edges) {
  gateway::map graph;
  graph.merge_area(a.name, nodes, edges);
  std::ostringstream file(std::ios::binary);
  graph.save(file);
  return file.str();
}

std::vector<std::string> shown_edges(const std::vector<ref<node>>& nodes, const std::vector<edge>& edges) {
  const auto index = [&](const ref<node>& n) {
    for (size_t i = 0; i < nodes.size(); ++i)
      if (nodes[i] == n) return std::to_string(i);
    return std::string("?");
  };
  std::vector<std::string> out;
  for (const edge& e : edges) {
    std::string line = index(e.a) + "-" + index(e.b) + " {";
    for (const std::string& b : e.barriers) line += b + ";";
    out.push_back(line + "} " + shown_path(e.path));
  }
  return out;
}

// The start stands on a closed barrier three levels high, above every tile
// round it; only with the barrier open does it stand on the ground and walk.
// The search looks at no tile but its neighbours, so the start's own barrier
// must count among the names it saw.
TEST_F(AreaGateways, TheBarrierUnderTheStartIsTried) {
  ref<area> a = make_area("lift", {"######", "#...##", "######", "######"});
  add_barrier(*a, 1, 1, "lift");
  add_place(*a, "start", {{{1, 1, 0}}});
  add_place(*a, "goal", {{{3, 1, 0}}});
  EXPECT_EQ(extract(*a).found, std::vector<std::string>{"start-goal {lift} 3"});
}

// Twelve barrier names: six doors, each the only way into its cell below the
// hall, and six more on the hall's walls that every search there sees but
// none needs. Two vaults no subset opens make pairs that try all of them.
TEST_F(AreaGateways, WithTwelveBarrierNamesEachEdgeRecordsTheFirstSubsetThatOpensIt) {
  ref<area> a = make_area("cells", {"##############", "#............#", "#.#.#.#.#.#.##", "#.#.#.#.#.#.##",
                                    "##############", "#####.###.####", "##############"});
  for (int k = 0; k < 6; ++k) {
    add_barrier(*a, 1 + 2 * k, 2, "door" + std::to_string(k + 1));
    add_barrier(*a, 2 + 2 * k, 0, "wall" + std::to_string(k + 1));
  }
  add_place(*a, "hall", {{{6, 1, 0}}});
  add_place(*a, "c1", {{{1, 3, 0}}});
  add_place(*a, "c3", {{{5, 3, 0}}});
  add_place(*a, "vault", {{{9, 5, 0}}});
  add_place(*a, "c6", {{{11, 3, 0}}});
  const extraction x = extract(*a, 1);
  EXPECT_EQ(x.log.find("barrier"), std::string::npos) << x.log;
  // Nodes: the east gateway in the hall, a south one in each vault, then the places.
  EXPECT_EQ(x.found, (std::vector<std::string>{"cells/1-hall {} 7", "cells/1-c1 {door1} 14", "cells/1-c3 {door3} 10",
                                               "cells/1-c6 {door6} 4", "cells/2-vault {} 1", "hall-c1 {door1} 8",
                                               "hall-c3 {door3} 4", "hall-c6 {door6} 8", "c1-c3 {door1,door3} 9",
                                               "c1-c6 {door1,door6} 15", "c3-c6 {door3,door6} 11"}));
  // Every edge, path and barrier set as the plain order of all 4096 subsets gives them.
  EXPECT_EQ(shown_edges(x.nodes, x.edges), shown_edges(x.nodes, plain_order_edges(*a, x.nodes)));
}

// A corridor from start to goal past 24 closets, each behind its own barrier
// (z01 to z24) and leading nowhere, then six doors in a row (a1 to a6). Every
// subset of up to five names fails; the first of six names, {a1..a6}, opens
// the way after 174,438 subsets in order.
TEST_F(AreaGateways, SixDoorsPastTwentyFourClosetsAreFoundInOrder) {
  std::vector<std::string> rows(6, std::string(59, '#'));
  for (int x = 1; x <= 56; ++x) rows[1][x] = '.';
  for (int k = 0; k < 24; ++k) rows[2][2 + 2 * k] = rows[3][2 + 2 * k] = '.';
  ref<area> a = make_area("closets", rows);
  for (int k = 0; k < 24; ++k) add_barrier(*a, 2 + 2 * k, 2, (k < 9 ? "z0" : "z") + std::to_string(k + 1));
  for (int k = 0; k < 6; ++k) add_barrier(*a, 50 + k, 1, "a" + std::to_string(k + 1));
  add_place(*a, "start", {{{1, 1, 0}}});
  add_place(*a, "goal", {{{56, 1, 0}}});
  const extraction x = extract(*a);
  EXPECT_EQ(x.log.find("gave up"), std::string::npos) << x.log;
  EXPECT_EQ(x.found, std::vector<std::string>{"start-goal {a1,a2,a3,a4,a5,a6} 56"});
}

// Twenty-one names: a door of some of them between start and goal, the rest
// on a closet beside the start. All subsets of up to ten names make 2^20
// searches: a door of the last ten names opens at the last search allowed, a
// door of the first eleven would need one more. Each case runs on its own, as
// each makes its 2^20 searches.
struct bound_case {
  const char* name;
  int door_from, door_to;  // the door's names; the closet has the others
  std::vector<std::string> edges;
};

void PrintTo(const bound_case& c, std::ostream* out) { *out << c.name; }

class AreaGatewaysBound : public AreaGateways, public testing::WithParamInterface<bound_case> {};

TEST_P(AreaGatewaysBound, APairIsGivenUpPastTwoToTheTwentySearches) {
  const bound_case& c = GetParam();
  ref<area> a = make_area("bound", {"######", "#...##", "#.####", "######", "######"});
  for (int k = 0; k <= 20; ++k) {
    const std::string name = (k < 10 ? "n0" : "n") + std::to_string(k);
    if (k >= c.door_from && k <= c.door_to)
      add_barrier(*a, 2, 1, name);
    else
      add_barrier(*a, 1, 2, name);
  }
  add_place(*a, "start", {{{1, 1, 0}}});
  add_place(*a, "goal", {{{3, 1, 0}}});
  const extraction x = extract(*a);
  EXPECT_EQ(x.found, c.edges);
  const bool warned = x.log.find(
                          "! area merge gateways warning: gave up on the barrier subsets from start (1,1,0) to "
                          "goal (3,1,0) on area ``bound'' after 1048576 searches\n") != std::string::npos;
  EXPECT_EQ(warned, x.edges.empty()) << x.log;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AreaGatewaysBound,
    testing::Values(bound_case{"AtTheBound", 11, 20, {"start-goal {n11,n12,n13,n14,n15,n16,n17,n18,n19,n20} 3"}},
                    bound_case{"PastTheBound", 0, 10, {}}),
    [](const testing::TestParamInfo<bound_case>& info) { return std::string(info.param.name); });

// The start's only neighbour is a closet holding ten barrier names; thirty
// more lie on the goal's side, which no search from the start reaches. Only
// the ten are combined: 1024 searches, all failing, and no warning. Combining
// the thirty too would reach the bound and give the pair up.
TEST_F(AreaGateways, NamesNoSearchReachesAreNotCombined) {
  ref<area> a = make_area("walled", {"####################################", "#.#..............................###",
                                     "#.##################################", "####################################",
                                     "####################################"});
  for (int k = 0; k < 10; ++k) add_barrier(*a, 1, 2, "w" + std::to_string(k));
  for (int k = 0; k < 30; ++k) add_barrier(*a, 4 + k, 1, (k < 10 ? "f0" : "f") + std::to_string(k));
  add_place(*a, "start", {{{1, 1, 0}}});
  add_place(*a, "goal", {{{3, 1, 0}}});
  const extraction x = extract(*a, 1);
  EXPECT_TRUE(x.found.empty());
  EXPECT_EQ(x.log.find("gave up"), std::string::npos) << x.log;
}

// Small random areas: walls, mud, ledges and lowlands, up to seven barrier
// names on tiles (some sharing one), stacks of one to three levels that a
// walker may stand on while they are closed, and a few places. The graph file
// is the one the plain order of every subset gives.
TEST_F(AreaGateways, RandomAreasGiveTheGraphOfThePlainOrder) {
  std::mt19937 random(34);
  const auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  size_t pairs = 0, edges_with_barriers = 0, pairs_without_edge = 0;
  for (int round = 0; round < 160; ++round) {
    const int w = 6 + below(5), h = 5 + below(4);
    std::vector<std::string> rows(h, std::string(w, '.'));
    for (std::string& row : rows)
      for (char& c : row) c = "......##ml^"[below(11)];
    ref<area> a = make_area("random" + std::to_string(round), rows);
    a->neighbours = {"n", "e", "s", "w", "", ""};
    const int names = below(8);
    for (int k = 0; k < names; ++k)
      for (int copies = 1 + below(3); copies > 0; --copies) {
        const int x = below(w - 1), y = below(h - 1);
        for (int level = below(3); level >= 0; --level)
          a->blocksurf->inc_barrier(x, y, level, "gateway_test_b", "b" + std::to_string(k));
      }
    for (int k = 2 + below(3); k > 0; --k)
      add_place(*a, (below(4) ? "p" : "link") + std::to_string(k), {{{double(below(w - 1)), double(below(h - 1)), 0}}});

    const extraction x = extract(*a, 4);
    const std::vector<edge> plain = plain_order_edges(*a, x.nodes);
    EXPECT_TRUE(graph_file(*a, x.nodes, x.edges) == graph_file(*a, x.nodes, plain)) << "round " << round;
    const size_t here = x.nodes.size() * (x.nodes.size() - 1) / 2;
    pairs += here;
    pairs_without_edge += here - plain.size();
    for (const edge& e : plain) edges_with_barriers += !e.barriers.empty();
  }
  // The areas try the subsets: many edges need barriers, many pairs stay apart.
  EXPECT_GT(edges_with_barriers, pairs / 10) << pairs;
  EXPECT_GT(pairs_without_edge, pairs / 10) << pairs;
}

// An open yard with walls, a door and more places than one batch of pairs.
TEST_F(AreaGateways, ThePoolGivesTheSameGraphAsOneThread) {
  std::vector<std::string> rows(20, std::string(20, '.'));
  for (int y = 0; y < 19; ++y)
    if (y != 9) rows[y][10] = '#';
  rows[5][3] = rows[6][3] = rows[7][3] = '#';
  ref<area> a = make_area("yard", rows);
  a->neighbours = {"n", "e", "s", "w", "", ""};
  add_barrier(*a, 10, 9, "gate");
  add_barrier(*a, 4, 4, "post");
  for (int k = 0; k < 120; ++k) add_place(*a, "p" + std::to_string(k), {{{double(k % 19), double((k * 7) % 19), 0}}});

  const auto run = [&](unsigned threads, std::string& log_text) {
    const extraction x = extract(*a, threads);
    log_text = x.log;
    return graph_file(*a, x.nodes, x.edges);
  };
  std::string one_log, pool_log;
  const std::string one = run(1, one_log);
  const std::string pool = run(6, pool_log);
  EXPECT_GT(one.size(), 100000u);
  EXPECT_TRUE(one == pool) << "the graphs differ";
  EXPECT_TRUE(one_log == pool_log) << "the logs differ";
}

}  // namespace
