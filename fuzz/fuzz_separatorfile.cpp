// The separator-file reader over arbitrary text. The first byte picks the
// separator and the flags. Every field fits a line, no field holds a NUL,
// and the Lua form pushes exactly one table of as many rows.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <lua.hpp>
#include <sstream>
#include <string>

#include "fuzz_check.h"
#include "util/separatorfile.h"

namespace {

int escaped_error(lua_State* L) {
  std::fprintf(stderr, "Lua error escaped: %s\n", lua_tostring(L, -1));
  std::abort();
}

// A state of its own per input: whatever a run leaves is freed with it, so
// the leak checker sees every input balanced.
struct fresh_state {
  fresh_state() : L(luaL_newstate()) { lua_atpanic(L, escaped_error); }
  ~fresh_state() { lua_close(L); }
  lua_State* L;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char separators[] = {',', ' ', ';', '\t', '/', '"', '\\', '\n'};
  const char separator = separators[data[0] & 7];
  const bool trim = data[0] & 8, keep_empties = data[0] & 16;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  std::istringstream in(text);
  separator_rows rows;
  load_separator_file_into_string_vector(rows, in, separator, trim, keep_empties, "fuzz.csv");
  check(!rows.empty(), "no row at all");
  for (const auto& row : rows)
    for (const std::string& field : row) {
      check(field.size() <= 4093, "field longer than a line");
      check(field.find('\0') == std::string::npos, "NUL inside a field");
    }

  fresh_state fresh;
  lua_State* L = fresh.L;
  int top = lua_gettop(L);
  std::istringstream again(text);
  check(load_separator_file_into_lua_table(L, again, separator, trim, keep_empties, "fuzz.csv") == 1, "not 1 result");
  check(lua_gettop(L) == top + 1 && lua_istable(L, -1), "not one table pushed");
  check(lua_rawlen(L, -1) == rows.size(), "row count differs from the vector form");
  lua_settop(L, top);
  return 0;
}
