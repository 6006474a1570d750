#include "game.h"

#include <cmath>
#include <limits>

#include "script_api.h"
#include "util/loader.h"
#include "util/log.h"

namespace game {

namespace {

// The table and function names of the calls prepared by call_func and not
// yet ended, for the wording of call warnings. Entries are reused, so a call
// allocates nothing once its names have been seen.
class name_stack {
 public:
  void push(const std::string& table, const std::string& function) {
    if (depth_ == names_.size()) names_.emplace_back();
    names_[depth_].first.assign(table);
    names_[depth_].second.assign(function);
    ++depth_;
  }
  void pop() {
    if (depth_ > 0) --depth_;
  }
  const std::string& table() const { return depth_ > 0 ? names_[depth_ - 1].first : unknown_; }
  const std::string& function() const { return depth_ > 0 ? names_[depth_ - 1].second : unknown_; }

 private:
  std::vector<std::pair<std::string, std::string>> names_;
  size_t depth_ = 0;
  const std::string unknown_ = "<unknown>";
};

// Never destroyed: a call may still end during the exit of the process.
name_stack& call_names = *new name_stack;

const char* const library_scripts[] = {"std", "rn", "debug", "class", "matrix", "color", "memoize", "bitops", "crc32"};

int index_protected(lua_State* L) {
  lua_gettable(L, 1);
  return 1;
}

int assign_protected(lua_State* L) {
  lua_settable(L, 1);
  return 0;
}

void push_globals(lua_State* L) { lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS); }

// Pushes object[key] (object an absolute index) as Lua's own indexing gives
// it, metamethods included, but an error (indexing a number, a failing
// __index) comes back as false with its text and nothing pushed, instead of
// unwinding into engine code. The common case, a table without a metatable,
// is read directly: it cannot fail.
bool get_field(lua_State* L, int object, const std::string& key, std::string& error) {
  if (lua_type(L, object) == LUA_TTABLE) {
    bool plain = !lua_getmetatable(L, object);
    if (!plain) lua_pop(L, 1);
    lua_pushlstring(L, key.data(), key.size());
    lua_rawget(L, object);
    // A present key never reaches __index.
    if (plain || !lua_isnil(L, -1)) return true;
    lua_pop(L, 1);
  }
  lua_pushcfunction(L, index_protected);
  lua_pushvalue(L, object);
  lua_pushlstring(L, key.data(), key.size());
  if (lua_pcall(L, 2, 1, 0) == LUA_OK) return true;
  error = pop_error_text(L);
  return false;
}

// object[key] = the value on top, which is popped; false with the error text.
bool set_field(lua_State* L, int object, const std::string& key, std::string& error) {
  lua_pushcfunction(L, assign_protected);
  lua_pushvalue(L, object);
  lua_pushlstring(L, key.data(), key.size());
  lua_pushvalue(L, -4);
  lua_remove(L, -5);
  if (lua_pcall(L, 3, 0, 0) == LUA_OK) return true;
  error = pop_error_text(L);
  return false;
}

}  // namespace

void register_globals(lua_State* L, const luaL_Reg* functions) {
  for (; functions->name; ++functions) {
    lua_pushcclosure(L, functions->func, 0);
    lua_setglobal(L, functions->name);
  }
}

void register_script_api(lua_State* L) {
  register_script_api_rn(L);
  register_script_api_log(L);
  register_script_api_files(L);
  register_script_api_reset(L);

  push_globals(L);
  lua_newtable(L);
  lua_setfield(L, -2, "LIB");
  lua_pop(L, 1);

  for (const char* name : library_scripts) include_lib(L, name);
}

std::string pop_error_text(lua_State* L) {
  int type = lua_type(L, -1);
  if (type == LUA_TNONE) return "";
  std::string text;
  if (type == LUA_TSTRING || type == LUA_TNUMBER) {
    size_t length = 0;
    const char* bytes = lua_tolstring(L, -1, &length);
    text.assign(bytes, length);
  } else if (type != LUA_TNIL) {
    text = lua_typename(L, type);
  }
  lua_pop(L, 1);
  return text;
}

bool run_chunk(lua_State* L, const std::vector<char>& bytes, const std::string& chunk_name, std::string& error) {
  if (luaL_loadbuffer(L, bytes.data(), bytes.size(), chunk_name.c_str()) != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK) {
    error = pop_error_text(L);
    return false;
  }
  return true;
}

int include_file(lua_State* L, const std::string& path) {
  int top = lua_gettop(L);
  std::string error;
  push_globals(L);
  if (!get_field(L, top + 1, "LIB", error)) lua_pushnil(L);
  int lib = top + 2;
  // An entry that cannot be read counts as absent: the file runs.
  bool included = get_field(L, lib, path, error) && !lua_isnil(L, -1);
  if (!included) {
    std::vector<char> bytes;
    if (!loader_instance || loader_instance->read(bytes, path) != 0) {
      log_line('!', "script include fatal: couldn't include ``", path, "''");
    } else if (!run_chunk(L, bytes, path, error)) {
      log_line('!', "game script include warning: couldn't dofile ``", path, "''");
      log_line('!', "--- ", error);
    } else {
      lua_pushboolean(L, 1);
      if (!set_field(L, lib, path, error)) {
        log_line('!', "game script include warning: couldn't mark ``", path, "'' in LIB");
        log_line('!', "--- ", error);
      }
    }
  }
  lua_settop(L, top);
  return 0;
}

void include(lua_State* L, const std::string& name) { include_file(L, "game/" + name + ".lua"); }

void include_lib(lua_State* L, const std::string& name) { include_file(L, "game/lib/" + name + ".lua"); }

int call_func(lua_State* L, const std::string& table, const std::string& function) {
  call_names.push(table, function);
  std::string error;
  push_globals(L);
  int globals = lua_gettop(L);
  bool found = get_field(L, globals, table, error);
  if (!found || lua_isnil(L, -1)) {
    lua_pop(L, found ? 2 : 1);
    call_names.pop();
    log_line('*', "game call func fatal: couldn't find table ``", table, "''");
    if (!found) log_line('*', "--- ", error);
    return -1;
  }
  found = get_field(L, globals + 1, function, error);
  if (!found || lua_isnil(L, -1)) {
    lua_pop(L, found ? 3 : 2);
    call_names.pop();
    log_line('*', "game call func fatal: couldn't find function ``", function, "'' in table ``", table, "''");
    if (!found) log_line('*', "--- ", error);
    return -1;
  }
  return 0;
}

int call(lua_State* L, int nargs, int nresults) {
  if (lua_pcall(L, nargs, nresults, 0) == LUA_OK) return 0;
  std::string error = pop_error_text(L);
  log_line('!', "game call warning: error calling method ", call_names.table(), ".", call_names.function(), " (has ",
           nargs, " params)");
  log_line('!', "--- ", error);
  return -1;
}

void call_end(lua_State* L) {
  call_names.pop();
  lua_pop(L, 2);
}

std::string traceback(lua_State* L) {
  if (call_func(L, "debug", "traceback") != 0) return "";
  std::string text;
  if (call(L, 0, 1) == 0) text = pop_error_text(L);
  call_end(L);
  return text;
}

std::string arg_string(lua_State* L, int index) {
  size_t length = 0;
  const char* text = luaL_optlstring(L, index, "", &length);
  return std::string(text, length);
}

double arg_number(lua_State* L, int index, double fallback) { return luaL_optnumber(L, index, fallback); }

int arg_integer(lua_State* L, int index, int fallback) {
  double value = luaL_optnumber(L, index, fallback);
  if (std::isnan(value)) return 0;
  value = std::trunc(value);
  if (value <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  if (value >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(value);
}

bool arg_bool(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }

}  // namespace game
