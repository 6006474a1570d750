#pragma once
// The player's 24 settings, kept in "options.txt" in the user folder base,
// one key per field. The constructor zeroes everything; load applies the
// defaults for keys the file lacks.
#include <cstdint>
#include <string>

class options_struct {
 public:
  virtual ~options_struct() = default;

  // folder_base is the user folder base, ending with '/' (or empty for the
  // working folder); the file is folder_base + "options.txt".
  void load(const std::string& folder_base);
  void save(const std::string& folder_base) const;

  int32_t display_id = 0;
  std::string screen_res;
  bool fullscreen_flag = false;
  int32_t vsync_type = 0;
  bool music_flag = false;
  double music_volume = 0;
  bool sound_flag = false;
  double sound_volume = 0;
  int32_t cur_saveslot = 0;
  bool hw_mouse_flag = false;
  bool enhanced_flag = false;
  bool noshadows_flag = false;
  double fps_lock = 0;
  std::string keyboard_layout_type;
  int32_t num_keystate_frames = 0;
  bool disable_mouse_movement = false;
  bool disable_key_toggle = false;
  bool enable_quickdraw = false;
  bool player_invincible = false;
  int32_t texture_downscaler_power = 0;
  double shadowmap_polygon_offset_factor = 0;
  double shadowmap_polygon_offset_units = 0;
  std::string expansion_name;
  bool disable_autosave = false;
};

// The options of this run; null before start-up loads them.
extern options_struct* options_instance;

// The file name inside the user folder base.
std::string options_file_path(const std::string& folder_base);
