// The area's part of the world's gateway graph: the gateways on its four
// edges, its destination places, and the tile paths joining them, found
// anew at each save from the ground and the places.
#include <cfloat>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "area.h"
#include "direction.h"
#include "gateway_graph.h"
#include "power_set.h"
#include "util/log.h"
#include "world.h"

namespace {

// Every subset of more names than this would be tried for every pair of
// nodes, and their number doubles with each name.
constexpr size_t max_barrier_names = 10;

// The text as gateways.dat gives it back: names are read up to a zero byte.
std::string stored_text(const std::string& text) { return text.substr(0, text.find('\0')); }

struct shown_position {
  const vecco<double, 3>& p;
};
std::ostream& operator<<(std::ostream& out, const shown_position& s) {
  return out << "(" << s.p[0] << "," << s.p[1] << "," << s.p[2] << ")";
}

}  // namespace

void area::merge_gateways() {
  log_line('-', "area merge gateways: merging...");
  // Without a world there is no graph to hold the area's part, so its searches are spared.
  if (!cur_world) {
    log_line('!', "area merge gateways warning: no world, so no gateway graph to merge into");
    return;
  }
  std::vector<ref<gateway::node>> nodes;
  std::vector<gateway::edge> edges;
  extract_gateways(nodes, edges);
  cur_world->gateway_map.merge_area(stored_text(name), nodes, edges);
}

void area::extract_gateways(std::vector<ref<gateway::node>>& nodes, std::vector<gateway::edge>& edges) const {
  nodes.clear();
  edges.clear();
  for (int direction = 0; direction < 4; ++direction) scan_edge_gateways(direction, nodes);
  scan_places(nodes);

  name_set barrier_names;
  if (blocksurf) blocksurf->get_barrier_sets(barrier_names);
  std::vector<name_set> subsets;
  if (barrier_names.size() <= max_barrier_names) {
    subsets = power_set_by_size(barrier_names);
  } else {
    log_line('!', "area merge gateways warning: ", barrier_names.size(), " barrier names on area ``", name,
             "'' are more than ", max_barrier_names, ", so paths are tried with none or all of them");
    subsets = {name_set(), barrier_names};
  }

  std::vector<vecco<double, 3>> path;
  for (size_t i = 0; i < nodes.size(); ++i)
    for (size_t j = i + 1; j < nodes.size(); ++j) {
      const gateway::node& a = *nodes[i];
      const gateway::node& b = *nodes[j];
      for (const name_set& allowed : subsets) {
        find_path(a.p, b.p, path, 0, allowed);
        if (path.empty()) continue;
        log_line('-', "merged path ", a.name, " ", shown_position{a.p}, " to ", b.name, " ", shown_position{b.p},
                 " in ", path.size(), " steps");
        name_set stored;
        for (const std::string& barrier : allowed) stored.insert(stored_text(barrier));
        gateway::edge e;
        e.init(nodes[i], nodes[j], path, stored);
        edges.push_back(e);
        break;
      }
    }
}

void area::scan_edge_gateways(int direction, std::vector<ref<gateway::node>>& nodes) const {
  const int axis = direction_axis(direction);
  if (axis < 0 || axis > 1) return;
  const int cross = 1 - axis;
  const bool far = direction_is_max_side(direction);
  static const std::set<std::string> no_barriers;
  // One probe per tile of the row or column next to the edge, from tile 0 to size - 2.
  std::vector<vecco<double, 3>> run;
  for (int i = 0; i + 1 < size[axis]; ++i) {
    vecco<double, 3> probe{{0, 0, 0}};
    probe[axis] = i + 0.5;
    probe[cross] = far ? size[cross] - 1.5 : 0.5;
    if (check_path_step(probe, no_barriers))
      run.push_back(probe);
    else if (!run.empty())
      add_edge_node(direction, run, nodes);
  }
  if (!run.empty()) add_edge_node(direction, run, nodes);
}

void area::add_edge_node(int direction, std::vector<vecco<double, 3>>& run,
                         std::vector<ref<gateway::node>>& nodes) const {
  vecco<double, 3> centroid{{0, 0, 0}};
  for (const vecco<double, 3>& p : run)
    for (int i = 0; i < 3; ++i) centroid[i] += p[i];
  for (int i = 0; i < 3; ++i) centroid[i] /= static_cast<double>(run.size());

  // Among the cheapest tiles of the run, the one nearest its middle; the earliest of equals.
  double best_cost = FLT_MAX, best_distance = FLT_MAX;
  vecco<double, 3> chosen = centroid;
  for (const vecco<double, 3>& p : run) {
    const double cost = get_top_terrain_cost(static_cast<int>(p[0]), static_cast<int>(p[1]));
    if (cost > best_cost) continue;
    if (cost < best_cost) best_distance = FLT_MAX;
    double sum = 0;
    for (int i = 0; i < 3; ++i) sum += (p[i] - centroid[i]) * (p[i] - centroid[i]);
    const double distance = std::sqrt(sum);
    if (distance < best_distance) {
      chosen = p;
      best_distance = distance;
    }
    best_cost = cost;
  }
  run.clear();

  ref<gateway::node> n(new gateway::node);
  n->init(0, "", chosen, stored_text(name), world_offset, stored_text(neighbours[direction]), direction);
  nodes.push_back(n);
}

void area::scan_places(std::vector<ref<gateway::node>>& nodes) const {
  for (const ref<place>& pl : places) {
    int side = -1;
    if (pl->name.compare(0, 4, "link") == 0)
      // The last tile on an edge decides.
      for (const vecco<double, 3>& t : pl->tiles) {
        if (t[0] < 1)
          side = 3;
        else if (t[0] > size[0] - 2)
          side = 1;
        else if (t[1] < 1)
          side = 0;
        else if (t[1] > size[1] - 2)
          side = 2;
      }
    ref<gateway::node> n(new gateway::node);
    if (side < 0) {
      log_line('-', "area scan places: dest node ", pl->name, " on area ", name);
      n->init(1, stored_text(pl->name), pl->get_center(), stored_text(name), world_offset, "", 0);
    } else {
      log_line('-', "area scan places: area link: ", side, " vs ", pl->name, " on area ", name);
      n->init(0, "", pl->get_center(), stored_text(name), world_offset, stored_text(neighbours[side]), side);
    }
    nodes.push_back(n);
  }
}
