#pragma once
// A named set of tiles of an area: a room, a doorway, the spot of a story
// event. A tile is named by its lowest corner (x, y) and its level z and
// covers x <= px <= x + 1, y <= py <= y + 1 within 0.5 of z. Tiles are
// compared exactly; the list keeps the order they were added in.
#include <string>
#include <vector>

#include "util/tracer.h"
#include "util/vecco.h"

class place {
 public:
  TRACED_CLASS(place);
  std::string name;
  std::vector<vecco<double, 3>> tiles;

  place() = default;
  virtual ~place() = default;

  void init(const std::string& place_name);
  // The tile nearest the mean of the tiles, the first of equals; (0, 0, 0) without tiles.
  vecco<double, 3> get_center() const;
  bool contains(const vecco<double, 3>& position) const;
  // Adds a tile that is not a member yet, or removes one that is.
  void set_tile(const vecco<double, 3>& tile, bool add);
  // Adds (or removes) the region of the start's membership that is
  // 4-connected to it at its z, within the 49 x 49 tiles at the origin.
  void fill_tiles(const vecco<double, 3>& start, bool add);
};
