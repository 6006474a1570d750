// A save slot file from arbitrary bytes: listing validates it and the value
// reader takes it whole, pushes exactly one value and raises no Lua error.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <lua.hpp>
#include <string>

#include "saveslot.h"
#include "scratch_folder.h"

namespace {

int escaped_error(lua_State* L) {
  std::fprintf(stderr, "Lua error escaped the slot reader: %s\n", lua_tostring(L, -1));
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = scratch_folder("saveslot");
  const std::string path = folder + saveslot_filename(0);
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
  list_saveslots(folder);

  lua_State* L = luaL_newstate();
  lua_atpanic(L, escaped_error);
  push_saveslot_file_value(L, path);
  if (lua_gettop(L) != 1) {
    std::fprintf(stderr, "stack holds %d values, not 1\n", lua_gettop(L));
    std::abort();
  }
  lua_close(L);
  return 0;
}
