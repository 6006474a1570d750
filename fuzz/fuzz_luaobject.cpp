// The Lua value reader over arbitrary bytes: exactly one value is pushed, no
// Lua error escapes, and what was read writes and reads back to the same size.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <lua.hpp>
#include <sstream>
#include <streambuf>
#include <string>

#include "util/luaobject.h"

namespace {

// A Lua error outside a protected call ends up here.
int escaped_error(lua_State* L) {
  std::fprintf(stderr, "Lua error escaped the reader: %s\n", lua_tostring(L, -1));
  std::abort();
}

// A state of its own per input: whatever a run leaves is freed with it, so
// the leak checker sees every input balanced.
struct fresh_state {
  fresh_state() : L(luaL_newstate()) { lua_atpanic(L, escaped_error); }
  ~fresh_state() { lua_close(L); }
  lua_State* L;
};

// A stream that cannot seek, so the reader cannot know how many bytes remain.
struct forward_only : std::streambuf {
  explicit forward_only(const std::string& bytes) : data(bytes) { setg(&data[0], &data[0], &data[0] + data.size()); }
  std::string data;
};

void read_one(lua_State* L, std::istream& in) {
  int top = lua_gettop(L);
  luahelp::fget_lua_object(L, in);
  if (lua_gettop(L) != top + 1) {
    std::fprintf(stderr, "stack grew by %d, not 1\n", lua_gettop(L) - top);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fresh_state fresh;
  lua_State* L = fresh.L;
  const int top = lua_gettop(L);
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  std::istringstream seekable(bytes);
  read_one(L, seekable);
  std::ostringstream first;
  luahelp::fput_lua_object(L, -1, first);
  std::istringstream again(first.str());
  read_one(L, again);
  std::ostringstream second;
  luahelp::fput_lua_object(L, -1, second);
  if (first.str().size() != second.str().size()) {
    std::fprintf(stderr, "round trip changed the size: %zu then %zu\n", first.str().size(), second.str().size());
    std::abort();
  }

  forward_only buffer(bytes);
  std::istream forward(&buffer);
  read_one(L, forward);

  lua_settop(L, top);
  return 0;
}
