#include "game.h"

#include <cstring>

#include "util/loader.h"
#include "util/log.h"

namespace game {

namespace {

// A copy of a name, kept while the caller's text may be gone. Names of
// ordinary length stay inline, so keeping one allocates and frees nothing.
class kept_name {
 public:
  void assign(std::string_view name) {
    size_ = name.size();
    if (size_ <= sizeof(inline_))
      std::memcpy(inline_, name.data(), size_);
    else
      long_.assign(name);
  }
  std::string_view view() const { return size_ <= sizeof(inline_) ? std::string_view(inline_, size_) : long_; }

 private:
  char inline_[56];
  size_t size_ = 0;
  std::string long_;
};

// The table and function names of the calls prepared by call_func and not
// yet ended, for the wording of call warnings. Entries are reused, so a call
// allocates nothing once its depth has been reached.
class name_stack {
 public:
  void push(std::string_view table, std::string_view function) {
    if (depth_ == names_.size()) names_.emplace_back();
    names_[depth_].first.assign(table);
    names_[depth_].second.assign(function);
    ++depth_;
  }
  void pop() {
    if (depth_ > 0) --depth_;
  }
  std::string_view table() const { return depth_ > 0 ? names_[depth_ - 1].first.view() : unknown; }
  std::string_view function() const { return depth_ > 0 ? names_[depth_ - 1].second.view() : unknown; }

 private:
  static constexpr std::string_view unknown = "<unknown>";
  std::vector<std::pair<kept_name, kept_name>> names_;
  size_t depth_ = 0;
};

// Never destroyed: a call may still end during the exit of the process.
name_stack& call_names = *new name_stack;

int index_protected(lua_State* L) {
  lua_gettable(L, 1);
  return 1;
}

int assign_protected(lua_State* L) {
  lua_settable(L, 1);
  return 0;
}

// Always a table: Lua makes it so, and no script can replace it.
void push_globals(lua_State* L) { lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS); }

// Pushes object[key], the object being the value on top and `object_type`
// its type, as Lua's own indexing gives it, metamethods included, and returns
// the type of the value pushed. An error (indexing a number, a failing
// __index) comes back as LUA_TNONE with its text and nothing pushed, instead
// of unwinding into engine code. The common cases, a key present in a table
// or a table without a metatable, are read directly: they cannot fail.
int get_field(lua_State* L, int object_type, std::string_view key, std::string& error) {
  if (object_type == LUA_TTABLE) {
    lua_pushlstring(L, key.data(), key.size());
    lua_rawget(L, -2);
    // A present key never reaches __index.
    int type = lua_type(L, -1);
    if (type != LUA_TNIL || !lua_getmetatable(L, -2)) return type;
    lua_pop(L, 2);
  }
  lua_pushcfunction(L, index_protected);
  lua_pushvalue(L, -2);
  lua_pushlstring(L, key.data(), key.size());
  if (lua_pcall(L, 2, 1, 0) == LUA_OK) return lua_type(L, -1);
  error = pop_error_text(L);
  return LUA_TNONE;
}

// object[key] = the value on top, which is popped; false with the error text.
bool set_field(lua_State* L, int object, std::string_view key, std::string& error) {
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

std::string script_path(const std::string& name) { return "game/" + name + ".lua"; }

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
  int lib_type = get_field(L, LUA_TTABLE, "LIB", error);
  if (lib_type == LUA_TNONE) lua_pushnil(L);
  int lib = top + 2;
  // An entry that cannot be read counts as absent: the file runs.
  int entry = get_field(L, lib_type, path, error);
  bool included = entry != LUA_TNONE && entry != LUA_TNIL;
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

void include(lua_State* L, const std::string& name) { include_file(L, script_path(name)); }

void include_lib(lua_State* L, const std::string& name) { include_file(L, script_path("lib/" + name)); }

int call_func(lua_State* L, std::string_view table, std::string_view function) {
  call_names.push(table, function);
  std::string error;
  push_globals(L);
  int type = get_field(L, LUA_TTABLE, table, error);
  if (type == LUA_TNONE || type == LUA_TNIL) {
    lua_pop(L, type == LUA_TNIL ? 2 : 1);
    call_names.pop();
    log_line('*', "game call func fatal: couldn't find table ``", table, "''");
    if (type == LUA_TNONE) log_line('*', "--- ", error);
    return -1;
  }
  type = get_field(L, type, function, error);
  if (type == LUA_TNONE || type == LUA_TNIL) {
    lua_pop(L, type == LUA_TNIL ? 3 : 2);
    call_names.pop();
    log_line('*', "game call func fatal: couldn't find function ``", function, "'' in table ``", table, "''");
    if (type == LUA_TNONE) log_line('*', "--- ", error);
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

}  // namespace game
