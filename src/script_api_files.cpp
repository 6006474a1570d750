// Script API: data files, folders, options, switches and achievements.
#include <lua.hpp>
#include <sstream>

#include "folders.h"
#include "game.h"
#include "options_struct.h"
#include "platform_api.h"
#include "script_api.h"
#include "shell_flags.h"
#include "txt_sections.h"
#include "util/filesys.h"
#include "util/loader.h"
#include "util/log.h"
#include "util/separatorfile.h"

namespace game {

namespace {

// The length is passed explicitly, so text containing zero bytes reaches Lua whole instead of
// being cut at the first one.
void push_string(lua_State* L, const std::string& text) { lua_pushlstring(L, text.data(), text.size()); }

// Leaves one array table on top of the stack, in the list's order from index 1. An empty list
// gives an empty table, not nil, so scripts can loop over it without a test.
void push_string_list(lua_State* L, const std::vector<std::string>& list) {
  lua_createtable(L, static_cast<int>(list.size()), 0);
  for (size_t i = 0; i < list.size(); ++i) {
    push_string(L, list[i]);
    // Pops the string just pushed, which brings the table back to the top for the next entry.
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
}

// The bytes of a data file named by a script, or false after the handler's
// fatal line (`what` is the handler's name in the log).
bool read_named_file(const std::string& what, const std::string& name, std::vector<char>& bytes) {
  if (name.empty()) {
    log_line('*', "script ", what, " fatal: no filename passed in");
    return false;
  }
  // A missing loader is reported like a missing file. Testing existence first keeps "could not
  // find" apart from "could not load" in the log.
  if (!loader_instance || !loader_instance->exists(name)) {
    log_line('*', "script ", what, " fatal: could not find ``", name, "''");
    return false;
  }
  // read returns 0 on success; after any other value the caller must not use the bytes.
  if (loader_instance->read(bytes, name) != 0) {
    log_line('*', "script ", what, " fatal: could not load ``", name, "''");
    return false;
  }
  return true;
}

// The tweak options that scripts may test, by key.
bool* tweak_option(const std::string& key) {
  // Null stands both for absent options and for an unknown key, so the caller can't tell the two
  // apart.
  if (!options_instance) return nullptr;
  // Keys match exactly, including case. The result points into options_instance, so it is good
  // only as long as that object lives. An option that scripts should be able to test needs its own
  // line here.
  if (key == "player_invincible") return &options_instance->player_invincible;
  if (key == "disable_mouse_movement") return &options_instance->disable_mouse_movement;
  if (key == "disable_key_toggle") return &options_instance->disable_key_toggle;
  if (key == "enable_quickdraw") return &options_instance->enable_quickdraw;
  if (key == "disable_autosave") return &options_instance->disable_autosave;
  return nullptr;
}

}  // namespace

int script_file_exists(lua_State* L) {
  std::string name = arg_string(L, 1);
  // An empty name returns no value at all, unlike a missing file, which returns false.
  if (name.empty()) {
    log_line('*', "script file exists fatal: no filename passed in");
    return 0;
  }
  // Without a loader the answer is false; the test also keeps the null pointer from being used.
  lua_pushboolean(L, loader_instance && loader_instance->exists(name));
  return 1;
}

int script_load_csv_file(lua_State* L) {
  std::string name = arg_string(L, 1);
  std::vector<char> bytes;
  if (!read_named_file("load csv file", name, bytes)) return 0;
  // The CSV reader takes a stream, so the bytes are copied into a string that the stream then
  // holds by itself.
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  // The reader's return value goes to Lua as the number of results, so it has to match what the
  // reader leaves on the stack.
  return load_csv_file_into_lua_table(L, in, name);
}

int script_parse_txt_file_sections(lua_State* L) {
  std::string name = arg_string(L, 1);
  std::vector<char> bytes;
  if (!read_named_file("parse txt file sections", name, bytes)) return 0;
  txt_sections sections = parse_txt_sections(bytes, name);
  // The size goes into the second count, for keyed entries, because sections are stored by name
  // and not by number.
  lua_createtable(L, 0, static_cast<int>(sections.size()));
  for (const auto& [section, lines] : sections) {
    push_string(L, section);
    push_string_list(L, lines);
    // The section name is at -2 and its list of lines at -1, with the outer table below them at
    // -3. lua_rawset pops both, so the loop ends with only the outer table left to return.
    lua_rawset(L, -3);
  }
  return 1;
}

int script_get_dlc_dir(lua_State* L) {
  std::string prefix = loader_instance ? loader_instance->get_dlc_prefix() : "";
  // The slash is added only to a non-empty prefix, so a script can put the result in front of any
  // relative path. A prefix "extra" gives "extra/", while an empty one stays empty; a lone "/"
  // would turn the path into an absolute one.
  push_string(L, prefix.empty() ? prefix : prefix + "/");
  return 1;
}

int script_get_dir_filenames(lua_State* L) {
  std::string folder = arg_string(L, 1);
  if (folder.empty()) {
    log_line('*', "script get dir files fatal: no directory name passed in");
    return 0;
  }
  std::vector<std::string> names;
  list_dir_files(folder, names, false);
  // A folder that yields no names gives an empty table, whereas an empty folder name returned
  // nothing above.
  push_string_list(L, names);
  return 1;
}

int script_get_dir_subdirs(lua_State* L) {
  std::string folder = arg_string(L, 1);
  if (folder.empty()) {
    log_line('*', "script get dir files fatal: no directory name passed in");
    return 0;
  }
  std::vector<std::string> names;
  list_dir_subdirs(folder, names);
  push_string_list(L, names);
  return 1;
}

// Registered with an empty body, so scripts can call the name without hitting a nil global; the
// arguments are dropped unread.
int script_track_usage_keyword(lua_State*) { return 0; }

int script_track_usage_clickobject(lua_State*) { return 0; }

int script_is_cloudsonly(lua_State* L) {
  lua_pushboolean(L, cloudsonly_flag);
  return 1;
}

int script_has_tweak(lua_State* L) {
  std::string key = arg_string(L, 1);
  bool* option = tweak_option(key);
  if (!option) log_line('!', "script has tweak: unknown tweak ``", key, "''");
  // Exactly one boolean is returned in every case: an unknown key, or options that don't exist
  // yet, gives false after the warning. The pointer is tested before it is read.
  lua_pushboolean(L, option && *option);
  return 1;
}

int script_get_option(lua_State* L) {
  std::string key = arg_string(L, 1);
  // Absent options take the else branch too, so the script gets nil and the warning for them as
  // for an unknown key.
  if (key == "cur_saveslot" && options_instance) {
    lua_pushnumber(L, options_instance->cur_saveslot);
  } else {
    log_line('!', "script get option warning: unknown option ``", key, "''");
    lua_pushnil(L);
  }
  return 1;
}

int script_set_option(lua_State* L) {
  std::string key = arg_string(L, 1);
  // With no options object there is nothing to change or save, so the call ends without a log
  // line.
  if (!options_instance) return 0;
  if (key == "cur_saveslot")
    options_instance->cur_saveslot = arg_integer(L, 2, options_instance->cur_saveslot);
  else
    log_line('!', "script set option warning: unknown option ``", key, "''");
  // Runs after either branch, so a changed slot is handed to save within the same call.
  options_instance->save(user_folder_base);
  return 0;
}

int script_reset_all_achievements(lua_State*) {
  if (platform_api_instance)
    platform_api_instance->reset_all_achievements();
  else
    log_line('!', "script reset all achievements warning: no platform api, can't reset achievements");
  return 0;
}

int script_set_achievement(lua_State* L) {
  std::string name = arg_string(L, 1);
  if (platform_api_instance)
    platform_api_instance->set_achievement(name);
  else
    log_line('!', "script set achievement warning: no platform api, can't set achievement ``", name, "''");
  return 0;
}

int script_set_achievement_stat_int(lua_State* L) {
  std::string name = arg_string(L, 1);
  // The arguments are read before the platform test, so they are handled alike with or without a
  // platform api. The fallback value is 0.
  int value = arg_integer(L, 2, 0);
  bool threshold = arg_bool(L, 3);
  if (platform_api_instance)
    platform_api_instance->set_achievement_stat(name, value, threshold);
  else
    log_line('!', "script set achievement stat warning: no platform api, can't set achievement ``", name, "''");
  return 0;
}

void register_script_api_files(lua_State* L) {
  // This array lives on the stack, so register_globals must be done with it when it returns. The
  // names are string literals and outlive it.
  const luaL_Reg functions[] = {
      {"file_exists", script_file_exists},
      {"load_csv_file", script_load_csv_file},
      {"parse_txt_file_sections", script_parse_txt_file_sections},
      {"get_dlc_dir", script_get_dlc_dir},
      {"get_dir_filenames", script_get_dir_filenames},
      {"get_dir_subdirs", script_get_dir_subdirs},
      {"track_usage_keyword", script_track_usage_keyword},
      {"track_usage_clickobject", script_track_usage_clickobject},
      {"is_cloudsonly", script_is_cloudsonly},
      {"has_tweak", script_has_tweak},
      {"get_option", script_get_option},
      {"set_option", script_set_option},
      {"reset_all_achievements", script_reset_all_achievements},
      {"set_achievement", script_set_achievement},
      {"set_achievement_stat_int", script_set_achievement_stat_int},
      {nullptr, nullptr},
  };
  register_globals(L, functions);
}

}  // namespace game
