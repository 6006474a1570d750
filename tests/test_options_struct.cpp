/*
 * Checks how options_struct turns its fields into the key=value lines of options.txt and back.
 * Each test works in its own temporary folder: it writes a file or sets fields, calls load or save
 * with the folder's path, and compares the fields or the exact bytes. A key missing from the file
 * takes its default on load, and a save writes the full set of known keys. Further cases cover a
 * missing folder, a path that is no regular file, and a locale with a decimal comma.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bounded_child.h"
#include "options_struct.h"
#include "temp_folder.h"
#include "util/filesys.h"
#include "util/stringutil.h"

namespace {

// The exact text of a save after loading without a file. Keys are in alphabetical order, flags are
// 0 or 1, and a zero number is a bare 0 while 1 and 0.75 get four decimals, so a change of order
// or format fails the tests that compare with it.
const char* const default_file =
    "cur_saveslot=0\n"
    "disable_autosave=0\n"
    "disable_key_toggle=0\n"
    "disable_mouse_movement=0\n"
    "display_id=0\n"
    "enable_quickdraw=0\n"
    "enhanced_flag=0\n"
    "expansion_name=None\n"
    "fps_lock=0\n"
    "fullscreen_flag=1\n"
    "hw_mouse_flag=0\n"
    "keyboard_layout_type=qwerty\n"
    "music_flag=1\n"
    "music_volume=1.0000\n"
    "noshadows_flag=0\n"
    "num_keystate_frames=0\n"
    "player_invincible=0\n"
    "screen_res=Auto\n"
    "shadowmap_polygon_offset_factor=0.7500\n"
    "shadowmap_polygon_offset_units=0\n"
    "sound_flag=1\n"
    "sound_volume=1.0000\n"
    "texture_downscaler_power=0\n"
    "vsync_type=0\n";

class OptionsStruct : public testing::Test {
 protected:
  void SetUp() override {
    root_ = tmp_.path();
    // The file name is appended to the folder directly, so each folder path here must end in a
    // slash.
    base_ = root_ + ".marrowvale/";
    ASSERT_EQ(mkdir_recurse(base_), 0);
  }
  temp_folder tmp_;

  std::string file() const { return read_file_into_string(base_ + "options.txt"); }
  // Binary mode keeps the line ends as given, and opening the stream replaces what the file held
  // before.
  void put_file(const std::string& text) { std::ofstream(base_ + "options.txt", std::ios::binary) << text; }

  std::string root_, base_;
};

TEST_F(OptionsStruct, DefaultsWithoutAFileAndTheirSavedForm) {
  options_struct options;
  // The defaults come from load, not from construction: an object that was never loaded has an
  // empty screen_res and fullscreen off.
  EXPECT_TRUE(options.screen_res.empty());  // the constructor only zeroes
  EXPECT_FALSE(options.fullscreen_flag);

  options.load(base_);
  EXPECT_EQ(options.screen_res, "Auto");
  EXPECT_TRUE(options.fullscreen_flag && options.music_flag && options.sound_flag);
  EXPECT_EQ(options.music_volume, 1.0);
  EXPECT_EQ(options.keyboard_layout_type, "qwerty");
  EXPECT_EQ(options.expansion_name, "None");
  EXPECT_EQ(options.shadowmap_polygon_offset_factor, 0.75);
  options.save(base_);
  EXPECT_EQ(file(), default_file);
}

TEST_F(OptionsStruct, FirstSaveCreatesTheUserFolderBase) {
  // Neither "home" nor the folder below it exists yet, so save has to create both levels.
  std::string fresh = root_ + "home/.marrowvale/";
  options_struct options;
  options.load(fresh);
  options.save(fresh);
  EXPECT_EQ(read_file_into_string(fresh + "options.txt"), default_file);
}

TEST_F(OptionsStruct, AFolderOrFifoInPlaceOfTheFileGivesTheDefaults) {
  const std::string out = root_ + "out/";
  for (const char* kind : {"folder", "fifo"}) {
    SCOPED_TRACE(kind);
    // The folder from the first round must go before the fifo can take its name.
    std::filesystem::remove_all(base_ + "options.txt");
    if (std::string(kind) == "folder")
      mkdir_recurse(base_ + "options.txt/");
    else
      ASSERT_TRUE(make_fifo(base_ + "options.txt"));
    // A plain open of a fifo for reading waits for a writer, and none comes here, so the load is
    // run in a child. It saves to another folder because the name in base_ is taken.
    EXPECT_TRUE(passes_in_child([&] {
      options_struct options;
      options.load(base_);
      options.save(out);
      return read_file_into_string(out + "options.txt") == default_file;
    }));
  }
}

TEST_F(OptionsStruct, OneKeyFileGetsEveryOtherDefault) {
  put_file("fps_lock=30\n");
  options_struct options;
  options.load(base_);
  EXPECT_EQ(options.fps_lock, 30.0);
  options.save(base_);
  std::string want = default_file;
  // The 11 replaced characters are the whole line with its newline. A value of 30 is written with
  // three decimals, where 1 has four.
  want.replace(want.find("fps_lock=0\n"), 11, "fps_lock=30.000\n");
  EXPECT_EQ(file(), want);
}

TEST_F(OptionsStruct, ValuesAreNormalisedOnTheWayBack) {
  put_file("fullscreen_flag=2\nmusic_volume=0.5\nshadowmap_polygon_offset_units=0\nsound_flag=true\nfoo=1\n");
  options_struct options;
  // A flag of 2 loads as true and is saved as 1, so the number itself is not kept; the unknown key
  // foo is dropped by the save.
  options.load(base_);
  EXPECT_TRUE(options.fullscreen_flag);
  EXPECT_FALSE(options.sound_flag);                      // a word reads as 0
  EXPECT_NE(file().find("foo=1\n"), std::string::npos);  // loading leaves the file alone
  options.save(base_);
  std::string saved = file();
  EXPECT_NE(saved.find("\nfullscreen_flag=1\n"), std::string::npos);
  EXPECT_NE(saved.find("\nmusic_volume=0.5000\n"), std::string::npos);
  EXPECT_NE(saved.find("\nshadowmap_polygon_offset_units=0\n"), std::string::npos);
  EXPECT_NE(saved.find("\nsound_flag=0\n"), std::string::npos);
  EXPECT_EQ(saved.find("foo="), std::string::npos);

  // Loading again into the same object must replace the true left by the first load.
  put_file("fullscreen_flag=0\n");
  options.load(base_);
  EXPECT_FALSE(options.fullscreen_flag);
}

TEST_F(OptionsStruct, EveryFieldSurvivesASaveAndLoad) {
  // Every value set below differs from its default, so a field that save or load left out would
  // come back as the default and fail. The fractions are exact in binary and fit in four decimals,
  // which allows comparing with equality.
  options_struct out;
  out.display_id = 1;
  out.screen_res = "1280x720";
  out.fullscreen_flag = false;
  out.vsync_type = 2;
  out.music_flag = false;
  out.music_volume = 0.25;
  out.sound_flag = false;
  out.sound_volume = 0.5;
  out.cur_saveslot = 3;
  out.hw_mouse_flag = true;
  out.enhanced_flag = true;
  out.noshadows_flag = true;
  out.fps_lock = 60;
  out.keyboard_layout_type = "azerty";
  out.num_keystate_frames = 4;
  out.disable_mouse_movement = true;
  out.disable_key_toggle = true;
  out.enable_quickdraw = true;
  out.player_invincible = true;
  out.texture_downscaler_power = 1;
  out.shadowmap_polygon_offset_factor = 1.5;
  out.shadowmap_polygon_offset_units = -2;
  out.expansion_name = "Duskwend";
  out.disable_autosave = true;
  out.save(base_);

  options_struct in;
  in.load(base_);
  EXPECT_EQ(in.display_id, 1);
  EXPECT_EQ(in.screen_res, "1280x720");
  EXPECT_FALSE(in.fullscreen_flag);
  EXPECT_EQ(in.vsync_type, 2);
  EXPECT_FALSE(in.music_flag);
  EXPECT_EQ(in.music_volume, 0.25);
  EXPECT_FALSE(in.sound_flag);
  EXPECT_EQ(in.sound_volume, 0.5);
  EXPECT_EQ(in.cur_saveslot, 3);
  EXPECT_TRUE(in.hw_mouse_flag);
  EXPECT_TRUE(in.enhanced_flag);
  EXPECT_TRUE(in.noshadows_flag);
  EXPECT_EQ(in.fps_lock, 60.0);
  EXPECT_EQ(in.keyboard_layout_type, "azerty");
  EXPECT_EQ(in.num_keystate_frames, 4);
  EXPECT_TRUE(in.disable_mouse_movement);
  EXPECT_TRUE(in.disable_key_toggle);
  EXPECT_TRUE(in.enable_quickdraw);
  EXPECT_TRUE(in.player_invincible);
  EXPECT_EQ(in.texture_downscaler_power, 1);
  EXPECT_EQ(in.shadowmap_polygon_offset_factor, 1.5);
  EXPECT_EQ(in.shadowmap_polygon_offset_units, -2.0);  // negatives keep their integer part
  EXPECT_EQ(in.expansion_name, "Duskwend");
  EXPECT_TRUE(in.disable_autosave);

  // A second save of what was loaded writes the same bytes.
  std::string first = file();
  in.save(base_);
  EXPECT_EQ(file(), first);
}

// The launcher's GUI toolkit may switch LC_NUMERIC to a decimal comma.
TEST_F(OptionsStruct, NumbersIgnoreTheProcessLocale) {
  // The name is copied because a later setlocale call may overwrite the string it returned.
  std::string before = std::setlocale(LC_NUMERIC, nullptr);
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
  options_struct options;
  options.load(base_);
  options.music_volume = 0.5;
  options.save(base_);
  options_struct back;
  back.load(base_);
  // Both conversions run while the comma locale is active; the results are kept and checked once
  // the old locale is back, so a failed check cannot leave it switched.
  std::string text = double_to_string(0.25);
  double parsed = parse_double_prefix("0.5");
  std::setlocale(LC_NUMERIC, before.c_str());

  EXPECT_NE(file().find("\nmusic_volume=0.5000\n"), std::string::npos);
  EXPECT_EQ(back.music_volume, 0.5);
  EXPECT_EQ(back.shadowmap_polygon_offset_factor, 0.75);
  EXPECT_EQ(text, "0.250000");
  EXPECT_EQ(parsed, 0.5);
}

}  // namespace
