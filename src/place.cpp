/*
 * Edits and queries a list of tiles by scanning it. set_tile compares exactly and adds a tile only
 * if it is not there yet; fill_tiles first collects a connected region, then passes its tiles to
 * set_tile one by one. get_center and contains only read the list.
 */
#include "place.h"

#include <cmath>
#include <set>
#include <tuple>

namespace {

using tile = vecco<double, 3>;

bool same_tile(const tile& a, const tile& b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

bool has_nan(const tile& t) { return std::isnan(t[0]) || std::isnan(t[1]) || std::isnan(t[2]); }

struct tile_order {
  bool operator()(const tile& a, const tile& b) const {
    return std::tie(a[0], a[1], a[2]) < std::tie(b[0], b[1], b[2]);
  }
};

}  // namespace

void place::init(const std::string& place_name) {
  name = place_name;
  tiles.clear();
}

vecco<double, 3> place::get_center() const {
  tile best{{0, 0, 0}};
  if (tiles.empty()) return best;
  tile mean{{0, 0, 0}};
  for (const tile& t : tiles)
    for (int i = 0; i < 3; ++i) mean[i] += t[i];
  for (int i = 0; i < 3; ++i) mean[i] /= static_cast<double>(tiles.size());
  double best_distance = 3.4028234663852886e38;
  for (const tile& t : tiles) {
    const double dx = t[0] - mean[0], dy = t[1] - mean[1], dz = t[2] - mean[2];
    const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (distance < best_distance) {
      best_distance = distance;
      // Tiles at x 0, 1 and 5 have their mean at 2 and lie 2, 1 and 3 from it, so the tile at 1
      // wins.
      best = t;
    }
  }
  return best;
}

bool place::contains(const vecco<double, 3>& p) const {
  for (const tile& t : tiles) {
    const double dx = p[0] - t[0], dy = p[1] - t[1];
    // Both edges count, so x = 3 lies in the tiles at 2 and at 3; a z exactly 0.5 off is outside.
    if (dx >= 0 && dx <= 1 && dy >= 0 && dy <= 1 && std::fabs(p[2] - t[2]) < 0.5) return true;
  }
  return false;
}

void place::set_tile(const vecco<double, 3>& t, bool add) {
  for (auto it = tiles.begin(); it != tiles.end(); ++it)
    if (same_tile(*it, t)) {
      // The erase invalidates the iterator, so the loop has to end here.
      if (!add) tiles.erase(it);
      return;
    }
  if (add) tiles.push_back(t);
}

void place::fill_tiles(const vecco<double, 3>& start, bool add) {
  // Membership does not change during the search, so one ordered copy
  // answers it. A tile with a NaN equals nothing and is left out.
  std::set<tile, tile_order> members;
  for (const tile& t : tiles)
    if (!has_nan(t)) members.insert(t);
  auto is_member = [&](const tile& t) { return !has_nan(t) && members.count(t) != 0; };

  const bool start_membership = is_member(start);
  std::vector<tile> stack{start};
  // All tiles but the start share its z, so the order stays consistent even for a NaN z.
  std::set<tile, tile_order> visited;
  std::vector<tile> result;
  static const int offsets[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
  while (!stack.empty()) {
    const tile t = stack.back();
    stack.pop_back();
    visited.insert(t);
    // Tiles of the other membership bound the region: from an empty tile inside a closed ring of
    // members, the search stops at the ring.
    if (is_member(t) != start_membership) continue;
    result.push_back(t);
    for (const auto& offset : offsets) {
      const tile n{{t[0] + offset[0], t[1] + offset[1], t[2]}};
      // Without these limits a search over tiles that are not members could run on without end.
      if (n[0] >= 0 && n[0] < 49 && n[1] >= 0 && n[1] < 49 && visited.count(n) == 0) stack.push_back(n);
    }
  }
  // A tile pushed by two neighbours may be listed twice; set_tile does nothing the second time.
  for (const tile& r : result) set_tile(r, add);
}
