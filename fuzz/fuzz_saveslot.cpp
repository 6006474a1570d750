// A save slot file from arbitrary bytes: validation and the value reader
// both take it whole, push exactly one value and raise no Lua error.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <lua.hpp>
#include <sstream>
#include <string>

#include "saveslot.h"

namespace {

int escaped_error(lua_State* L) {
  std::fprintf(stderr, "Lua error escaped the slot reader: %s\n", lua_tostring(L, -1));
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::istringstream checked(bytes);
  validate_saveslot(checked, "fuzz.dat");

  lua_State* L = luaL_newstate();
  lua_atpanic(L, escaped_error);
  std::istringstream in(bytes);
  read_saveslot_value(L, in);
  if (lua_gettop(L) != 1) {
    std::fprintf(stderr, "stack holds %d values, not 1\n", lua_gettop(L));
    std::abort();
  }
  lua_close(L);
  return 0;
}
