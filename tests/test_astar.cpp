#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "astar.h"

namespace astar {
template <>
struct value_traits<char> {
  static bool equal(char a, char b) { return a == b; }
  // Every letter in one bucket: the twin and closed rules must not lean on the hash.
  static uint64_t hash(char) { return 0; }
};
}  // namespace astar

namespace {

// A hand-made graph of one-letter nodes: out-edges in order with their
// costs, a heuristic per node, and the order in which nodes were expanded.
struct graph {
  std::map<char, std::vector<std::pair<char, double>>> edges;
  std::map<char, double> h;
  mutable std::string expanded;

  void neighbours(char n, std::vector<char>& out) const {
    expanded += n;
    auto it = edges.find(n);
    if (it == edges.end()) return;
    for (const auto& [to, cost] : it->second) out.push_back(to);
  }
  double cost(char from, char to) const {
    for (const auto& [n, c] : edges.at(from))
      if (n == to) return c;
    return 0;
  }
  double heuristic(char n, char) const {
    auto it = h.find(n);
    return it == h.end() ? 0 : it->second;
  }

  // The route as a string, expansions in `expanded` (the goal's own is not one).
  std::string route(char from, char to) const {
    expanded.clear();
    std::vector<char> result{'?'};
    astar::search(from, astar::end_point_fn<char>(to), *this, to, result);
    return std::string(result.begin(), result.end());
  }
};

TEST(AStar, EqualFInInsertionOrderAndATwinOfEqualGMovesBehind) {
  graph g;
  // Every child of S has f = 2. A reaches C again at the same g: C is
  // replaced and waits behind B and D. B reaches C dearer: dropped.
  g.edges['S'] = {{'A', 1}, {'C', 1}, {'B', 1}, {'D', 1}};
  g.edges['A'] = {{'C', 0}};
  g.edges['B'] = {{'C', 5}};
  g.edges['C'] = {{'G', 1}};
  g.h = {{'A', 1}, {'B', 1}, {'C', 1}, {'D', 1}, {'G', 0}};
  EXPECT_EQ(g.route('S', 'G'), "SACG");
  EXPECT_EQ(g.expanded, "SABDC");
}

TEST(AStar, TheGoalIsTestedWhenExpandedNotWhenReached) {
  graph g;
  g.edges['S'] = {{'G', 10}, {'A', 1}};
  g.edges['A'] = {{'G', 1}};
  g.h = {{'A', 1}};
  EXPECT_EQ(g.route('S', 'G'), "SAG");
  EXPECT_EQ(g.expanded, "SA");
}

TEST(AStar, AClosedNodeIsNeverReopened) {
  graph g;
  // An estimate that overrates B: A closes at g 3 before B offers it at g 2.
  g.edges['S'] = {{'A', 3}, {'B', 1}};
  g.edges['B'] = {{'A', 1}};
  g.edges['A'] = {{'G', 10}};
  g.h = {{'A', 0}, {'B', 5}};
  EXPECT_EQ(g.route('S', 'G'), "SAG");
  EXPECT_EQ(g.expanded, "SAB");
}

TEST(AStar, StartIsGoalUnreachableAndAnEstimateThatIsNotANumber) {
  graph g;
  g.edges['S'] = {{'N', 1}, {'A', 1}, {'S', 1}};
  g.edges['N'] = {{'A', 1}};
  g.h = {{'N', std::nan("")}, {'A', 1}};
  EXPECT_EQ(g.route('S', 'S'), "S");
  EXPECT_EQ(g.expanded, "");
  // Every reachable node once, the one without a number last; no route.
  EXPECT_EQ(g.route('S', 'Z'), "");
  EXPECT_EQ(g.expanded, "SAN");
  EXPECT_EQ(g.route('S', 'N'), "SN");
}

}  // namespace
