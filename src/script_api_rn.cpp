// Script API: the random streams.
#include <cstdint>
#include <ctime>
#include <lua.hpp>

#include "game_rn.h"
#include "script_api.h"
#include "util/log.h"
#include "util/rngen.h"

namespace game {

int script_RN(lua_State* L) {
  lua_pushnumber(L, RN->uniform());
  return 1;
}

// The current generator is parked on the stack and a fresh one takes its place, so draws made
// before the matching pop leave the parked sequence where it stood. Seed 0, also the default,
// means the clock's seconds.
int script_RN_push_stream(lua_State* L) {
  int32_t seed = arg_integer(L, 1, 0);
  if (seed == 0) seed = static_cast<int32_t>(std::time(nullptr));
  RN_streams->push_back(RN);
  RN = new rngen;
  seed_RN(seed);
  return 0;
}

int script_RN_pop_stream(lua_State*) {
  if (RN_streams->empty()) {
    log_line('*', "game script RN pop stream fatal: no RN streams!");
    return 0;
  }
  // Delete comes first, as the next line overwrites the only pointer used here.
  delete RN;
  RN = RN_streams->back();
  RN_streams->pop_back();
  return 0;
}

void register_script_api_rn(lua_State* L) {
  const luaL_Reg functions[] = {
      {"RN", script_RN},
      {"RN_push_stream", script_RN_push_stream},
      {"RN_pop_stream", script_RN_pop_stream},
      {nullptr, nullptr},
  };
  register_globals(L, functions);
}

}  // namespace game
