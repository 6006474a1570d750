#pragma once
// The Lua side of the UI library: the global table `ui`, the table of each
// context and of each element, and the shared operations behind their
// functions. Every function logs its failures and returns no result; none
// raises a Lua error of its own.
#include <lua.hpp>
#include <string>

namespace lui {

// Sets the global `table_name` to the table of UI functions and constants.
void register_functions(lua_State* L, const std::string& table_name);

// _G[ctx] = a new table of the context's closures.
void make_context_table(lua_State* L, const std::string& ctx);
// _G[ctx][elem] = a new table of the element's closures; nothing when
// _G[ctx] is not a table. The stack stays as it was.
void make_element_table(lua_State* L, const std::string& ctx, const std::string& elem);
// _G[ctx][elem] = nil, likewise.
void remove_element_table(lua_State* L, const std::string& ctx, const std::string& elem);

// A string, or a number in its text form; anything else is the empty name.
std::string get_name_arg(lua_State* L, int index);
// get_name_arg, or for a table the name in its field "name".
std::string get_element_name_arg(lua_State* L, int index);

// The definition table is on top of the stack.
void script_new_element(lua_State* L, const std::string& ctx, const std::string& elem, double w, double h);
void script_del_element(lua_State* L, const std::string& ctx, const std::string& elem);
void script_hang_element(lua_State* L, const std::string& ctx, const std::string& parent, int anchor, int flip,
                         const std::string& child);
void script_hang_desktop(lua_State* L, const std::string& ctx, int anchor, int flip, const std::string& child);
// The params table is on top of the stack.
void script_control(lua_State* L, const std::string& ctx, const std::string& elem);
// Pushes the properties of the context (empty element name) or of the
// element; the number of results pushed.
int script_get_properties(lua_State* L, const std::string& ctx, const std::string& elem);

}  // namespace lui
