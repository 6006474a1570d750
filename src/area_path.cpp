// The area's tile path search: walking paths over tile centres, each step
// allowed or refused by the path-step check, with the A* search.
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "area.h"
#include "astar.h"

namespace astar {

namespace {

using position = vecco<double, 3>;

// Flags the tile whose ground the path step at p reads: truncated toward
// zero like the step itself; tiles the step refuses unread are left alone.
void mark(const area& a, const position& p, std::vector<unsigned char>& touched) {
  if (!(p.v[0] > -1 && p.v[1] > -1 && p.v[0] < a.size[0] - 1 && p.v[1] < a.size[1] - 1)) return;
  const size_t x = static_cast<size_t>(static_cast<int>(p.v[0])), y = static_cast<size_t>(static_cast<int>(p.v[1]));
  const size_t at = x + y * static_cast<size_t>(a.size[0]);
  if (at < touched.size()) touched[at] = 1;
}

// The neighbours in this order decide among equally good paths.
constexpr int neighbour_offsets[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};

// The tile instances share neighbours, costs and heuristic; they differ in the goal test.
class search_tiles {
 public:
  search_tiles(const area& a, const std::set<std::string>& barriers, std::vector<unsigned char>* touched)
      : area_(a), barriers_(barriers), touched_(touched) {}

  // The four tiles a walker may step onto, at their ground.
  void neighbours(const position& p, std::vector<position>& out) const {
    for (const auto& offset : neighbour_offsets) {
      position candidate{{p.v[0] + offset[0], p.v[1] + offset[1], p.v[2]}};
      if (touched_) mark(area_, candidate, *touched_);
      if (area_.check_path_step(candidate, barriers_)) out.push_back(candidate);
    }
  }
  double cost(const position&, const position& to) const {
    return area_.get_top_terrain_cost(static_cast<int>(to.v[0]), static_cast<int>(to.v[1]));
  }
  double heuristic(const position& p, const position& target) const {
    const double dx = p.v[0] - target.v[0], dy = p.v[1] - target.v[1], dz = p.v[2] - target.v[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  }

 private:
  const area& area_;
  const std::set<std::string>& barriers_;
  std::vector<unsigned char>* touched_;
};

// Accepts a position within the radius of the goal, height included. The
// square is taken in double: a radius from a script may be any int.
struct within_radius_fn {
  position goal;
  double radius_squared;

  bool operator()(const position& p) const {
    const double dx = p.v[0] - goal.v[0], dy = p.v[1] - goal.v[1], dz = p.v[2] - goal.v[2];
    return dx * dx + dy * dy + dz * dz <= radius_squared;
  }
};

position snapped(const position& p) {
  return {{std::floor(p.v[0]) + 0.5, std::floor(p.v[1]) + 0.5, std::floor(2 * p.v[2]) * 0.5}};
}

bool finite(const position& p) { return std::isfinite(p.v[0]) && std::isfinite(p.v[1]) && std::isfinite(p.v[2]); }

}  // namespace

}  // namespace astar

void area::find_path(const vecco<double, 3>& from, const vecco<double, 3>& to, std::vector<vecco<double, 3>>& result,
                     int radius, const std::set<std::string>& barriers) const {
  find_path_marking(from, to, result, radius, barriers, nullptr);
}

void area::find_path_marking(const vecco<double, 3>& from, const vecco<double, 3>& to,
                             std::vector<vecco<double, 3>>& result, int radius, const std::set<std::string>& barriers,
                             std::vector<unsigned char>* touched) const {
  result.clear();
  // A position that is not a number has no tile and no order among the others.
  if (!astar::finite(from) || !astar::finite(to)) return;
  vecco<double, 3> start = astar::snapped(from), goal = astar::snapped(to);
  const astar::search_tiles tiles(*this, barriers, touched);
  if (radius != 0) {
    const astar::within_radius_fn near_goal{goal, static_cast<double>(radius) * static_cast<double>(radius)};
    astar::search(start, near_goal, tiles, goal, result);
    return;
  }
  // Only the ground the check finds matters here, not whether the ends are walkable.
  if (touched) {
    astar::mark(*this, start, *touched);
    astar::mark(*this, goal, *touched);
  }
  check_path_step(start, barriers);
  check_path_step(goal, barriers);
  const astar::end_point_fn<vecco<double, 3>> exact_goal(goal);
  astar::search(start, exact_goal, tiles, goal, result);
}
