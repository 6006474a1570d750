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
#include "terrain.h"
#include "terrasurf.h"
#include "trigger.h"
#include "util/ref.h"
#include "util/tracer.h"
#include "util/vecco.h"

class rstate;
class sstate;
namespace gateway {
class node;
class edge;
}  // namespace gateway

// Tiles ordered by x, then y.
struct tile_order {
  bool operator()(const vecco<int, 2>& a, const vecco<int, 2>& b) const {
    return a[0] != b[0] ? a[0] < b[0] : a[1] < b[1];
  }
};
using tile_set = std::set<vecco<int, 2>, tile_order>;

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
  std::vector<ref<sprite>> sprites;    // an index here gives the pick name 400 + index
  sprite_hash sprite_index;            // the sprite last added under each name
  std::vector<ref<terrain>> terrains;  // in the order added; the first of equal altitudes is on top
  std::vector<ref<trigger>> triggers;
  std::vector<ref<place>> places;
  // [0] solid: answers the ground queries; [1] visible: decides whose mesh is on top.
  std::array<ref<terrasurf>, 2> terrasurfs;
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
  // Whole tiles: each part truncated toward zero, with no negative zero; NaN is 0.
  void set_world_offset(const vecco<double, 3>& offset);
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

  // Terrains (the surfaces are rebuilt only by refresh_terrasurfs).
  // Appends the terrain and reads its "<name>.altimap" from the area's folder when there is one.
  void add_terrain(const ref<terrain>& t);
  ref<terrain> find_terrain(const std::string& terrain_name) const;
  bool has_terrain(const std::string& terrain_name) const { return static_cast<bool>(find_terrain(terrain_name)); }
  // The named terrain's stored altitude; 0 after a fatal line when there is no such terrain.
  double get_altitude(const std::string& terrain_name, int x, int y) const;
  // Sets it and recomputes both surfaces at that tile; a tile outside the area changes nothing.
  void set_altitude(const std::string& terrain_name, int x, int y, double altitude);
  // Both surfaces and every terrain's render altitudes and mesh.
  void refresh_terrasurfs();
  // The terrain with the smallest stored altitude at the tile; empty outside the area.
  ref<terrain> get_top_terrain(int x, int y) const;
  // The same without taking a handle: the handles' counts are not shared
  // between threads, and the gateway searches read the ground from several.
  const terrain* top_terrain(int x, int y) const;
  std::string get_top_terrain_name(int x, int y) const;
  double get_top_terrain_altitude(int x, int y) const;
  bool get_top_terrain_blocking(int x, int y) const;
  double get_top_terrain_cost(int x, int y) const;
  // Adds the four-connected tiles that share the tile's top terrain (none matching none).
  void get_terrain_fill_set(int x, int y, tile_set& result) const;
  // One "<name>.altimap" per terrain; -1 when one could not be written.
  int save_altimaps();
  bool in_area(int x, int y) const { return x >= 0 && x < size[0] && y >= 0 && y < size[1]; }

  // Ground: the block surface's standing level first; where it has none (0)
  // the solid terrain surface. Positions give their tile by truncation.
  // The one walkability test: the tile lies in columns 0 to w - 2 and rows 0
  // to h - 2, its top terrain does not block, and its ground lies within
  // 1.25 of the position's z, which is replaced by the ground altitude.
  bool check_path_step(vecco<double, 3>& position, const std::set<std::string>& barriers) const;
  // The ground a step onto the tile reaches from altitude z; z - 2 (out of
  // reach) outside tiles 0 to 48 or onto a blocking terrain.
  double get_step_altitude(int x, int y, const std::set<std::string>& barriers, double z) const;
  // The standing level nearest to z, or else the terrain's ground: z is set
  // only in the second case.
  void ground_altitude(const vecco<double, 3>& position, double& z) const;
  // Where something let fall from the position comes to rest.
  double get_drop_altitude(const vecco<double, 3>& position) const;
  // Where something is put on the tile: while the player is inside a block
  // grid, the standing level nearest that grid's floor; else the highest one.
  double get_placement_altitude(int x, int y) const;
  // A unit vector in the x-y plane away from the tiles around (x, y), within
  // rx and ry, that fail the path step; (1, 0, 0) when none pull or a radius is negative.
  vecco<double, 3> sense_barrier(int x, int y, int rx, int ry, double z) const;
  // The block surface's label at the position, or the terrain surface's where that is 0.
  int get_block_label(const vecco<double, 3>& position, bool skip_air) const;

  // Paths. The walking path over tile centres from `from` to `to`, both
  // included, each step onto a neighbouring tile that passes the path step
  // with `barriers`, each point at the ground altitude the step found.
  // Both ends are snapped to their tile centre and z to a multiple of 0.5
  // below. With radius 0 both ends are first put on their ground and the path
  // ends exactly at the goal; otherwise at the first point within the radius
  // of it, height included. Empty when there is none.
  void find_path(const vecco<double, 3>& from, const vecco<double, 3>& to, std::vector<vecco<double, 3>>& result,
                 int radius, const std::set<std::string>& barriers) const;
  // The same search, also flagging in `touched` (one flag per tile, x + y * w)
  // every tile whose ground it read: the only tiles whose barriers it saw.
  void find_path_marking(const vecco<double, 3>& from, const vecco<double, 3>& to,
                         std::vector<vecco<double, 3>>& result, int radius, const std::set<std::string>& barriers,
                         std::vector<unsigned char>* touched) const;

  // Gateways: where a walker leaves the area through its four edges, its
  // destination places, and the paths joining them. merge_gateways replaces
  // the area's part of the world's gateway graph; the area's save runs it.
  void merge_gateways();
  // The nodes in order: each edge's (n, e, s, w), then one per place; and an
  // edge for each pair a path joins, under the first barrier subset that opens one.
  // The pairs' searches run on `threads` threads (0: one per hardware
  // thread); the edges come out the same, in the same order, for any number.
  void extract_gateways(std::vector<ref<gateway::node>>& nodes, std::vector<gateway::edge>& edges,
                        unsigned threads = 0) const;
  // Appends one node per walkable run of tiles along the edge (0 to 3).
  void scan_edge_gateways(int direction, std::vector<ref<gateway::node>>& nodes) const;
  // Turns the run into a node (its cheapest tile nearest its middle) and empties it.
  void add_edge_node(int direction, std::vector<vecco<double, 3>>& run, std::vector<ref<gateway::node>>& nodes) const;
  // One node per place: an edge gateway for a "link..." place that touches
  // an edge, else a destination.
  void scan_places(std::vector<ref<gateway::node>>& nodes) const;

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
