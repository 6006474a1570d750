// Script API: game reset and reload, the save slots, and Lua values kept in
// files of their own. Slots are 1 to 3 here and 0 to 2 in the play controller.
#include <limits>
#include <lua.hpp>
#include <sstream>
#include <vector>

#include "folders.h"
#include "game.h"
#include "playcontroller.h"
#include "saveslot.h"
#include "script_api.h"
#include "shell_flags.h"
#include "util/filesys.h"
#include "util/loader.h"
#include "util/log.h"
#include "util/luaobject.h"
#include "util/ofstream_atomic.h"

namespace game {

namespace {

// slot - 1 without overflow; the controller refuses whatever is out of range.
int index_of_slot(int slot) { return slot == std::numeric_limits<int>::min() ? slot : slot - 1; }

int slot_argument(lua_State* L) { return index_of_slot(arg_integer(L, 1, 1)); }

// A path from a script stays inside the working folder: relative, without
// ".." components or NUL bytes. Returns the reason for a refusal, or "".
std::string path_refusal(const std::string& path) {
  if (path.empty()) return "empty path";
  if (path.find('\0') != std::string::npos) return "NUL byte in path";
  if (path[0] == '/') return "absolute path";
  size_t start = 0;
  for (;;) {
    size_t end = path.find('/', start);
    if (path.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0)
      return "parent folder in path";
    if (end == std::string::npos) return "";
    start = end + 1;
  }
}

// The path as it may appear in a log line.
std::string printable(const std::string& path) {
  std::string out;
  for (char c : path) out += c == '\0' ? std::string("\\0") : std::string(1, c);
  return out;
}

}  // namespace

int script_reset_game(lua_State*) {
  reset_flag = true;
  return 0;
}

int script_reload_game(lua_State* L) {
  reload_saveslot = index_of_slot(arg_integer(L, 1, 0));
  reset_flag = true;
  reload_flag = true;
  return 0;
}

int script_get_saveslots(lua_State* L) {
  std::vector<saveslot_entry> entries;
  if (playcontroller_instance) entries = playcontroller_instance->get_saveslots();
  lua_createtable(L, static_cast<int>(entries.size()), 0);
  for (size_t i = 0; i < entries.size(); ++i) {
    lua_createtable(L, 0, 2);
    lua_pushlstring(L, entries[i].filename.data(), entries[i].filename.size());
    lua_setfield(L, -2, "filename");
    lua_pushboolean(L, entries[i].active);
    lua_setfield(L, -2, "active");
    lua_rawseti(L, -2, static_cast<int>(i) + 1);
  }
  return 1;
}

int script_load_saveslot(lua_State* L) {
  int index = slot_argument(L);
  if (playcontroller_instance) playcontroller_instance->load_saveslot(index, L);
  return 0;
}

// True when the slot was replaced; else false and why, so that a script can
// tell the player.
int script_save_saveslot(lua_State* L) {
  int index = slot_argument(L);
  int error = 0;
  if (playcontroller_instance && playcontroller_instance->save_saveslot(index, L, error)) {
    lua_pushboolean(L, 1);
    return 1;
  }
  lua_pushboolean(L, 0);
  lua_pushstring(L, error != 0 ? write_failure_reason(error).c_str() : "there is no such slot");
  return 2;
}

int script_del_saveslot(lua_State* L) {
  int index = slot_argument(L);
  if (playcontroller_instance) playcontroller_instance->del_saveslot(index);
  return 0;
}

int script_get_saveslot_data(lua_State* L) {
  int index = slot_argument(L);
  std::vector<saveslot_entry> entries;
  if (playcontroller_instance) entries = playcontroller_instance->get_saveslots();
  if (index < 0 || index >= saveslot_count) {
    log_line('*', "script load saveslot fatal: slot id ", index, " out of range");
    return 0;
  }
  std::string name = index < static_cast<int>(entries.size()) ? entries[index].filename : saveslot_filename(index);
  push_saveslot_file_value(L, get_user_folder() + name);
  return 1;
}

int script_save_table(lua_State* L) {
  std::string path = arg_string(L, 1);
  std::string refusal = path_refusal(path);
  if (!refusal.empty()) {
    log_line('*', "script save table fatal: refusing ``", printable(path), "'': ", refusal);
    return 0;
  }
  // The writer would make missing folders; a script's file goes only where a folder is.
  std::string folder = string_through_last(path, '/');
  if (!folder.empty() && !path_exists(folder)) {
    log_line('!', "script save table warning: couldn't open ``", path, "''");
    return 0;
  }
  lua_settop(L, 2);
  ofstream_atomic out(path, std::ios::out | std::ios::binary);
  luahelp::fput_lua_object(L, 2, out);
  // A failed open or write keeps the old file; the writer logs it.
  out.close();
  return 0;
}

int script_load_table(lua_State* L) {
  std::string name = arg_string(L, 1);
  std::string refusal = path_refusal(name);
  if (!refusal.empty()) {
    log_line('*', "script load table fatal: refusing ``", printable(name), "'': ", refusal);
    lua_pushnil(L);
    return 1;
  }
  std::vector<char> bytes;
  if (!loader_instance || loader_instance->read(bytes, name) != 0) {
    lua_pushnil(L);
    return 1;
  }
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  luahelp::fget_lua_object(L, in);
  return 1;
}

void register_script_api_reset(lua_State* L) {
  static const luaL_Reg functions[] = {
      {"save_table", script_save_table},
      {"load_table", script_load_table},
      {"reset_game", script_reset_game},
      {"reload_game", script_reload_game},
      {"get_saveslots", script_get_saveslots},
      {"load_saveslot", script_load_saveslot},
      {"get_saveslot_data", script_get_saveslot_data},
      {"save_saveslot", script_save_saveslot},
      {"del_saveslot", script_del_saveslot},
      {nullptr, nullptr},
  };
  register_globals(L, functions);
}

}  // namespace game
