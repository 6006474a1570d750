#pragma once
// The single game world: it owns the time of day, the sky, the shadow map,
// the current screen transition, the open areas with the current one and
// the gateway graph, steps them once a frame and draws them once per render
// pass. Scripts name areas; the world finds them.
//
//   cur_world = new world;
//   cur_world->init(L);     // time of day at noon, sky, shadow map
//   cur_world->open();      // gateways.dat
//   cur_world->open_area(a); cur_world->set_cur_area("town");
//   ... update (listener, dt) and render (rs, pass) every frame ...
//   cur_world->close();
//   delete cur_world;
//   cur_world = nullptr;
#include <lua.hpp>
#include <string>
#include <vector>

#include "area.h"
#include "daytime.h"
#include "gateway_graph.h"
#include "sky.h"
#include "sstate.h"
#include "trans.h"
#include "util/ref.h"
#include "util/rstate.h"
#include "util/shadowmap.h"
#include "util/tracer.h"

class world {
 public:
  TRACED_CLASS(world);
  lua_State* lua = nullptr;
  ref<::daytime> daytime;
  double daytime_rate = 0;  // 1 after init: one second of play is 36 seconds of the day
  ref<::sky> sky;
  bool open_flag = false;
  ref<::trans> trans;
  int trans_done = 0;              // the transition has reported done
  int trans_countdown = 0;         // updates left before a done transition is dropped
  std::vector<ref<::area>> areas;  // open areas in the order opened, closing ones until the next clean-up
  ref<::area> cur_area;            // the one area updated and drawn; may be closing
  gateway::map gateway_map;
  bool gateways_unreadable = false;  // "gateways.dat" is there and was not read: it must not be replaced
  ref<::shadowmap> shadowmap;  // empty while shadows are off

  // No other world may exist: cur_world must be null.
  world();
  virtual ~world();
  world(const world&) = delete;
  world& operator=(const world&) = delete;

  void init(lua_State* L);
  // Loads the gateway graph from the world folder's "gateways.dat". A file
  // that is there but cannot be read leaves an empty graph and marks the
  // world so that no save replaces the file.
  void open();
  // Replaces "gateways.dat" in one step; -1 when the file could not be
  // written or was not read when the world opened.
  int save();
  // True for a name the world keeps a file of its own under in its folder,
  // which no area's folder may take.
  static bool is_world_file_name(const std::string& name);
  void close();

  // Loads the area's places and appends it to the open areas.
  void open_area(const ref<::area>& a);
  // Closes the area and marks it closing; it stays listed, and found, until
  // the next clean_areas.
  void close_area(const ref<::area>& a);
  void clean_areas();
  // The first open area of that name, closing or not; empty when none.
  ref<::area> find_area(const std::string& name) const;
  bool is_area_open(const std::string& name) const { return static_cast<bool>(find_area(name)); }
  void set_cur_area(const std::string& name);
  ref<sprite> find_sprite(const std::string& area_name, const std::string& sprite_name) const;
  // Copies the altitudes along one edge (0 to 3: n, e, s, w) of the source's
  // terrains onto the destination edge and the row or column inside it, for
  // each terrain of the same name; edges of different length copy nothing.
  void copy_map_edge(const ref<::area>& source, int source_side, const ref<::area>& dest, int dest_side);

  // Replaces the running transition at once; an empty handle removes it.
  void set_trans(const ref<::trans>& t);
  bool is_trans() const;
  void set_daytime_rate(double rate);

  void update(sstate* listener, double dt);
  void render(rstate* rs, int pass);

 private:
  // The passes that light the scene: 1, 3 and 8.
  void render_lit(rstate* rs, int pass);
  // The environment level: the current area's world offset z; 0 without one.
  int level() const;
};

// The one world; null when there is none.
extern world* cur_world;
