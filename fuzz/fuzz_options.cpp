// Arbitrary bytes as "options.txt", loaded into the options: every value
// conversion (integers, flags, doubles, the screen size) must stay defined,
// and a save and a second load must give the same record, doubles within
// the decimals their text keeps.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "options_struct.h"
#include "scratch_folder.h"
#include "screen.h"

namespace {

void fail(const char* field) {
  std::fprintf(stderr, "options: %s changed in a save and load\n", field);
  std::abort();
}

// The text keeps 4 - t decimals of a positive value (t its truncated decimal
// logarithm, at most 9 decimals) and only the integer part of the others.
bool close_enough(double first, double again) {
  if (std::isnan(first)) return std::isnan(again);
  if (first == again) return true;
  if (!std::isfinite(first)) return false;
  const double difference = std::fabs(again - first);
  if (first <= 0 || first >= 10000) return difference < 1;
  return difference <= 1e-3 * first + 1e-9;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = scratch_folder("options");
  const std::string text(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(options_file_path(folder), std::ios::binary | std::ios::trunc);
    out << text;
  }
  options_struct first;
  first.load(folder);
  parse_screen_res(first.screen_res);
  parse_screen_res(text);
  first.save(folder);
  options_struct again;
  again.load(folder);

#define SAME(field) \
  if (again.field != first.field) fail(#field)
#define CLOSE(field) \
  if (!close_enough(first.field, again.field)) fail(#field)
  SAME(display_id);
  SAME(screen_res);
  SAME(fullscreen_flag);
  SAME(vsync_type);
  SAME(music_flag);
  CLOSE(music_volume);
  SAME(sound_flag);
  CLOSE(sound_volume);
  SAME(cur_saveslot);
  SAME(hw_mouse_flag);
  SAME(enhanced_flag);
  SAME(noshadows_flag);
  CLOSE(fps_lock);
  SAME(keyboard_layout_type);
  SAME(num_keystate_frames);
  SAME(disable_mouse_movement);
  SAME(disable_key_toggle);
  SAME(enable_quickdraw);
  SAME(player_invincible);
  SAME(texture_downscaler_power);
  CLOSE(shadowmap_polygon_offset_factor);
  CLOSE(shadowmap_polygon_offset_units);
  SAME(expansion_name);
  SAME(disable_autosave);
#undef SAME
#undef CLOSE
  if (parse_screen_res(again.screen_res) != parse_screen_res(first.screen_res)) fail("the screen size");
  return 0;
}
