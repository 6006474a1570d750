// The area's part of the world's gateway graph: the gateways on its four
// edges, its destination places, and the tile paths joining them, found
// anew at each save from the ground and the places.
#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "area.h"
#include "blocksurf.h"
#include "direction.h"
#include "gateway_graph.h"
#include "power_set.h"
#include "util/log.h"
#include "world.h"

namespace {

// A pair whose subsets need more searches than this is given up with a
// warning: past about twenty names that matter to it, trying them all
// would not end in any useful time.
constexpr size_t max_searches_per_pair = size_t(1) << 20;

// Pairs searched between two merges: bounds what waits to be merged.
constexpr size_t pairs_per_batch = 4096;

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

namespace {

// What one pair's searches found: the first subset (in size order, then set
// order) whose search gave a path, or none.
struct pair_outcome {
  bool found = false;
  bool gave_up = false;
  name_set allowed;
  std::vector<vecco<double, 3>> path;
};

// Tries a pair's barrier subsets from the fewest names to the most, in set
// order among subsets of one size, and stops at the first that gives a path.
// The subsets are made one at a time as the walk goes, never all at once. A
// search reads the barriers only on the tiles it looks at, so a subset
// holding a name that no failed search has seen searches exactly as the
// subset without that name, which is smaller, came earlier and failed: the
// walk combines only the names seen so far (the set only grows), and such
// subsets cost nothing.
class subset_search {
 public:
  subset_search(const area& a, const std::vector<std::string>& names, std::vector<unsigned char>& touched)
      : area_(a), names_(names), touched_(touched), seen_(names.size(), 0) {}

  pair_outcome run(const vecco<double, 3>& from, const vecco<double, 3>& to) {
    from_ = from;
    to_ = to;
    outcome_ = pair_outcome();
    allowed_.clear();
    std::fill(seen_.begin(), seen_.end(), 0);
    seen_count_ = 0;
    searches_ = 0;
    for (size_t k = 0; k <= seen_count_; ++k)
      if (walk(0, k)) break;
    return std::move(outcome_);
  }

 private:
  // Every subset of `left` more seen names after `first`, added to those
  // chosen so far, in set order. True when the pair is done.
  bool walk(size_t first, size_t left) {
    if (left == 0) return try_subset();
    for (size_t i = first; i + left <= names_.size(); ++i) {
      if (!seen_[i]) continue;
      // The names are in ascending order, so each joins at the end.
      const auto at = allowed_.insert(allowed_.end(), names_[i]);
      const bool done = walk(i + 1, left - 1);
      allowed_.erase(at);
      if (done) return true;
    }
    return false;
  }

  bool try_subset() {
    if (searches_ == max_searches_per_pair) {
      outcome_.gave_up = true;
      return true;
    }
    ++searches_;
    // Once every name is seen, what a search looks at no longer matters.
    const bool learning = seen_count_ < names_.size();
    if (learning) std::fill(touched_.begin(), touched_.end(), 0);
    area_.find_path_marking(from_, to_, outcome_.path, 0, allowed_, learning ? &touched_ : nullptr);
    if (!outcome_.path.empty()) {
      outcome_.found = true;
      outcome_.allowed = allowed_;
      return true;
    }
    if (learning) see_touched_names();
    return false;
  }

  void see_touched_names() {
    if (!area_.blocksurf) return;
    const size_t w = static_cast<size_t>(std::max(area_.size[0], 0));
    for (size_t at = 0; at < touched_.size(); ++at) {
      if (!touched_[at]) continue;
      area_.blocksurf->for_each_barrier_name(static_cast<int>(at % w), static_cast<int>(at / w),
                                             [&](const std::string& n) {
                                               const auto it = std::lower_bound(names_.begin(), names_.end(), n);
                                               if (it == names_.end() || *it != n) return;
                                               unsigned char& seen = seen_[static_cast<size_t>(it - names_.begin())];
                                               if (!seen) {
                                                 seen = 1;
                                                 ++seen_count_;
                                               }
                                             });
    }
  }

  const area& area_;
  const std::vector<std::string>& names_;
  std::vector<unsigned char>& touched_;
  vecco<double, 3> from_{{0, 0, 0}}, to_{{0, 0, 0}};
  pair_outcome outcome_;
  name_set allowed_;
  std::vector<unsigned char> seen_;
  size_t seen_count_ = 0;
  size_t searches_ = 0;
};

}  // namespace

void area::extract_gateways(std::vector<ref<gateway::node>>& nodes, std::vector<gateway::edge>& edges,
                            unsigned threads) const {
  nodes.clear();
  edges.clear();
  for (int direction = 0; direction < 4; ++direction) scan_edge_gateways(direction, nodes);
  scan_places(nodes);

  name_set barrier_set;
  if (blocksurf) blocksurf->get_barrier_sets(barrier_set);
  const std::vector<std::string> names(barrier_set.begin(), barrier_set.end());

  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  const size_t tiles = static_cast<size_t>(std::max(size[0], 0)) * static_cast<size_t>(std::max(size[1], 0));
  // The pairs in order, a before b, b after a; searched in batches, each
  // merged in that order once all its searches are done.
  const size_t n = nodes.size();
  std::vector<std::pair<size_t, size_t>> batch;
  std::vector<pair_outcome> outcomes;
  size_t i = 0, j = 1;
  while (i + 1 < n) {
    batch.clear();
    while (batch.size() < pairs_per_batch && i + 1 < n) {
      batch.emplace_back(i, j);
      if (++j == n) j = ++i + 1;
    }
    outcomes.assign(batch.size(), pair_outcome());
    std::atomic<size_t> next{0};
    const auto work = [&] {
      std::vector<unsigned char> touched(tiles, 0);
      subset_search search(*this, names, touched);
      for (size_t at; (at = next.fetch_add(1)) < batch.size();)
        outcomes[at] = search.run(nodes[batch[at].first]->p, nodes[batch[at].second]->p);
    };
    const unsigned helpers = static_cast<unsigned>(std::min<size_t>(threads, batch.size())) - 1;
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < helpers; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();

    for (size_t at = 0; at < batch.size(); ++at) {
      const ref<gateway::node>& a = nodes[batch[at].first];
      const ref<gateway::node>& b = nodes[batch[at].second];
      pair_outcome& o = outcomes[at];
      if (o.gave_up)
        log_line('!', "area merge gateways warning: gave up on the barrier subsets from ", a->name, " ",
                 shown_position{a->p}, " to ", b->name, " ", shown_position{b->p}, " on area ``", name, "'' after ",
                 max_searches_per_pair, " searches");
      if (!o.found) continue;
      log_line('-', "merged path ", a->name, " ", shown_position{a->p}, " to ", b->name, " ", shown_position{b->p},
               " in ", o.path.size(), " steps");
      name_set stored;
      for (const std::string& barrier : o.allowed) stored.insert(stored_text(barrier));
      gateway::edge e;
      e.init(a, b, o.path, stored);
      edges.push_back(e);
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
