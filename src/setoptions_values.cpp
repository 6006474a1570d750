/*
 * Translates between the options record and the setup controls. match_options turns stored options
 * into entry positions, flags and slider positions, falling back to entry 0 where nothing fits;
 * apply_values turns them back. Both must be given the same resolution and expansion lists, since
 * a choice is only a position in them. The fixed lists are built once, on first use, and shared by
 * reference.
 */
#include "setoptions_values.h"

#include <cmath>
#include <limits>

#include "options_struct.h"
#include "util/filesys.h"
#include "util/log.h"

namespace {

// Changes just the ASCII letters, whatever the locale; other bytes, such as those of accented
// UTF-8 letters, must match exactly.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ignoring_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

// The first match wins, so a repeated entry resolves to its lowest position.
int find_ignoring_case(const std::vector<std::string>& entries, const std::string& text) {
  for (size_t i = 0; i < entries.size(); ++i)
    if (same_ignoring_case(entries[i], text)) return static_cast<int>(i);
  return -1;
}

// fps_lock truncated toward zero; values beyond an int saturate (and so
// match no entry) instead of overflowing.
int truncate_to_int(double value) {
  // Tested first because NaN fails both comparisons below, and casting it to int is undefined. The
  // 0 selects the unlocked entry.
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

bool valid_index(int index, size_t size) { return index >= 0 && static_cast<size_t>(index) < size; }

}  // namespace

const std::vector<std::string>& frame_rate_entries() {
  static const std::vector<std::string> entries{"FPS Unlocked", "Lock to 20 FPS", "Lock to 30 FPS", "Lock to 40 FPS",
                                                "Lock to 50 FPS"};
  return entries;
}

// Runs parallel to frame_rate_entries: position 2 is 30 here and "Lock to 30 FPS" there, so the
// two lists must change together.
const std::vector<int>& frame_rate_values() {
  static const std::vector<int> values{0, 20, 30, 40, 50};
  return values;
}

const std::vector<std::string>& vsync_entries() {
  static const std::vector<std::string> entries{"VSYNC Normal", "VSYNC Smooth (late-frame tearing)", "VSYNC Disabled"};
  return entries;
}

const std::vector<std::string>& keyboard_entries() {
  static const std::vector<std::string> entries{"QWERTY Keyboard (default)", "AZERTY Keyboard"};
  return entries;
}

std::vector<std::string> expansion_entries(const std::string& data_folder) {
  // Goes in first so that position 0, the fallback in match_options, means no expansion.
  std::vector<std::string> entries{"None"};
  // Joined without a separator, so data_folder must end in one.
  std::string archive = data_folder + "duskwend_i.glob";
  log_line('-', "starter: checking for duskwend_i by looking for ``", archive, "''");
  if (path_exists(archive)) entries.push_back("Duskwend");
  return entries;
}

// 0.755 gives 75.5 and so 75; 1.3 gives 130 and is held at 100. Limiting before the cast keeps
// huge values from overflowing the int.
int volume_to_slider(double volume) {
  double position = 100.0 * volume;
  if (!(position > 0)) return 0;  // also NaN
  if (position > 100) return 100;
  return static_cast<int>(position);
}

setoptions_values match_options(const options_struct& options, const std::vector<std::string>& resolutions,
                                const std::vector<std::string>& expansions) {
  setoptions_values values;

  values.resolution_choice = find_ignoring_case(resolutions, options.screen_res);
  if (values.resolution_choice < 0) {
    // Set even when resolutions is empty; apply_values then finds 0 out of range and keeps the
    // stored resolution.
    values.resolution_choice = 0;
    log_line('!', "setoptions ctor warning: could not find choice for current screen res ``", options.screen_res,
             "''; will set to first choices");
  }
  values.fullscreen = options.fullscreen_flag;
  values.music = options.music_flag;
  values.music_slider = volume_to_slider(options.music_volume);
  values.sound = options.sound_flag;
  values.sound_slider = volume_to_slider(options.sound_volume);

  // 30.7 becomes 30 and selects position 2; 45 has no entry and falls back to position 0,
  // unlocked.
  int fps = truncate_to_int(options.fps_lock);
  values.frame_rate_choice = -1;
  const std::vector<int>& rates = frame_rate_values();
  for (size_t i = 0; i < rates.size(); ++i)
    if (rates[i] == fps) values.frame_rate_choice = static_cast<int>(i);
  if (values.frame_rate_choice < 0) {
    values.frame_rate_choice = 0;
    log_line('!', "setoptions ctor warning: could not find choice for current fps lock``", fps,
             "''; will set to first choice");
  }

  // vsync_type is itself the entry position, so only 0, 1 and 2 are accepted, and the order of
  // vsync_entries fixes what the stored numbers mean.
  values.vsync_choice = options.vsync_type;
  if (!valid_index(options.vsync_type, vsync_entries().size())) {
    values.vsync_choice = 0;
    log_line('!', "setoptions ctor warning: invalid vsync type ``", options.vsync_type, "''; will set to default (0)");
  }
  values.noshadows = options.noshadows_flag;

  // Exact and case-sensitive, unlike the resolution and expansion: any other layout text counts as
  // QWERTY, without a warning.
  values.keyboard_choice = options.keyboard_layout_type == "azerty" ? 1 : 0;
  values.disable_mouse_movement = options.disable_mouse_movement;
  values.hold_key_to_draw = options.disable_key_toggle;
  values.quickdraw_on_key_down = options.enable_quickdraw;
  values.player_invincible = options.player_invincible;

  values.expansion_choice = find_ignoring_case(expansions, options.expansion_name);
  if (values.expansion_choice < 0) {
    values.expansion_choice = 0;
    log_line('!', "setoptions ctor warning: could not find choice for current expansion ``", options.expansion_name,
             "''; will set to first choice");
  }
  return values;
}

void apply_values(const setoptions_values& values, const std::vector<std::string>& resolutions,
                  const std::vector<std::string>& expansions, options_struct& options) {
  // A choice of -1, for nothing chosen, fails this test, so the option keeps its value.
  if (valid_index(values.resolution_choice, resolutions.size()))
    options.screen_res = resolutions[static_cast<size_t>(values.resolution_choice)];
  if (valid_index(values.frame_rate_choice, frame_rate_values().size()))
    options.fps_lock = frame_rate_values()[static_cast<size_t>(values.frame_rate_choice)];
  options.fullscreen_flag = values.fullscreen;
  options.vsync_type = values.vsync_choice;
  options.noshadows_flag = values.noshadows;
  options.music_flag = values.music;
  // Dividing by 100.0, not 100, keeps the fraction: 75 becomes 0.75, where integer division would
  // give 0.
  options.music_volume = values.music_slider / 100.0;
  options.sound_flag = values.sound;
  options.sound_volume = values.sound_slider / 100.0;
  options.disable_mouse_movement = values.disable_mouse_movement;
  options.disable_key_toggle = values.hold_key_to_draw;
  options.player_invincible = values.player_invincible;
  options.enable_quickdraw = values.quickdraw_on_key_down;
  options.keyboard_layout_type = values.keyboard_choice == 1 ? "azerty" : "qwerty";
  if (valid_index(values.expansion_choice, expansions.size()))
    options.expansion_name = expansions[static_cast<size_t>(values.expansion_choice)];
}
