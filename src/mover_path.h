#pragma once
// Walks the body to a destination along the tile path the area finds, one
// path point after another at a fixed number of points per second, turning
// it towards its motion. The path is searched once, from wherever the body
// stands when the mover first acts; without one the body is put on the
// destination.
#include <set>
#include <string>
#include <vector>

#include "mover.h"

class mover_path : public mover {
 public:
  void init(lua_State* L) override;
  void update(particle* body, double dt) override;
  // Searches the path from the body's position; an empty one is warned of.
  void build_path(const particle& body);

  double speed = 0;  // path points per second
  double turn_rate = 8;
  vecco<double, 3> destination{{0, 0, 0}};
  bool disable_turning = false;
  std::set<std::string> reqs;  // barriers the body may pass

  bool started = false;
  bool warned = false;
  std::vector<vecco<double, 3>> points;
  size_t index = 0;
  double segment_time = 0;
  double time_left = 0;
};
