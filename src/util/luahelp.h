#pragma once
// Reading and writing the Lua tables that configure the game's objects.
// Every operation works on the table on top of the stack and leaves the
// stack as it found it, except get_path_table, which pushes its result.
// A vector key "name" stands for "name_x", "name_y" (and "name_z"); a colour
// key is a hex string of 6 or 8 digits at "name" itself, or "name_r" to "name_a".
// The getters index the top value, so the caller makes sure it is a table.
#include <lua.hpp>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "util/fcolor.h"
#include "util/vecco.h"

namespace luahelp {

// Strings and numbers read as strings (cut at a zero byte); numbers and numeric
// strings as numbers; only booleans as booleans. Anything else gives the default.
std::string table_get_string(lua_State* L, const std::string& key, const std::string& default_value);
double table_get_number(lua_State* L, const std::string& key, double default_value);
bool table_get_bool(lua_State* L, const std::string& key, bool default_value);
// table_get_number truncated toward zero and saturated to an int (NaN gives 0).
int table_get_int(lua_State* L, const std::string& key, int default_value);
std::pair<double, double> table_get_vec2(lua_State* L, const std::string& name,
                                         const std::pair<double, double>& default_value);
vecco<double, 3> table_get_vec3(lua_State* L, const std::string& name, const vecco<double, 3>& default_value);
fcolor table_get_fcolor(lua_State* L, const std::string& name, const fcolor& default_value);
int table_get_faces(lua_State* L, const std::string& key);
std::set<std::string> table_get_strings(lua_State* L, const std::string& key);

// The OR of the face bits named by the values of the table on top; 0 when
// the top is not a table.
int get_faces(lua_State* L);
// The string values of the table on top, sorted and without duplicates.
std::set<std::string> get_strings(lua_State* L);
// The pairs whose key is a string or number and whose value is a string, a
// number or true; numbers become six-decimal text, true becomes "1".
void get_string_map(lua_State* L, std::map<std::string, std::string>& map);

void table_set_string(lua_State* L, const std::string& key, const std::string& value);
void table_set_number(lua_State* L, const std::string& key, double value);
void table_set_bool(lua_State* L, const std::string& key, bool value);
void table_set_vec3(lua_State* L, const std::string& name, const vecco<double, 3>& value);
void table_set_new_table(lua_State* L, const std::string& key);
void table_set_nil(lua_State* L, const std::string& key);

// A number truncated toward zero, saturated to an int; NaN gives 0.
int truncate_to_int(double value);

// "rrggbb" (alpha 1) or "rrggbbaa"; other lengths log a warning and give 0, 0, 0, 0.
fcolor parse_fcolor(const std::string& text);

// Pushes the global table named by the path (segments ended by a null
// entry). When a segment is missing or not a table, it logs and pushes one
// nil instead; with no segment at all it logs and pushes nothing.
void get_path_table(lua_State* L, const char* const* segments);

// Calls each(i) with element i (1-based, up to the raw length) of the list at
// the key of the table on top of the stack, popping each element again and then the
// list. A value that is not a table is an empty list.
template <typename Each>
void for_each_list_element(lua_State* L, const char* key, Each each) {
  lua_getfield(L, -1, key);
  const int count = lua_istable(L, -1) ? static_cast<int>(lua_rawlen(L, -1)) : 0;
  for (int i = 1; i <= count; ++i) {
    lua_rawgeti(L, -1, i);
    each(i);
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
}

}  // namespace luahelp
