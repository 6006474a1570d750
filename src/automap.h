#pragma once
// A map of one area, a cell per tile, each unexplored, blocked or open. A
// fill reveals the open region a walker can reach from a tile; the map
// travels between the scripts and the UI's automap look as text, one
// character per cell row after row: "X" blocked, "." open, "?" unexplored.
#include <cstdint>
#include <string>
#include <vector>

#include "util/ref.h"
#include "util/vecco.h"

class area;

class automap {
 public:
  enum cell : int32_t { unexplored = 0, blocked = 1, open = 2 };

  virtual ~automap() = default;

  // width x height unexplored cells.
  void init(const vecco<int, 2>& size);
  // Refuses, with a fatal line, a text whose length is not the cell count;
  // characters other than "X" and "." are unexplored.
  void init_from_rep(const std::string& rep);
  std::string get_rep() const;
  // Reveals from the start tile at the altitude, but only inside a window
  // around the start (a fifth of the map's width and height in steps); an
  // area narrower or shorter than 5 is refused with a fatal line.
  void fill_from_area(const ref<area>& a, const vecco<int, 2>& start, double altitude);

  int32_t width = 0;
  int32_t height = 0;
  std::vector<int32_t> cells;  // tile (x, y) at x + y * width
};

// Blocked when the step altitude at the tile is 1.125 or more away from the
// altitude (a difference that is not a number counts as open).
int32_t classify_tile(const area& a, int x, int y, double altitude);
// The map text of cells.
std::string automap_rep(const std::vector<int32_t>& cells, size_t count);
