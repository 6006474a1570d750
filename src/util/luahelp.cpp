/*
 * Reads and writes fields of Lua tables as C++ values, and finds nested tables by path. The table_
 * functions expect the table on top of the stack and leave the stack as they found it: readers pop
 * what push_field pushed, and writers push a value that set_field consumes. get_faces, get_strings
 * and get_string_map walk the table on top itself. A field that is absent or of the wrong kind
 * gives the caller's default or an empty result. get_path_table differs in leaving its result on
 * the stack.
 */
#include "util/luahelp.h"

#include <cmath>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>

#include "util/log.h"
#include "util/mesh.h"
#include "util/stringutil.h"

namespace luahelp {
namespace {

// Pushes t[key] for the table on top.
void push_field(lua_State* L, const std::string& key) {
  // Pushing the key moves the table from -1 to -2. lua_gettable then swaps the key for the value,
  // so the caller has exactly one value to pop.
  lua_pushstring(L, key.c_str());
  lua_gettable(L, -2);
}

// Stores the value on top at t[key] for the table beneath it.
void set_field(lua_State* L, const std::string& key) {
  // The stack goes from table, value to table, value, key; the insert makes it table, key, value,
  // the order lua_settable wants. That call pops both and leaves the table on top.
  lua_pushstring(L, key.c_str());
  lua_insert(L, -2);
  lua_settable(L, -3);
}

// A character that is not a hex digit counts as 0, so a bad digit in a colour passes without a
// warning.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

// Needs two characters from `at` on. "80" gives (16 * 8 + 0) / 255, about 0.502.
float hex_pair(const std::string& text, size_t at) {
  return static_cast<float>((16.0 * hex_digit(text[at]) + hex_digit(text[at + 1])) / 255.0);
}

void warn_color(const std::string& text) {
  log_line('!', "luahelp table getfcolor warning: improperly formatted color string ``", text, "''");
}

}  // namespace

std::string table_get_string(lua_State* L, const std::string& key, const std::string& default_value) {
  push_field(L, key);
  // lua_isstring also accepts numbers, which lua_tostring converts in place; that changes only the
  // pushed copy, not the table's field. The text is copied before the pop, since Lua may free the
  // string afterwards.
  std::string result = lua_isstring(L, -1) ? std::string(lua_tostring(L, -1)) : default_value;
  lua_pop(L, 1);
  return result;
}

double table_get_number(lua_State* L, const std::string& key, double default_value) {
  push_field(L, key);
  // A string that reads as a number, such as "12", is accepted too.
  double result = lua_isnumber(L, -1) ? lua_tonumberx(L, -1, nullptr) : default_value;
  lua_pop(L, 1);
  return result;
}

bool table_get_bool(lua_State* L, const std::string& key, bool default_value) {
  push_field(L, key);
  // Stricter than Lua's own truth test: a number or string gives the default instead of counting
  // as true.
  bool result = lua_type(L, -1) == LUA_TBOOLEAN ? lua_toboolean(L, -1) != 0 : default_value;
  lua_pop(L, 1);
  return result;
}

int table_get_int(lua_State* L, const std::string& key, int default_value) {
  // Fractions are cut toward zero: 2.9 gives 2 and -2.9 gives -2.
  return truncate_to_int(table_get_number(L, key, default_value));
}

std::pair<double, double> table_get_vec2(lua_State* L, const std::string& name,
                                         const std::pair<double, double>& default_value) {
  // Each component falls back by itself, so a table with only the "_x" field keeps the default's
  // second value.
  return {table_get_number(L, name + "_x", default_value.first),
          table_get_number(L, name + "_y", default_value.second)};
}

vecco<double, 3> table_get_vec3(lua_State* L, const std::string& name, const vecco<double, 3>& default_value) {
  return vecco<double, 3>{{table_get_number(L, name + "_x", default_value[0]),
                           table_get_number(L, name + "_y", default_value[1]),
                           table_get_number(L, name + "_z", default_value[2])}};
}

fcolor table_get_fcolor(lua_State* L, const std::string& name, const fcolor& default_value) {
  std::string text = table_get_string(L, name, "");
  // A string of 6 or 8 characters wins over the separate component fields. Any other non-empty
  // string is warned about, and the components are then read as if it were absent.
  if (text.size() == 6 || text.size() == 8) return parse_fcolor(text);
  if (!text.empty()) warn_color(text);
  return {static_cast<float>(table_get_number(L, name + "_r", default_value.r)),
          static_cast<float>(table_get_number(L, name + "_g", default_value.g)),
          static_cast<float>(table_get_number(L, name + "_b", default_value.b)),
          static_cast<float>(table_get_number(L, name + "_a", default_value.a))};
}

int table_get_faces(lua_State* L, const std::string& key) {
  push_field(L, key);
  int faces = get_faces(L);
  lua_pop(L, 1);
  return faces;
}

std::set<std::string> table_get_strings(lua_State* L, const std::string& key) {
  push_field(L, key);
  std::set<std::string> strings = get_strings(L);
  lua_pop(L, 1);
  return strings;
}

int get_faces(lua_State* L) {
  if (!lua_istable(L, -1)) return 0;
  int faces = 0;
  lua_pushnil(L);
  // lua_next takes the key on top and pushes the next key and value. Popping just the value leaves
  // the key for the next round; at the end the key is gone as well, so the table is back on top.
  while (lua_next(L, -2)) {
    if (lua_isstring(L, -1))
      faces |= mesh_get_cube_face(lua_tostring(L, -1));
    else
      log_line('!', "luahelp getfaces warning: encountered non-string element, skipping");
    lua_pop(L, 1);
  }
  return faces;
}

std::set<std::string> get_strings(lua_State* L) {
  std::set<std::string> strings;
  if (!lua_istable(L, -1)) return strings;
  lua_pushnil(L);
  while (lua_next(L, -2)) {
    if (lua_isstring(L, -1))
      strings.insert(lua_tostring(L, -1));
    else
      log_line('!', "luahelp getstrings warning: encountered non-string element, skipping");
    lua_pop(L, 1);
  }
  return strings;
}

// Flattens the table on top into text pairs: true becomes "1", numbers go through
// double_to_string, and strings are kept. Entries that are false, or whose key or value is of
// another type, are left out. The keys 1 and "1" end up as the same text, and the one visited
// later wins.
void get_string_map(lua_State* L, std::map<std::string, std::string>& map) {
  map.clear();
  if (!lua_istable(L, -1)) return;
  lua_pushnil(L);
  while (lua_next(L, -2)) {
    int value_type = lua_type(L, -1);
    bool value_ok = value_type == LUA_TBOOLEAN || lua_isstring(L, -1);
    if (lua_isstring(L, -2) && value_ok && !(value_type == LUA_TBOOLEAN && !lua_toboolean(L, -1))) {
      // Converting the key itself would confuse lua_next; convert a copy.
      lua_pushvalue(L, -2);
      std::string key = lua_tostring(L, -1);
      lua_pop(L, 1);
      std::string value;
      if (value_type == LUA_TBOOLEAN)
        value = "1";
      else if (value_type == LUA_TNUMBER)
        value = double_to_string(lua_tonumberx(L, -1, nullptr));
      else
        value = lua_tostring(L, -1);
      map[key] = value;
    }
    lua_pop(L, 1);
  }
}

void table_set_string(lua_State* L, const std::string& key, const std::string& value) {
  lua_pushstring(L, value.c_str());
  set_field(L, key);
}

void table_set_number(lua_State* L, const std::string& key, double value) {
  lua_pushnumber(L, value);
  set_field(L, key);
}

void table_set_bool(lua_State* L, const std::string& key, bool value) {
  lua_pushboolean(L, value ? 1 : 0);
  set_field(L, key);
}

void table_set_vec3(lua_State* L, const std::string& name, const vecco<double, 3>& value) {
  table_set_number(L, name + "_x", value[0]);
  table_set_number(L, name + "_y", value[1]);
  table_set_number(L, name + "_z", value[2]);
}

void table_set_new_table(lua_State* L, const std::string& key) {
  lua_newtable(L);
  set_field(L, key);
}

void table_set_nil(lua_State* L, const std::string& key) {
  lua_pushnil(L);
  set_field(L, key);
}

int truncate_to_int(double value) {
  // NaN fails both range comparisons below and would reach the cast, which is undefined for it.
  if (std::isnan(value)) return 0;
  value = std::trunc(value);
  // Casting a double outside int's range is undefined, so such values stop at the limits: 3e9
  // gives 2147483647, and the infinities are covered too.
  if (value <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  if (value >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(value);
}

// "ff8000" gives red 1, green 128 / 255 and blue 0 with alpha 1; eight characters supply the alpha
// as the last pair. Any other length gives zero in all four channels.
fcolor parse_fcolor(const std::string& text) {
  if (text.size() == 6) return {hex_pair(text, 0), hex_pair(text, 2), hex_pair(text, 4), 1.0f};
  if (text.size() == 8) return {hex_pair(text, 0), hex_pair(text, 2), hex_pair(text, 4), hex_pair(text, 6)};
  warn_color(text);
  return {0.0f, 0.0f, 0.0f, 0.0f};
}

// Follows a null-terminated list of names down from the globals and pushes one value: the last
// table, or nil when a step is not a table. With no segments it pushes nothing, so a caller must
// not pop in that case.
void get_path_table(lua_State* L, const char* const* segments) {
  if (!segments || !segments[0]) {
    log_line('*', "luahelp get path table fatal: didn't pass any path segments in, not pushing anything");
    return;
  }
  // The height before the first push; the failure paths return to it, so whatever was pushed so
  // far is dropped before the nil.
  int base = lua_gettop(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
  lua_getfield(L, -1, segments[0]);
  if (!lua_istable(L, -1)) {
    log_line('*', "luahelp get path table fatal: global ", segments[0], " isn't a table");
    // One nil, so the caller never stores into the table of globals instead.
    lua_settop(L, base);
    lua_pushnil(L);
    return;
  }
  for (const char* const* segment = segments + 1; *segment; ++segment) {
    lua_getfield(L, -1, *segment);
    if (!lua_istable(L, -1)) {
      log_line('!', "luahelp get path table fatal: couldn't get subpath ``", *segment, "''");
      log_line('!', "--- fullpath is: ");
      for (const char* const* part = segments; *part; ++part) log_line('!', "--- ``", *part, "''");
      // One nil in place of the tables walked, so the caller never stores
      // into a value that is not a table.
      lua_settop(L, base);
      lua_pushnil(L);
      return;
    }
    // Puts the subtable in its parent's place, so the stack holds just the globals and the current
    // table at any depth.
    lua_replace(L, -2);
  }
  // Drop the table of globals from under the result.
  lua_remove(L, -2);
}

}  // namespace luahelp
