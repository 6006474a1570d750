#pragma once
// A named region of an area that tells scripts when a sprite arrives: a box
// of tiles (any height), a single tile (within half a unit of its z), or
// nothing. Built from a Lua table:
//   { type = "box", ulc_x = 2, ulc_y = 3, brc_x = 5, brc_y = 6, event_type = "gate", player_only = true }
//   { type = "tile", center_x = 4.2, center_y = 7.9, center_z = -1 }
#include <lua.hpp>
#include <string>

#include "util/ref.h"
#include "util/tracer.h"
#include "util/vecco.h"

class area;
class sprite;

class trigger {
 public:
  TRACED_CLASS(trigger);
  bool deleted = false;  // the area's lookups and scans skip it
  std::string name;
  std::string event_type;
  bool player_only = false;            // only the sprite named "player" fires it
  int type = 0;                        // 0 none, 1 box, 2 tile
  vecco<double, 3> ulc{{0, 0, 0}};     // box: smallest x and y
  vecco<double, 3> brc{{0, 0, 0}};     // box: largest x and y
  vecco<double, 3> center{{0, 0, 0}};  // tile: a position on the tile
  area* parent = nullptr;              // not owned; null while not open

  trigger() = default;
  virtual ~trigger();
  trigger(const trigger&) = delete;
  trigger& operator=(const trigger&) = delete;

  // Reads the description table on top of L's stack, which stays there.
  static ref<trigger> create(area* parent, const std::string& name, lua_State* L);
  // Also gives the trigger an empty table world[<area>].triggers[<name>] for the scripts.
  void init(area* parent, const std::string& name, lua_State* L);
  bool check(const sprite& s) const;
  void close();
};
