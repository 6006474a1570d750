// Path finding speed, in one run:
//   tile paths: area::find_path between 1000 random pairs of open tiles of a
//     49 x 49 area with random walls, against Boost.Graph's astar_search_no_init
//     on the same grid with the same heuristic and step costs, its out-edges
//     asking the same area::check_path_step (target at most 1.5)
//   gateway routes: gateway::map::find_path between random destination
//     places of a world of 10 to 100 areas in a grid; a report of the time
//     per query and how it grows with the number of areas
#include <benchmark/benchmark.h>

#include <boost/graph/astar_search.hpp>
#include <boost/graph/graph_traits.hpp>
#include <boost/property_map/function_property_map.hpp>
#include <cmath>
#include <iostream>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "area.h"
#include "gateway_graph.h"
#include "paired_ratio.h"
#include "terrain.h"
#include "text_area.h"

namespace {

using position = vecco<double, 3>;
constexpr int side = 49;
constexpr int pair_count = 1000;
const std::set<std::string> no_barriers;

// Level ground with a quarter of the tiles walled, at random but the same every run.
ref<area> make_walled_area() {
  std::mt19937 random(7);
  std::vector<std::string> rows(side, std::string(side, '.'));
  for (std::string& row : rows)
    for (char& c : row)
      if (random() % 4 == 0) c = '#';
  return make_text_area("maze", rows);
}

std::vector<std::pair<position, position>> random_pairs(const area& a) {
  std::vector<position> open;
  for (int y = 0; y + 1 < side; ++y)
    for (int x = 0; x + 1 < side; ++x)
      if (!a.get_top_terrain_blocking(x, y)) open.push_back({{x + 0.5, y + 0.5, 0}});
  std::mt19937 random(11);
  std::vector<std::pair<position, position>> pairs;
  for (int i = 0; i < pair_count; ++i) pairs.emplace_back(open[random() % open.size()], open[random() % open.size()]);
  return pairs;
}

// The area's tiles as a graph for Boost: a vertex per tile, its out-edges
// the steps check_path_step allows, found when the search asks for them.
// Column and row -1 are vertices too: x = -0.5 truncates into column 0, so
// the step check lets a walker onto those half tiles.
constexpr int stride = side + 1;
constexpr int vertex_count = stride * stride;
int vertex_of(int x, int y) { return (x + 1) + (y + 1) * stride; }
struct tile_graph {
  struct edge {
    int source, target;
    double weight;
    bool operator==(const edge& o) const { return source == o.source && target == o.target; }
    bool operator!=(const edge& o) const { return !(*this == o); }
  };
  const area* a;
  mutable std::vector<double> z;  // each tile's ground, as the last step onto it found
  mutable std::vector<edge> out;  // the out-edges of the vertex asked last
};

}  // namespace

namespace boost {
template <>
struct graph_traits<tile_graph> {
  using vertex_descriptor = int;
  using edge_descriptor = tile_graph::edge;
  using directed_category = directed_tag;
  using edge_parallel_category = disallow_parallel_edge_tag;
  struct traversal_category : incidence_graph_tag {};
  using out_edge_iterator = std::vector<tile_graph::edge>::const_iterator;
  using degree_size_type = size_t;
  using vertices_size_type = size_t;
  using edges_size_type = size_t;
  using vertex_iterator = void;
  using adjacency_iterator = void;
  using in_edge_iterator = void;
  using edge_iterator = void;
  static int null_vertex() { return -1; }
};
}  // namespace boost

namespace {

constexpr int offsets[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};

std::pair<std::vector<tile_graph::edge>::const_iterator, std::vector<tile_graph::edge>::const_iterator> out_edges(
    int u, const tile_graph& g) {
  g.out.clear();
  const int x = u % stride - 1, y = u / stride - 1;
  for (const auto& o : offsets) {
    position candidate{{x + 0.5 + o[0], y + 0.5 + o[1], g.z[u]}};
    if (!g.a->check_path_step(candidate, no_barriers)) continue;
    const int v = vertex_of(x + o[0], y + o[1]);
    g.z[v] = candidate[2];
    g.out.push_back({u, v, g.a->get_top_terrain_cost(x + o[0], y + o[1])});
  }
  return {g.out.cbegin(), g.out.cend()};
}
size_t out_degree(int u, const tile_graph& g) {
  out_edges(u, g);
  return g.out.size();
}
int source(const tile_graph::edge& e, const tile_graph&) { return e.source; }
int target(const tile_graph::edge& e, const tile_graph&) { return e.target; }

struct found_goal {};

struct stop_at_goal : boost::default_astar_visitor {
  int goal;
  explicit stop_at_goal(int g) : goal(g) {}
  void examine_vertex(int u, const tile_graph&) const {
    if (u == goal) throw found_goal();
  }
};

struct distance_heuristic : boost::astar_heuristic<tile_graph, double> {
  const tile_graph* g;
  position goal;
  double operator()(int u) const {
    const double dx = u % stride - 0.5 - goal[0], dy = u / stride - 0.5 - goal[1], dz = g->z[u] - goal[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  }
};

// One Boost search: the number of path points, 0 when there is none.
size_t boost_path(const tile_graph& g, const position& from, const position& to, std::vector<int>& predecessor,
                  std::vector<double>& distance, std::vector<double>& cost,
                  std::vector<boost::default_color_type>& color) {
  position start = from, goal = to;
  g.a->check_path_step(start, no_barriers);
  g.a->check_path_step(goal, no_barriers);
  const int s = vertex_of(static_cast<int>(start[0]), static_cast<int>(start[1]));
  const int t = vertex_of(static_cast<int>(goal[0]), static_cast<int>(goal[1]));
  const double inf = std::numeric_limits<double>::infinity();
  std::fill(distance.begin(), distance.end(), inf);
  std::fill(cost.begin(), cost.end(), inf);
  std::fill(color.begin(), color.end(), boost::white_color);
  for (size_t i = 0; i < predecessor.size(); ++i) predecessor[i] = static_cast<int>(i);
  distance[s] = 0;
  g.z[s] = start[2];
  distance_heuristic h;
  h.g = &g;
  h.goal = goal;
  cost[s] = h(s);
  auto weight = boost::make_function_property_map<tile_graph::edge>([](const tile_graph::edge& e) { return e.weight; });
  try {
    boost::astar_search_no_init(g, s, h, stop_at_goal(t), predecessor.data(), cost.data(), distance.data(), weight,
                                color.data(), boost::identity_property_map(), std::less<double>(),
                                boost::closed_plus<double>(inf), inf, 0.0);
  } catch (const found_goal&) {
    size_t n = 1;
    for (int v = t; v != s; v = predecessor[v]) ++n;
    return n;
  }
  return 0;
}

void BM_TilePath(benchmark::State& state) {
  const ref<area> a = make_walled_area();
  const auto pairs = random_pairs(*a);
  tile_graph g{a.get(), std::vector<double>(vertex_count, 0), {}};
  std::vector<int> predecessor(vertex_count);
  std::vector<double> distance(vertex_count), cost(vertex_count);
  std::vector<boost::default_color_type> color(vertex_count);
  std::vector<position> path;
  double ours = 0, theirs = 0;
  size_t our_points = 0, their_points = 0;
  for (auto _ : state) {
    time_stretch(
        1,
        [&] {
          for (const auto& [from, to] : pairs) {
            a->find_path(from, to, path, 0, no_barriers);
            our_points += path.size();
          }
        },
        [&] {
          for (const auto& [from, to] : pairs)
            their_points += boost_path(g, from, to, predecessor, distance, cost, color);
        },
        ours, theirs);
  }
  // Both find shortest paths, so the same number of points.
  if (our_points != their_points) state.SkipWithError("the two searches disagree on the path lengths");
  state.counters["tile_path_ratio"] = ours / theirs;
  state.counters["find_path_us"] = ours / state.iterations() / pair_count * 1e6;
  state.counters["boost_astar_us"] = theirs / state.iterations() / pair_count * 1e6;
}

// A world of n areas of 49 x 49 in a grid ten wide, each with a gateway in
// the middle of every edge that has a neighbour and two destination places,
// joined inside the area by paths of 20 to 60 points.
struct gateway_world {
  gateway::map graph;
  std::vector<ref<gateway::node>> places;

  explicit gateway_world(int n) {
    std::mt19937 random(3);
    const int columns = std::min(n, 10);
    for (int i = 0; i < n; ++i) {
      const int cx = i % columns, cy = i / columns;
      const auto name = [&](int x, int y) { return "area_" + std::to_string(x + y * columns); };
      const bool has[4] = {cy > 0, cx + 1 < columns && i + 1 < n, i + columns<n, cx> 0};
      const int dx[4] = {0, 1, 0, -1}, dy[4] = {-1, 0, 1, 0};
      const position at[4] = {{{24.5, 0.5, 0}}, {{47.5, 24.5, 0}}, {{24.5, 47.5, 0}}, {{0.5, 24.5, 0}}};
      std::vector<ref<gateway::node>> nodes;
      for (int d = 0; d < 4; ++d) {
        if (!has[d]) continue;
        ref<gateway::node> e(new gateway::node);
        e->init(0, "", at[d], name(cx, cy), {{0, 0, 0}}, name(cx + dx[d], cy + dy[d]), d);
        nodes.push_back(e);
      }
      for (int p = 0; p < 2; ++p) {
        ref<gateway::node> d(new gateway::node);
        d->init(1, name(cx, cy) + "_place_" + std::to_string(p), {{10.5 + 20 * p, 30.5, 0}}, name(cx, cy), {{0, 0, 0}},
                "", 0);
        nodes.push_back(d);
        places.push_back(d);
      }
      std::vector<gateway::edge> edges;
      for (size_t a = 0; a < nodes.size(); ++a)
        for (size_t b = a + 1; b < nodes.size(); ++b) {
          gateway::edge e;
          e.init(nodes[a], nodes[b], std::vector<position>(20 + random() % 41, position{{0, 0, 0}}), {});
          edges.push_back(e);
        }
      graph.merge_area(name(cx, cy), nodes, edges);
    }
  }
};

void BM_GatewayRoute(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  gateway_world world(n);
  std::mt19937 random(5);
  std::vector<ref<gateway::node>> route;
  size_t found = 0;
  for (auto _ : state) {
    const auto& from = world.places[random() % world.places.size()];
    const auto& to = world.places[random() % world.places.size()];
    world.graph.find_path(from, to, no_barriers, route);
    found += route.empty() ? 0 : 1;
  }
  if (found != static_cast<size_t>(state.iterations())) state.SkipWithError("a route was not found");
  state.counters["nodes"] = static_cast<double>(world.graph.nodes.size());
  state.counters["edges"] = static_cast<double>(world.graph.edges.size());
}

BENCHMARK(BM_TilePath)->Unit(benchmark::kMillisecond)->Apply(paired);
BENCHMARK(BM_GatewayRoute)->Arg(10)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMicrosecond)->Apply(unpaired);

}  // namespace

int main(int argc, char** argv) {
  if (!benchmark_init(argc, argv)) return 1;
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print("tile_path_ratio", "area::find_path / Boost.Graph astar_search_no_init", "at most 1.5");
  benchmark::Shutdown();
  return reporter.exit_code();
}
