#pragma once
// One named, rectangular map of tiles and everything that lives on it: its
// places, triggers, simulations and sprites, the names of its six
// neighbours and its offset in the world. It keeps its files in its own
// folder "world/<name>" ("places.dat", "table_versions/<n>.dat").
//
//   ref<area> a(new area);
//   a->init(L, "town", {{49, 49}});
//   cur_world->open_area(a);      // loads its places
//   a->add_sprite(sprite::create(a.get(), "player", {{10, 10, 0}}));
//   ... the world updates and draws its current area ...
//   a->save();
//   cur_world->close_area(a);
//
// Removal is two-stage: a deleted sprite or finished simulation stays in its
// list, skipped by every lookup, until the next update drops it; a deleted
// trigger until the area closes.
#include <array>
#include <lua.hpp>
#include <set>
#include <string>
#include <vector>

#include "blockgrid.h"
#include "blocksurf.h"
#include "place.h"
#include "simulation.h"
#include "sprite.h"
#include "sprite_hash.h"
#include "trigger.h"
#include "util/ref.h"
#include "util/tracer.h"
#include "util/vecco.h"

class rstate;
class sstate;

class area {
 public:
  TRACED_CLASS(area);
  // Sprites drawn alone in the stencil and pick passes while it is not empty.
  std::set<std::string> spotlight;
  lua_State* ctx = nullptr;  // not owned
  std::string name;          // also the name of its folder
  vecco<int, 2> size{{0, 0}};
  std::array<std::string, 6> neighbours;  // n, e, s, w, u, d; empty when none
  vecco<double, 3> world_offset{{0, 0, 0}};
  bool player_inside = false;  // the sprite "player" is inside a block grid
  double inside_altitude = 0;  // the cut-away altitude while player_inside
  std::set<std::string> reqs;  // kept for the scripts only
  std::vector<ref<simulation>> simulations;
  std::vector<ref<sprite>> sprites;  // an index here gives the pick name 400 + index
  sprite_hash sprite_index;          // the sprite last added under each name
  // The terrain registry joins here, before the triggers.
  std::vector<ref<trigger>> triggers;
  std::vector<ref<place>> places;
  // The two terrain surfaces join here.
  std::vector<ref<blockgrid>> blockgrids;  // in the order added; pick names 200 + index
  ref<::blocksurf> blocksurf;              // walkability of the block grids; made by init
  bool closing = false;                    // closed; the world drops it at its next clean-up
  std::string place_render;                // written by the scripts, read by nothing here

  area() = default;
  virtual ~area() = default;
  area(const area&) = delete;
  area& operator=(const area&) = delete;

  // Lifecycle and files.
  void init(lua_State* L, const std::string& area_name, const vecco<int, 2>& area_size);
  void on_open();
  // Drops the sprites and triggers (closing them); places, simulations,
  // neighbours, offset and spotlight stay.
  void close();
  void reload();
  // "world/<name>"; in transparent mode the loader makes the folder.
  std::string get_dir() const;
  // 0, or -1 after a fatal line when a file could not be written.
  int save();
  // Writes world[<name>].data to the next "table_versions/<n>.dat" and
  // returns n; -1 after a fatal line, with nothing written.
  int save_table_version();
  int restore_table();
  void set_neighbour(int direction, const std::string& neighbour);
  void set_world_offset(const vecco<double, 3>& offset) { world_offset = offset; }
  void load_places();
  int save_places();

  // Sprites.
  void add_sprite(const ref<sprite>& s);
  void del_sprite(const ref<sprite>& s);
  ref<sprite> find_sprite(const std::string& sprite_name) const;
  bool has_sprite(const std::string& sprite_name) const { return static_cast<bool>(find_sprite(sprite_name)); }
  ref<particle> get_sprite_particle(const std::string& sprite_name) const;
  ref<sprite> find_sprite_by_pick(int pick_name) const;
  void transfer_sprite(const ref<sprite>& s, area* target, const vecco<double, 3>& position);
  void clean_sprites();

  // Triggers.
  void add_trigger(const ref<trigger>& t) { triggers.push_back(t); }
  ref<trigger> find_trigger(const std::string& trigger_name) const;
  void del_trigger(const ref<trigger>& t);
  // Adds the event type of every live trigger the sprite is in.
  void scan_event_triggers(const ref<sprite>& s, std::set<std::string>& events) const;

  // Places.
  void add_place(const ref<place>& p) { places.push_back(p); }
  ref<place> find_place(const std::string& place_name) const;
  void del_place(const ref<place>& p);
  ref<place> detect_place(const vecco<double, 3>& position) const;

  // Simulations.
  void add_simulation(const ref<simulation>& s) { simulations.push_back(s); }
  ref<simulation> find_simulation(const std::string& simulation_name) const;

  void set_spotlight_sprites(const std::set<std::string>& names) { spotlight = names; }

  // Block grids. The edits and queries name a grid; a missing one is
  // reported as fatal and nothing changes.
  // Appends the grid, loads its "<grid>.stackmap" when there is one and
  // refreshes the block surface from every grid.
  void add_blockgrid(const ref<blockgrid>& grid);
  ref<blockgrid> find_blockgrid(const std::string& grid_name) const;
  void push_block(const std::string& grid_name, int x, int y, const std::string& block_name);
  void pop_block(const std::string& grid_name, int x, int y);
  void copy_block(const std::string& grid_name, int x1, int y1, int x2, int y2);
  void get_stack(const std::string& grid_name, int x, int y, std::vector<std::string>& names);
  void set_stack(const std::string& grid_name, int x, int y, const std::vector<std::string>& type_names);
  void fill_blocks(const std::string& grid_name, int x1, int y1, int x2, int y2);
  void get_fill_set(const std::string& grid_name, int x, int y, std::set<std::pair<int, int>>& tiles);
  // Whether the block surface has a solid block at the level of z.
  bool is_solid(int x, int y, double z) const;
  ::blocksurf* solid_blocksurf() const { return blocksurf.get(); }
  // One "<grid>.stackmap" per grid; -1 after a fatal line when one could not be written.
  int save_stackmaps();

  // Update and render.
  void update(sstate* listener, double dt);
  void update_simulations(double dt);
  void update_player_inside();
  bool get_player_inside();
  void render(rstate* rs, int pass);
};
