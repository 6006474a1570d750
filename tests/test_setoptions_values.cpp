/*
 * Checks both directions between stored options and the choices of a settings screen:
 * match_options turns an options_struct into list indices and slider positions, and apply_values
 * writes them back. Most tests start from the defaults, change a few fields, match while the log
 * is captured, then apply onto the same options and compare. The round trip is not an identity:
 * values return in the spelling and precision of the choice, and an unmatched one returns as the
 * first choice. The last test covers the expansion list itself, which depends on an archive in the
 * data folder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "log_capture.h"
#include "options_struct.h"
#include "setoptions_values.h"
#include "temp_folder.h"

namespace {

// The tests expect indices into this list, so its order counts. "Auto" has to stay at 0, where a
// resolution without a match lands.
const std::vector<std::string> resolutions{"Auto", "1920x1080", "1280x1024"};
// Also the full list expected from expansion_entries once the archive exists, so order and
// spelling are tied to that function.
const std::vector<std::string> both_expansions{"None", "Duskwend"};

// The options after load with no file: the defaults.
options_struct defaults() {
  options_struct options;
  options.load("/nonexistent-folder/");
  return options;
}

// The log string is overwritten, not appended to. A caller can reuse one string over several
// matches, as the vsync loop does, and still see the lines of the last match alone.
setoptions_values match_logging(const options_struct& options, std::string& log,
                                const std::vector<std::string>& expansions = both_expansions) {
  // Has to exist before match_options runs, because the warnings are written during the match.
  log_capture captured;
  setoptions_values values = match_options(options, resolutions, expansions);
  log = captured.text();
  return values;
}

TEST(SetoptionsValues, DefaultsMatchWithoutWarnings) {
  std::string log;
  setoptions_values values = match_logging(defaults(), log);
  // Index 0 alone could not tell a real match from the fallback, which is 0 too. The empty log
  // shows that the defaults were found.
  EXPECT_EQ(log, "");
  EXPECT_EQ(values.resolution_choice, 0);
  EXPECT_EQ(values.frame_rate_choice, 0);
  EXPECT_EQ(values.music_slider, 100);
  EXPECT_EQ(values.expansion_choice, 0);
}

TEST(SetoptionsValues, TextsMatchIgnoringCase) {
  struct row {
    const char* screen_res;
    const char* expansion;
    int resolution_choice, expansion_choice;
    const char* applied_res;
    const char* applied_expansion;
  };
  // "1280X1024" differs from its entry in the capital X alone: it is found at index 2, and
  // applying writes the list's "1280x1024" over the stored spelling.
  const row rows[] = {
      {"auto", "none", 0, 0, "Auto", "None"},
      {"1280X1024", "duskwend", 2, 1, "1280x1024", "Duskwend"},
      {"1920x1080", "Duskwend", 1, 1, "1920x1080", "Duskwend"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.screen_res);
    options_struct options = defaults();
    options.screen_res = r.screen_res;
    options.expansion_name = r.expansion;
    std::string log;
    setoptions_values values = match_logging(options, log);
    EXPECT_EQ(log, "");
    EXPECT_EQ(values.resolution_choice, r.resolution_choice);
    EXPECT_EQ(values.expansion_choice, r.expansion_choice);
    apply_values(values, resolutions, both_expansions, options);
    EXPECT_EQ(options.screen_res, r.applied_res);
    EXPECT_EQ(options.expansion_name, r.applied_expansion);
  }
}

TEST(SetoptionsValues, UnmatchedValuesSelectTheFirstEntryWithAWarning) {
  options_struct options = defaults();
  options.screen_res = "640x480";
  // The fraction is cut before the lookup, so the warning below prints 35, which is no choice.
  options.fps_lock = 35.5;
  options.vsync_type = 3;
  options.expansion_name = "Duskwend";
  std::string log;
  // The shortened list takes away the entry that "Duskwend" would match at index 1.
  setoptions_values values = match_logging(options, log, {"None"});
  // The whole log is compared to the character, so the order of the checks is fixed as well:
  // resolution, frame rate, vsync, expansion.
  EXPECT_EQ(log,
            "! setoptions ctor warning: could not find choice for current screen res ``640x480''; will set to first "
            "choices\n"
            "! setoptions ctor warning: could not find choice for current fps lock``35''; will set to first choice\n"
            "! setoptions ctor warning: invalid vsync type ``3''; will set to default (0)\n"
            "! setoptions ctor warning: could not find choice for current expansion ``Duskwend''; will set to first "
            "choice\n");
  EXPECT_EQ(values.resolution_choice, 0);
  EXPECT_EQ(values.frame_rate_choice, 0);
  EXPECT_EQ(values.vsync_choice, 0);
  EXPECT_EQ(values.expansion_choice, 0);

  // Needs the same shortened list as the match, since the choices are indices into it.
  apply_values(values, resolutions, {"None"}, options);
  EXPECT_EQ(options.screen_res, "Auto");
  // Frame rate choice 0 stands for a lock of 0, so an unknown rate is dropped, not rounded to a
  // neighbour.
  EXPECT_EQ(options.fps_lock, 0);
  EXPECT_EQ(options.vsync_type, 0);
  EXPECT_EQ(options.expansion_name, "None");
}

TEST(SetoptionsValues, FrameRateAndVsync) {
  struct row {
    double fps_lock;
    int choice;
    double applied;
    bool warns;
  };
  // 30.9 is cut to 30, found at choice 2 and applied as 30. 0.7 becomes 0, a valid choice, so it
  // passes without a warning, and NAN is treated the same way. 1e300 does not fit an int, where a
  // plain cast would be undefined, so it must be caught before any conversion and warn like other
  // unknown rates.
  const row rows[] = {{30.9, 2, 30, false}, {50, 4, 50, false}, {20.0, 1, 20, false}, {0.7, 0, 0, false},
                      {35.5, 0, 0, true},   {-20, 0, 0, true},  {1e300, 0, 0, true},  {NAN, 0, 0, false}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.fps_lock);
    options_struct options = defaults();
    options.fps_lock = r.fps_lock;
    std::string log;
    setoptions_values values = match_logging(options, log);
    EXPECT_EQ(values.frame_rate_choice, r.choice);
    // Tests whether the warning appears; its exact wording is compared in the unmatched values
    // test.
    EXPECT_EQ(log.find("fps lock") != std::string::npos, r.warns);
    apply_values(values, resolutions, both_expansions, options);
    // NAN compares unequal to everything, so its row passes only if the stored NAN was really
    // replaced by 0.
    EXPECT_EQ(options.fps_lock, r.applied);
  }
  std::string log;
  options_struct options = defaults();
  // Covers both ends: -1 and 3 lie just outside the range 0 to 2 and fall back to 0, the three
  // inside are kept.
  for (int vsync : {-1, 0, 1, 2, 3}) {
    options.vsync_type = vsync;
    setoptions_values values = match_logging(options, log);
    EXPECT_EQ(values.vsync_choice, vsync >= 0 && vsync <= 2 ? vsync : 0) << vsync;
    EXPECT_EQ(log, vsync >= 0 && vsync <= 2 ? ""
                                            : "! setoptions ctor warning: invalid vsync type ``" +
                                                  std::to_string(vsync) + "''; will set to default (0)\n");
  }
}

TEST(SetoptionsValues, VolumesShowTruncatedAndApplyAsHundredths) {
  struct row {
    double volume;
    int slider;
    double applied;
  };
  // 0.337 is 33.7 hundredths, shown as 33 and applied as 0.33, so a round trip can lower a volume
  // by less than 0.01. Values beyond the slider are limited to 100 or 0, and NAN gives 0.
  const row rows[] = {{1.5, 100, 1.0}, {0.337, 33, 0.33}, {0.0, 0, 0.0}, {-0.2, 0, 0.0}, {NAN, 0, 0.0}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.volume);
    options_struct options = defaults();
    // Both volumes get the same value, so each row holds the two sliders to one rule.
    options.music_volume = r.volume;
    options.sound_volume = r.volume;
    std::string log;
    setoptions_values values = match_logging(options, log);
    EXPECT_EQ(values.music_slider, r.slider);
    EXPECT_EQ(values.sound_slider, r.slider);
    apply_values(values, resolutions, both_expansions, options);
    // Exact comparison works because 33 / 100.0 yields the same double as the literal 0.33.
    EXPECT_EQ(options.music_volume, r.applied);
    EXPECT_EQ(options.sound_volume, r.applied);
  }
}

TEST(SetoptionsValues, KeyboardChoiceIsExactAndAppliesLowerCase) {
  struct row {
    const char* layout;
    int choice;
    const char* applied;
  };
  // Unlike resolution and expansion, case counts here: "AZERTY" is not taken as azerty. Whatever
  // is not exactly "azerty" becomes choice 0 without a warning and is stored as "qwerty", so
  // "dvorak" is lost on apply.
  const row rows[] = {
      {"azerty", 1, "azerty"}, {"AZERTY", 0, "qwerty"}, {"qwerty", 0, "qwerty"}, {"dvorak", 0, "qwerty"}};
  for (const row& r : rows) {
    options_struct options = defaults();
    options.keyboard_layout_type = r.layout;
    std::string log;
    setoptions_values values = match_logging(options, log);
    EXPECT_EQ(values.keyboard_choice, r.choice) << r.layout;
    EXPECT_EQ(log, "");
    apply_values(values, resolutions, both_expansions, options);
    EXPECT_EQ(options.keyboard_layout_type, r.applied) << r.layout;
  }
}

TEST(SetoptionsValues, ApplyWritesEachControlAndNothingElse) {
  options_struct options = defaults();
  // These six fields have no counterpart among the values set below. They get recognisable
  // settings so that a stray write by apply_values would show.
  options.display_id = 3;
  options.cur_saveslot = 2;
  options.hw_mouse_flag = true;
  options.texture_downscaler_power = 1;
  options.shadowmap_polygon_offset_factor = 1.5;
  options.disable_autosave = true;

  // Filled by hand instead of by a match, so apply_values is tested alone. Music and sound differ
  // in flag and volume, which would expose a swap of the two.
  setoptions_values values;
  values.resolution_choice = 1;
  values.fullscreen = true;
  values.music = true;
  values.music_slider = 40;
  values.sound = false;
  values.sound_slider = 7;
  values.frame_rate_choice = 3;
  values.vsync_choice = 2;
  values.noshadows = true;
  values.keyboard_choice = 1;
  values.disable_mouse_movement = true;
  values.hold_key_to_draw = true;
  values.quickdraw_on_key_down = true;
  values.player_invincible = true;
  values.expansion_choice = 1;
  apply_values(values, resolutions, both_expansions, options);

  EXPECT_EQ(options.screen_res, "1920x1080");
  EXPECT_TRUE(options.fullscreen_flag);
  EXPECT_TRUE(options.music_flag);
  EXPECT_EQ(options.music_volume, 0.4);
  EXPECT_FALSE(options.sound_flag);
  EXPECT_EQ(options.sound_volume, 0.07);
  EXPECT_EQ(options.fps_lock, 40);
  EXPECT_EQ(options.vsync_type, 2);
  EXPECT_TRUE(options.noshadows_flag);
  EXPECT_EQ(options.keyboard_layout_type, "azerty");
  EXPECT_TRUE(options.disable_mouse_movement);
  // The names differ between the two sides, but the value is passed on as it is, not inverted:
  // hold_key_to_draw sets disable_key_toggle, and quickdraw_on_key_down sets enable_quickdraw.
  EXPECT_TRUE(options.disable_key_toggle);
  EXPECT_TRUE(options.enable_quickdraw);
  EXPECT_TRUE(options.player_invincible);
  EXPECT_EQ(options.expansion_name, "Duskwend");

  EXPECT_EQ(options.display_id, 3);
  EXPECT_EQ(options.cur_saveslot, 2);
  EXPECT_TRUE(options.hw_mouse_flag);
  EXPECT_EQ(options.texture_downscaler_power, 1);
  EXPECT_EQ(options.shadowmap_polygon_offset_factor, 1.5);
  EXPECT_TRUE(options.disable_autosave);

  // No entry chosen, or one past the lists: those options stay.
  values.resolution_choice = -1;
  // The rates 0, 20, 30, 40 and 50 take indices 0 to 4, so 5 is the first one outside. Likewise 2
  // is just past the two expansions.
  values.frame_rate_choice = 5;
  values.expansion_choice = 2;
  // None of these three values is in a list, so no choice could have written them; finding them
  // afterwards proves they were left alone.
  options.screen_res = "800x600";
  options.fps_lock = 25;
  options.expansion_name = "Other";
  apply_values(values, resolutions, both_expansions, options);
  EXPECT_EQ(options.screen_res, "800x600");
  EXPECT_EQ(options.fps_lock, 25);
  EXPECT_EQ(options.expansion_name, "Other");
}

TEST(SetoptionsValues, ExpansionOfferedWhenItsArchiveIsInTheDataFolder) {
  temp_folder tmp;
  const std::string& folder = tmp.path();

  // One capture spans both calls below, so its text begins with the line from the first.
  log_capture captured;
  EXPECT_EQ(expansion_entries(folder), std::vector<std::string>{"None"});
  // The name is appended directly, so the folder path must end in a separator. The unnamed stream
  // closes at the end of this statement, which puts the file in place before the next call looks
  // for it.
  std::ofstream(folder + "duskwend_i.glob") << "x";
  EXPECT_EQ(expansion_entries(folder), both_expansions);
  std::string log = captured.text();
  // Compares the first line with its newline. Without any newline, npos + 1 wraps to 0, the
  // substring is empty and the test fails as it should.
  EXPECT_EQ(log.substr(0, log.find('\n') + 1),
            "- starter: checking for duskwend_i by looking for ``" + folder + "duskwend_i.glob''\n");
}

}  // namespace
