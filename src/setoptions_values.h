#pragma once
// What the setup frame's controls show, matched from the options record, and
// how the controls' values are written back. Kept apart from the widgets so
// the mapping can be checked without a display.
#include <string>
#include <vector>

class options_struct;

// The entries of the fixed choices, in their order on the pages.
const std::vector<std::string>& frame_rate_entries();
// The fps_lock of each frame-rate entry: 0 (unlocked), 20, 30, 40, 50.
const std::vector<int>& frame_rate_values();
const std::vector<std::string>& vsync_entries();
const std::vector<std::string>& keyboard_entries();

// "None", and "Duskwend" when its archive is in the data folder.
std::vector<std::string> expansion_entries(const std::string& data_folder);

// Choice indices are positions in their entry lists, -1 for none chosen;
// sliders run from 0 to 100.
struct setoptions_values {
  int resolution_choice = 0;
  bool fullscreen = false;
  bool music = false;
  int music_slider = 0;
  bool sound = false;
  int sound_slider = 0;
  int frame_rate_choice = 0;
  int vsync_choice = 0;
  bool noshadows = false;
  int keyboard_choice = 0;
  bool disable_mouse_movement = false;
  bool hold_key_to_draw = false;
  bool quickdraw_on_key_down = false;
  bool player_invincible = false;
  int expansion_choice = 0;
};

// The controls' values for the options; a value with no entry selects the
// first entry and logs a warning.
setoptions_values match_options(const options_struct& options, const std::vector<std::string>& resolutions,
                                const std::vector<std::string>& expansions);

// Writes the controls' values into the options; keys the frame has no control
// for are left as they are.
void apply_values(const setoptions_values& values, const std::vector<std::string>& resolutions,
                  const std::vector<std::string>& expansions, options_struct& options);

// A volume of 0 to 1 as a slider position: 100 times it, limited to 0..100, truncated.
int volume_to_slider(double volume);
