#pragma once
// The explore mode's automap of the current area: a breadth-first fill from
// the player that reveals at most 30 tiles a frame, restarts near the
// player once the player has moved away, and shows only what lies within 15
// tiles of the player. Its text is the automap's: "X" blocked, "." open, "?"
// unexplored, one character per tile.
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "util/ref.h"
#include "util/vecco.h"

class area;

class automap2 {
 public:
  virtual ~automap2() = default;

  // Binds the area and sizes the map to it; the text restores the cells
  // when its length is the area's tile count, else the map starts
  // unexplored. Called once, on a new automap.
  void init(const ref<::area>& a, const std::string& rep, double altitude);
  // The explorer's position in the area's tile coordinates.
  void set_position(const vecco<double, 3>& p) { position = p; }
  // One step of the fill, then the copy of the window around the position.
  void update(double dt);
  std::string get_rep() const;

  int32_t width = 0;
  int32_t height = 0;
  std::vector<int32_t> visible;  // the map shown
  ref<::area> area;
  double altitude = 0;
  vecco<double, 3> position{{0, 0, 0}};
  int32_t cell_count = 0;
  std::vector<int32_t> classes;        // blocked or open, fixed at init
  vecco<double, 3> origin{{0, 0, 0}};  // where the running fill started
  std::vector<int32_t> revealed;
  std::vector<bool> visited;
  std::deque<std::pair<int32_t, int32_t>> pending;  // the fill's queue
};
