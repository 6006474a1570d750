/*
 * Moves the settings between the fields and a key-value text file. load overwrites every field
 * with the file's value or a fallback, and save writes every field back under the same key, both
 * getting the path from options_file_path. A new setting therefore needs a field, a line in load
 * and a line in save, with the key spelled alike. load has to run before save, or the zeroed
 * fields are what gets written.
 */
#include "options_struct.h"

#include "util/configfile.h"
#include "util/filesys.h"

options_struct* options_instance = nullptr;

// No separator is added: "data/" gives "data/options.txt", but "data" would give
// "dataoptions.txt".
std::string options_file_path(const std::string& folder_base) { return folder_base + "options.txt"; }

void options_struct::load(const std::string& folder_base) {
  configfile file;
  std::string path = options_file_path(folder_base);
  // Without a file nothing is read, and the empty configfile yields the fallbacks below.
  if (path_exists(path)) file.read(path);
  // Flags are kept as integers, and any value but 0 counts as true. For music_flag a missing key
  // gives 1 and so true, while a stored 0 gives false.
  auto flag = [&file](const char* key, bool fallback) { return file.get_int(key, fallback ? 1 : 0) != 0; };
  display_id = file.get_int("display_id", 0);
  screen_res = file.get_string("screen_res", "Auto");
  fullscreen_flag = flag("fullscreen_flag", true);
  vsync_type = file.get_int("vsync_type", 0);
  music_flag = flag("music_flag", true);
  music_volume = file.get_double("music_volume", 1.0);
  sound_flag = flag("sound_flag", true);
  sound_volume = file.get_double("sound_volume", 1.0);
  cur_saveslot = file.get_int("cur_saveslot", 0);
  hw_mouse_flag = flag("hw_mouse_flag", false);
  enhanced_flag = flag("enhanced_flag", false);
  noshadows_flag = flag("noshadows_flag", false);
  fps_lock = file.get_double("fps_lock", 0);
  keyboard_layout_type = file.get_string("keyboard_layout_type", "qwerty");
  num_keystate_frames = file.get_int("num_keystate_frames", 0);
  disable_mouse_movement = flag("disable_mouse_movement", false);
  disable_key_toggle = flag("disable_key_toggle", false);
  player_invincible = flag("player_invincible", false);
  enable_quickdraw = flag("enable_quickdraw", false);
  texture_downscaler_power = file.get_int("texture_downscaler_power", 0);
  shadowmap_polygon_offset_factor = file.get_double("shadowmap_polygon_offset_factor", 0.75);
  shadowmap_polygon_offset_units = file.get_double("shadowmap_polygon_offset_units", 0);
  expansion_name = file.get_string("expansion_name", "None");
  disable_autosave = flag("disable_autosave", false);
}

void options_struct::save(const std::string& folder_base) const {
  // Starts empty rather than from the existing file, so only the keys set below are handed to
  // write.
  configfile file;
  file.set_int("display_id", display_id);
  file.set_string("screen_res", screen_res);
  // A bool converts to 0 or 1, which the flag helper in load turns back.
  file.set_int("fullscreen_flag", fullscreen_flag);
  file.set_int("vsync_type", vsync_type);
  file.set_int("music_flag", music_flag);
  file.set_double("music_volume", music_volume);
  file.set_int("sound_flag", sound_flag);
  file.set_double("sound_volume", sound_volume);
  file.set_int("cur_saveslot", cur_saveslot);
  file.set_int("hw_mouse_flag", hw_mouse_flag);
  file.set_int("enhanced_flag", enhanced_flag);
  file.set_int("noshadows_flag", noshadows_flag);
  file.set_double("fps_lock", fps_lock);
  file.set_string("keyboard_layout_type", keyboard_layout_type);
  file.set_int("num_keystate_frames", num_keystate_frames);
  file.set_int("disable_mouse_movement", disable_mouse_movement);
  file.set_int("disable_key_toggle", disable_key_toggle);
  file.set_int("player_invincible", player_invincible);
  file.set_int("enable_quickdraw", enable_quickdraw);
  file.set_int("texture_downscaler_power", texture_downscaler_power);
  file.set_double("shadowmap_polygon_offset_factor", shadowmap_polygon_offset_factor);
  file.set_double("shadowmap_polygon_offset_units", shadowmap_polygon_offset_units);
  file.set_string("expansion_name", expansion_name);
  file.set_int("disable_autosave", disable_autosave);
  file.write(options_file_path(folder_base));
}
