/*
 * Runs Lua chunks against the script globals for files, options, tweaks and achievements, and
 * compares either the text of a result, which eval gives, or the log lines, which run gives. The
 * fixture puts its own options struct and a temporary user folder behind process-wide variables,
 * so a test can set an option in C++, change it from Lua and read back the saved file. Those
 * variables outlast a test, so the teardown has to reset them.
 */
#include <gtest/gtest.h>

#include "folders.h"
#include "options_struct.h"
#include "platform_api.h"
#include "script_test_env.h"
#include "shell_flags.h"
#include "util/configfile.h"

namespace {

class ScriptApiFiles : public script_test_env {
 protected:
  void SetUp() override {
    script_test_env::SetUp();
    old_base_ = user_folder_base;
    // Options saved during a test land below the temporary folder instead of the real user folder.
    user_folder_base = tmp_.path() + "home/";
    options_instance = &options_;
  }
  void TearDown() override {
    options_instance = nullptr;
    // The achievements test points this at a local object that has ended by now, so the pointer is
    // cleared without being read.
    platform_api_instance = nullptr;
    user_folder_base = old_base_;
    script_test_env::TearDown();
  }
  // Reads the file anew on each call, so the answer shows what was written to disk and not what
  // options_ holds. The default text tells a missing key from an empty value.
  std::string saved_option(const std::string& key) {
    configfile file;
    file.read(options_file_path(user_folder_base));
    return file.get_string(key, "<absent>");
  }
  options_struct options_;
  std::string old_base_;
};

TEST_F(ScriptApiFiles, FileExists) {
  write("data/here.txt", "x");
  EXPECT_EQ(eval("file_exists('data/here.txt')"), "true");
  EXPECT_EQ(eval("file_exists('data/gone.txt')"), "false");
  // select('#', ...) counts the returned values, so 0 means nothing came back, which a comparison
  // with nil could not tell from a returned nil.
  EXPECT_EQ(run("assert(select('#', file_exists('')) == 0) assert(select('#', file_exists()) == 0)"),
            "* script file exists fatal: no filename passed in\n"
            "* script file exists fatal: no filename passed in\n");
  EXPECT_EQ(run_error("file_exists({})"),
            "[string \"file_exists({})\"]:1: bad argument #1 to 'file_exists' (string expected, got table)");
}

TEST_F(ScriptApiFiles, LoadCsvFile) {
  write("data/rows.csv", "name, cost ,\n\"lamp, brass\",3,\n// a comment\n");
  run("rows = load_csv_file('data/rows.csv')");
  EXPECT_EQ(eval("#rows"), "4") << "the comment line and the end of the file give rows of one empty field";
  // The blanks around "cost" are dropped, and the comma at the end of the line opens a third,
  // empty field, hence the closing bar.
  EXPECT_EQ(eval("table.concat(rows[1], '|')"), "name|cost|");
  EXPECT_EQ(eval("table.concat(rows[2], '|')"), "lamp, brass|3|");
  EXPECT_EQ(run("assert(select('#', load_csv_file('')) == 0) assert(select('#', load_csv_file('no.csv')) == 0)"),
            "* script load csv file fatal: no filename passed in\n"
            "* script load csv file fatal: could not find ``no.csv''\n");
}

TEST_F(ScriptApiFiles, ParseTxtFileSections) {
  write("data/notes.txt", "intro:\na // comment\n\nb\n\n// only a comment\nintro:\nc\nempty:\n\n\nnever:\nlast:\nz\n");
  std::string log = run("notes = parse_txt_file_sections('data/notes.txt')");
  EXPECT_EQ(log,
            "! script parse txt file sections warning: section ``intro'' appears more than once in file "
            "``data/notes.txt''\n");
  // The second "intro:" adds to the first instead of replacing it. The blank line between a and b
  // is kept as an empty entry, and one more empty entry stands between b and c.
  EXPECT_EQ(eval("table.concat(notes.intro, '|')"), "a||b||c");
  // A section of blank lines becomes an empty table, while "never:", followed at once by the next
  // header, gets no table.
  EXPECT_EQ(eval("#notes.empty"), "0");
  EXPECT_EQ(eval("notes.never"), "nil");
  EXPECT_EQ(eval("notes.last[1]"), "z");
  EXPECT_EQ(run("assert(select('#', parse_txt_file_sections('')) == 0)"
                "assert(select('#', parse_txt_file_sections('none.txt')) == 0)"),
            "* script parse txt file sections fatal: no filename passed in\n"
            "* script parse txt file sections fatal: could not find ``none.txt''\n");
}

TEST_F(ScriptApiFiles, DlcDirAndFolderListings) {
  EXPECT_EQ(eval("get_dlc_dir()"), "");
  loader with_dlc;
  with_dlc.set_transparent(true);
  with_dlc.set_dlc("duskwend_i/", "duskwend_i.glob");
  loader_instance = &with_dlc;
  EXPECT_EQ(eval("get_dlc_dir()"), "duskwend_i//");
  // The environment's own loader goes back before the listings, and before the local one ends with
  // the test.
  loader_instance = &loader_;

  write("d/one.txt", "1");
  write("d/two.txt", "2");
  write("d/sub/three.txt", "3");
  run("function sorted(t) table.sort(t) return table.concat(t, ',') end");
  EXPECT_EQ(eval("sorted(get_dir_filenames('d/'))"), "one.txt,two.txt");
  EXPECT_EQ(eval("sorted(get_dir_subdirs('d/'))"), ".,..,sub");
  // Without the closing slash the entry "sub" is looked up as "dsub", which does not exist.
  EXPECT_EQ(eval("#get_dir_subdirs('d')"), "0") << "names are joined without a separator";
  EXPECT_EQ(run("assert(#get_dir_filenames('nowhere/') == 0)"),
            "* get dir filenames fatal: couldn't opendir nowhere/\n");
  EXPECT_EQ(run("assert(select('#', get_dir_filenames('')) == 0) assert(select('#', get_dir_subdirs()) == 0)"),
            "* script get dir files fatal: no directory name passed in\n"
            "* script get dir files fatal: no directory name passed in\n");
}

TEST_F(ScriptApiFiles, OptionsReadableAndWritableFromScripts) {
  options_.cur_saveslot = 2;
  EXPECT_EQ(eval("get_option('cur_saveslot')"), "2");
  EXPECT_EQ(run("assert(get_option('fps_lock') == nil)"), "! script get option warning: unknown option ``fps_lock''\n");

  run("set_option('cur_saveslot', 3.9)");
  // The option is an integer, so 3.9 is cut to 3.
  EXPECT_EQ(options_.cur_saveslot, 3);
  EXPECT_EQ(saved_option("cur_saveslot"), "3");
  options_.fps_lock = 30;
  EXPECT_EQ(run("set_option('fps_lock', 20)"), "! script set option warning: unknown option ``fps_lock''\n");
  EXPECT_EQ(options_.fps_lock, 30);
  // rfind from position 0 is a test for a prefix: "30" passes and so would "30.0".
  EXPECT_EQ(saved_option("fps_lock").rfind("30", 0), 0u) << "the file is rewritten all the same";
  options_.cur_saveslot = 1;
  run("set_option('cur_saveslot')");
  EXPECT_EQ(options_.cur_saveslot, 1);
  // The file last held 3, so the 1 shows that a call without a value still saves the options as
  // they stand.
  EXPECT_EQ(saved_option("cur_saveslot"), "1");
}

TEST_F(ScriptApiFiles, TweaksAndSwitches) {
  options_.player_invincible = true;
  options_.disable_autosave = true;
  EXPECT_EQ(eval("has_tweak('player_invincible')"), "true");
  EXPECT_EQ(eval("has_tweak('disable_autosave')"), "true");
  for (const char* off : {"disable_mouse_movement", "disable_key_toggle", "enable_quickdraw"})
    EXPECT_EQ(eval(std::string("has_tweak('") + off + "')"), "false") << off;
  // A real option that is not a tweak gets a warning and false, not its value.
  EXPECT_EQ(run("assert(has_tweak('cur_saveslot') == false)"), "! script has tweak: unknown tweak ``cur_saveslot''\n");

  cloudsonly_flag = true;
  EXPECT_EQ(eval("is_cloudsonly()"), "true");
  cloudsonly_flag = false;
  EXPECT_EQ(eval("is_cloudsonly()"), "false");
  EXPECT_EQ(eval("select('#', track_usage_keyword('x', 1, {})) + select('#', track_usage_clickobject())"), "0");
}

TEST_F(ScriptApiFiles, AchievementsGoToThePlatformApiWhenThereIsOne) {
  const char* calls =
      "reset_all_achievements() set_achievement('lit_all_lamps') "
      "set_achievement_stat_int('steps', 7.9, 1) set_achievement_stat_int('falls')";
  EXPECT_EQ(run(calls),
            "! script reset all achievements warning: no platform api, can't reset achievements\n"
            "! script set achievement warning: no platform api, can't set achievement ``lit_all_lamps''\n"
            "! script set achievement stat warning: no platform api, can't set achievement ``steps''\n"
            "! script set achievement stat warning: no platform api, can't set achievement ``falls''\n");
  platform_api api;
  platform_api_instance = &api;
  // The same chunk now reaches the platform object: 7.9 is cut to 7, and the value and threshold
  // left out for "falls" read as 0.
  EXPECT_EQ(run(calls),
            "- platform api: reset all achievements\n"
            "- platform api: set achievement ``lit_all_lamps''\n"
            "- platform api: set achievement stat ``steps'' to 7, is threshold? 1\n"
            "- platform api: set achievement stat ``falls'' to 0, is threshold? 0\n");
}

}  // namespace
