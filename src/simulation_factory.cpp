// Builds every kind of simulation from its Lua table; it stands above the
// kinds, which include only the interface.
#include "simulation.h"
#include "simulation_sway.h"
#include "util/log.h"
#include "util/luahelp.h"

ref<simulation> generate_simulation(const std::string& name, lua_State* L) {
  if (!lua_istable(L, -1)) {
    log_line('*', "generate simulation fatal: not a table");
    return ref<simulation>();
  }
  const std::string type = luahelp::table_get_string(L, "type", "");
  simulation* made;
  if (type == "none") {
    made = new simulation;
  } else if (type == "sway") {
    made = new simulation_sway;
  } else {
    log_line('*', "generate simulation fatal: unknown simulation type ``", type, "''");
    return ref<simulation>();
  }
  made->name = name;
  made->init(L);
  return ref<simulation>(made);
}
