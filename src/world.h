#pragma once
// The single game world: it owns the time of day, the sky, the shadow map,
// the current screen transition and the gateway graph, steps them once a
// frame and draws them once per render pass.
//
//   cur_world = new world;
//   cur_world->init(L);     // time of day at noon, sky, shadow map
//   cur_world->open();      // gateways.dat
//   ... update (listener, dt) and render (rs, pass) every frame ...
//   cur_world->close();
//   delete cur_world;
//   cur_world = nullptr;
#include <lua.hpp>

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
  int trans_done = 0;       // the transition has reported done
  int trans_countdown = 0;  // updates left before a done transition is dropped
  gateway::map gateway_map;
  ref<::shadowmap> shadowmap;  // empty while shadows are off

  // No other world may exist: cur_world must be null.
  world();
  virtual ~world();
  world(const world&) = delete;
  world& operator=(const world&) = delete;

  void init(lua_State* L);
  // Loads the gateway graph from the world folder's "gateways.dat".
  void open();
  // Replaces "gateways.dat" in one step; -1 when the file could not be written.
  int save();
  void close();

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
  int level() const { return 0; }
};

// The one world; null when there is none.
extern world* cur_world;
