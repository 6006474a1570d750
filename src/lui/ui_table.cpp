/*
 * Lets Lua scripts work on UI contexts and elements by name. The functions come in three sets, for
 * the ui table, a context's table and an element's table; the last two keep names as upvalues
 * instead of taking them as arguments. Most end in a shared script_ function that looks the
 * context up at each call, so a closure kept after its context is gone logs a line. Adding,
 * deleting, hanging and control go through the context's queue_ calls, while properties and
 * mouseover are answered at once. A context's table must exist before its element tables can be
 * stored.
 */
#include "lui/ui_table.h"

#include <cmath>
#include <limits>
#include <map>

#include "lui/color.h"
#include "lui/context.h"
#include "lui/element.h"
#include "lui/font.h"
#include "util/log.h"
#include "util/luahelp.h"

namespace lui {

namespace {

// Any value but a number or numeric string counts as 0.
double number_arg(lua_State* L, int index) { return lua_tonumberx(L, index, nullptr); }

// Truncated toward zero; a value no int holds (NaN included) becomes -1,
// which no anchor or flip is, so the hang is refused where it is carried out.
int index_arg(lua_State* L, int index) {
  double value = std::trunc(number_arg(L, index));
  // The range test is negated because every comparison with NaN is false: asking whether the value
  // is out of range would let NaN through to the cast, which is undefined for it. 2.9 gives 2, and
  // 3e9 gives -1.
  if (!(value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max())) return -1;
  return static_cast<int>(value);
}

std::string upvalue_name(lua_State* L, int upvalue) { return get_name_arg(L, lua_upvalueindex(upvalue)); }

void set_function(lua_State* L, const char* key, lua_CFunction function) {
  lua_pushcfunction(L, function);
  lua_setfield(L, -2, key);
}

void set_closure(lua_State* L, const char* key, lua_CFunction function, const std::string& first,
                 const std::string* second) {
  // The order of the pushes fixes the upvalue numbers: first becomes 1, second becomes 2.
  // lua_pushcclosure pops them and leaves the function on top, so the table is at -2 again for
  // lua_setfield.
  lua_pushlstring(L, first.data(), first.size());
  if (second) lua_pushlstring(L, second->data(), second->size());
  lua_pushcclosure(L, function, second ? 2 : 1);
  lua_setfield(L, -2, key);
}

void set_integer(lua_State* L, const char* key, int value) {
  lua_pushnumber(L, value);
  lua_setfield(L, -2, key);
}

// The functions of the ui table.

int ui_add_element(lua_State* L) {
  // The definition table must be the script's last argument, because script_new_element reads it
  // from the top of the stack. The argument readers pop whatever they push, so it is still there.
  script_new_element(L, get_name_arg(L, 1), get_name_arg(L, 2), number_arg(L, 3), number_arg(L, 4));
  return 0;
}

int ui_hang(lua_State* L) {
  script_hang_element(L, get_name_arg(L, 1), get_element_name_arg(L, 2), index_arg(L, 3), index_arg(L, 4),
                      get_element_name_arg(L, 5));
  return 0;
}

int ui_hang_desktop(lua_State* L) {
  script_hang_desktop(L, get_name_arg(L, 1), index_arg(L, 2), index_arg(L, 3), get_element_name_arg(L, 4));
  return 0;
}

int ui_get_properties(lua_State* L) {
  // A missing element argument becomes the empty name, which script_get_properties answers with
  // the properties of the context itself.
  const std::string element_name = lua_gettop(L) < 2 ? std::string() : get_name_arg(L, 2);
  return script_get_properties(L, get_name_arg(L, 1), element_name);
}

int ui_register_font(lua_State* L) {
  // The lua_settop below drops extra arguments and fills a missing one with nil, so index 2 is
  // also the top of the stack when register_font is handed L.
  const std::string name = get_name_arg(L, 1);
  // A damaged font file must not stop the script that registers it.
  lua_settop(L, 2);
  if (!lua_istable(L, 2)) {
    log_line('*', "register font fatal: not a table; font ``", name, "'' not registered");
    return 0;
  }
  register_font(name, L);
  return 0;
}

int ui_register_color(lua_State* L) {
  // A component that is left out reads as 0, the fourth one included.
  register_color(get_name_arg(L, 1), {static_cast<float>(number_arg(L, 2)), static_cast<float>(number_arg(L, 3)),
                                      static_cast<float>(number_arg(L, 4)), static_cast<float>(number_arg(L, 5))});
  return 0;
}

int ui_control(lua_State* L) {
  script_control(L, get_name_arg(L, 1), get_name_arg(L, 2));
  return 0;
}

int ui_is_mouseover(lua_State* L) {
  const std::string ctx = get_name_arg(L, 1), elem = get_name_arg(L, 2);
  context* c = get_context(ctx);
  if (!c) {
    log_line('*', "script is mouseover fatal: context ``", ctx, "'' not found");
    // No result reads as nil in the script, so a failed lookup can be told from false.
    return 0;
  }
  ref<element> e = c->find_element(elem);
  if (!e) {
    log_line('*', "script is mouseover fatal: couldn't find element ``", elem, "''");
    return 0;
  }
  lua_pushboolean(L, e->mouseover);
  return 1;
}

// The closures of a context table; upvalue 1 is the context name.

int context_add_element(lua_State* L) {
  // Arguments sit one place lower than in ui_add_element, since the context name comes from the
  // upvalue; the definition table still has to be last.
  script_new_element(L, upvalue_name(L, 1), get_name_arg(L, 1), number_arg(L, 2), number_arg(L, 3));
  return 0;
}

int context_del_element(lua_State* L) {
  script_del_element(L, upvalue_name(L, 1), get_name_arg(L, 1));
  return 0;
}

int context_hang(lua_State* L) {
  script_hang_element(L, upvalue_name(L, 1), get_element_name_arg(L, 1), index_arg(L, 2), index_arg(L, 3),
                      get_element_name_arg(L, 4));
  return 0;
}

int context_hang_desktop(lua_State* L) {
  script_hang_desktop(L, upvalue_name(L, 1), index_arg(L, 1), index_arg(L, 2), get_element_name_arg(L, 3));
  return 0;
}

int context_control(lua_State* L) {
  script_control(L, upvalue_name(L, 1), get_element_name_arg(L, 1));
  return 0;
}

int context_get_properties(lua_State* L) {
  const std::string element_name = lua_gettop(L) < 1 ? std::string() : get_element_name_arg(L, 1);
  return script_get_properties(L, upvalue_name(L, 1), element_name);
}

// The closures of an element table; upvalues 1 and 2 are the context and element names.

int element_hang(lua_State* L) {
  // The element that owns the closure is the parent; the third argument names the child.
  script_hang_element(L, upvalue_name(L, 1), upvalue_name(L, 2), index_arg(L, 1), index_arg(L, 2),
                      get_element_name_arg(L, 3));
  return 0;
}

int element_del(lua_State* L) {
  script_del_element(L, upvalue_name(L, 1), upvalue_name(L, 2));
  return 0;
}

int element_get_properties(lua_State* L) { return script_get_properties(L, upvalue_name(L, 1), upvalue_name(L, 2)); }

}  // namespace

void register_functions(lua_State* L, const std::string& table_name) {
  lua_newtable(L);
  set_function(L, "add_element", ui_add_element);
  set_function(L, "hang", ui_hang);
  set_function(L, "hang_desktop", ui_hang_desktop);
  set_function(L, "get_properties", ui_get_properties);
  set_function(L, "register_font", ui_register_font);
  set_function(L, "register_color", ui_register_color);
  set_function(L, "control", ui_control);
  set_function(L, "is_mouseover", ui_is_mouseover);
  // Each constant is its name's position in the array, from a_ul 0 through a_c 4 to a_br 8, and
  // likewise f_none 0 to f_y 3 below. Reordering an array changes the numbers that scripts pass to
  // hang.
  const char* const anchors[] = {"a_ul", "a_u", "a_ur", "a_l", "a_c", "a_r", "a_bl", "a_b", "a_br"};
  for (int a = 0; a < 9; ++a) set_integer(L, anchors[a], a);
  const char* const flips[] = {"f_none", "f_x", "f_xy", "f_y"};
  for (int f = 0; f < 4; ++f) set_integer(L, flips[f], f);
  lua_setglobal(L, table_name.c_str());
}

void make_context_table(lua_State* L, const std::string& ctx) {
  // The globals table is taken from the registry and written raw, so a metatable on _G is not
  // consulted. An existing value under this name is replaced, along with any element tables stored
  // in it.
  lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
  lua_pushlstring(L, ctx.data(), ctx.size());
  lua_newtable(L);
  set_closure(L, "add_element", context_add_element, ctx, nullptr);
  set_closure(L, "del_element", context_del_element, ctx, nullptr);
  set_closure(L, "hang", context_hang, ctx, nullptr);
  set_closure(L, "hang_desktop", context_hang_desktop, ctx, nullptr);
  set_closure(L, "control", context_control, ctx, nullptr);
  set_closure(L, "get_properties", context_get_properties, ctx, nullptr);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

namespace {

// Sets _G[ctx][elem] to what `push` pushes, when _G[ctx] is a table; raw
// accesses, so that no script metamethod runs.
template <typename Push>
void set_element_field(lua_State* L, const std::string& ctx, const std::string& elem, Push push) {
  // Six slots cover the deepest point, reached while make_element_table builds a closure: the
  // globals, the context table, the element key, the new table and two upvalues. A push callback
  // that goes deeper needs a larger number here, and each callback must leave exactly one value
  // for lua_rawset.
  lua_checkstack(L, 6);
  lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
  lua_pushlstring(L, ctx.data(), ctx.size());
  lua_rawget(L, -2);
  if (lua_istable(L, -1)) {
    lua_pushlstring(L, elem.data(), elem.size());
    push();
    lua_rawset(L, -3);
  }
  lua_pop(L, 2);
}

}  // namespace

void make_element_table(lua_State* L, const std::string& ctx, const std::string& elem) {
  set_element_field(L, ctx, elem, [&] {
    lua_newtable(L);
    set_closure(L, "hang", element_hang, ctx, &elem);
    set_closure(L, "del", element_del, ctx, &elem);
    set_closure(L, "get_properties", element_get_properties, ctx, &elem);
  });
}

void remove_element_table(lua_State* L, const std::string& ctx, const std::string& elem) {
  set_element_field(L, ctx, elem, [&] { lua_pushnil(L); });
}

std::string get_name_arg(lua_State* L, int index) {
  const int type = lua_type(L, index);
  if (type != LUA_TSTRING && type != LUA_TNUMBER) return std::string();
  // A copy is converted, so a number argument stays a number on the stack.
  lua_pushvalue(L, index);
  size_t length = 0;
  const char* text = lua_tolstring(L, -1, &length);
  // Copied before the pop, after which Lua may collect the converted string. Passing the length
  // keeps embedded zero bytes.
  std::string name(text, length);
  lua_pop(L, 1);
  return name;
}

std::string get_element_name_arg(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TTABLE) return get_name_arg(L, index);
  // The field is pushed, read at -1 and popped, so a definition or params table on top of the
  // stack is back on top for the caller.
  lua_getfield(L, index, "name");
  std::string name = get_name_arg(L, -1);
  lua_pop(L, 1);
  return name;
}

void script_new_element(lua_State* L, const std::string& ctx, const std::string& elem, double w, double h) {
  context* c = get_context(ctx);
  if (!c) {
    log_line('*', "script new element fatal: context ``", ctx, "'' not found");
    return;
  }
  // The element is built right away from the definition table; only its addition to the context is
  // queued.
  ref<element> e = generate_element(c, elem, rpos{w, h, 0}, L);
  if (!e) {
    log_line('*', "script new element fatal: couldn't generate element");
    return;
  }
  c->queue_add(e);
}

void script_del_element(lua_State* L, const std::string& ctx, const std::string& elem) {
  context* c = get_context(ctx);
  if (!c) {
    log_line('*', "script del element fatal: context ``", ctx, "'' not found");
    return;
  }
  c->queue_del(elem, L);
}

void script_hang_element(lua_State*, const std::string& ctx, const std::string& parent, int anchor, int flip,
                         const std::string& child) {
  context* c = get_context(ctx);
  if (!c) {
    log_line('*', "script hang element fatal: context ``", ctx, "'' not found");
    return;
  }
  // Only the context is checked here; the names, the anchor and the flip are passed on as given,
  // even an empty name or -1.
  c->queue_hang(parent, anchor, flip, child);
}

void script_hang_desktop(lua_State*, const std::string& ctx, int anchor, int flip, const std::string& child) {
  context* c = get_context(ctx);
  if (!c) {
    log_line('*', "script hang element fatal: context ``", ctx, "'' not found");
    return;
  }
  c->queue_hang_desktop(anchor, flip, child);
}

void script_control(lua_State* L, const std::string& ctx, const std::string& elem) {
  context* c = get_context(ctx);
  if (!c) {
    log_line('*', "script control fatal: context ``", ctx, "'' not found");
    return;
  }
  std::map<std::string, std::string> params;
  // The table is read now, while it is still on top of the stack, so the queued control works from
  // strings and not from the Lua table.
  luahelp::get_string_map(L, params);
  c->queue_control(elem, params);
}

int script_get_properties(lua_State* L, const std::string& ctx, const std::string& elem) {
  context* c = get_context(ctx);
  if (!c) {
    log_line('*', "script get element fatal: context ``", ctx, "'' not found");
    return 0;
  }
  if (elem.empty()) {
    // The count returned here goes straight back to Lua as the number of results, so
    // get_properties has to leave exactly one value on the stack.
    c->get_properties(L);
    return 1;
  }
  ref<element> e = c->get_element(elem);
  if (!e) {
    log_line('*', "script get element fatal: couldn't find element ``", elem, "''");
    return 0;
  }
  e->get_properties(L);
  return 1;
}

}  // namespace lui
