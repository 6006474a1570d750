/*
 * Runs start-up on the demo archives and follows it from the choice of expansion to the opened
 * archives and the save folder, with and without the launcher. The fixture gives each test one
 * sandbox with the archives and a ready user folder; tests then set an expansion name, or remove
 * and copy archives, and read the status, the output lines and the files left behind. Runs that
 * use the fixture's sandbox share its files, so what one leaves is there for the next.
 */
#include <gtest/gtest.h>

#include "blackbox/program_run.h"
#include "util/filesys.h"

namespace {

// Runs start-up past the launcher on the demo archives in the working folder.
class StartupArchives : public testing::Test {
 protected:
  // The user folder is made here because the shell redirection in set_expansion creates the file
  // but no folders.
  void SetUp() override {
    box_.add_demo_archives();
    run_command({"/bin/mkdir", "-p", box_.user_folder_base()});
  }
  void set_expansion(const std::string& name) {
    run_command(
        {"/bin/sh", "-c", "printf 'expansion_name=" + name + "\\n' > " + box_.user_folder_base() + "options.txt"});
  }
  program_sandbox box_;
};

TEST_F(StartupArchives, MissingArchiveIsFatal) {
  struct row {
    const char* archive;
    const char* line;
  };
  const row rows[] = {{"data.glob", "* main fatal: couldn't load data glob"},
                      {"world.glob", "* main fatal: couldn't load world glob"},
                      {"music.glob", "* main fatal: couldn't initialize music"}};
  for (const row& r : rows) {
    // A new sandbox for each row, so that exactly one archive is absent each time.
    program_sandbox box;
    box.add_demo_archives();
    run_command({"/bin/rm", box.work() + r.archive});
    program_result result = box.run({"-skip"});
    EXPECT_EQ(result.status, 255) << r.archive;
    EXPECT_TRUE(result.has_line(r.line)) << r.archive;
  }
}

TEST_F(StartupArchives, ExpansionChoice) {
  struct row {
    const char* name;
    bool warns;
    const char* save_version;
  };
  // An empty name counts as no expansion. In lower case, duskwend is unknown to start-up: it is
  // warned about and ignored, and the run still uses save version 2002.
  const row rows[] = {{"None", false, "2002"}, {"", false, "2002"}, {"duskwend", true, "2002"}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    set_expansion(r.name);
    program_result result = box_.run({"-skip"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.has_line(std::string("! main fatal: unknown expansion name ``") + r.name + "''; ignoring"),
              r.warns);
    EXPECT_TRUE(
        result.has_line(std::string("- main: opening user folder for save version ``") + r.save_version + "''"));
    EXPECT_TRUE(path_exists(box_.user_folder_base() + r.save_version + "/"));
  }
}

TEST_F(StartupArchives, DuskwendOpensItsOwnArchives) {
  set_expansion("Duskwend");
  program_result missing = box_.run({"-skip"});
  EXPECT_EQ(missing.status, 255);
  EXPECT_TRUE(missing.has_line("* main fatal: couldn't set dlc ``duskwend_i''"));

  // Copies of the base archives under the expansion's names are enough to open it. With music.glob
  // removed, the run can succeed only if the base music archive, whose absence is otherwise fatal,
  // is not needed.
  run_command({"/bin/cp", box_.work() + "data.glob", box_.work() + "duskwend_i.glob"});
  run_command({"/bin/cp", box_.work() + "music.glob", box_.work() + "duskwend_i_music.glob"});
  run_command({"/bin/rm", box_.work() + "music.glob"});
  program_result r = box_.run({"-skip"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.has_line("- main: opening expansion ``duskwend_i''"));
  EXPECT_TRUE(r.has_line("- --- world prefix world/, music prefix duskwend_i/"));
  EXPECT_TRUE(r.has_line("- open user folder: user folder: " + box_.user_folder_base() + "4008/"));
  EXPECT_TRUE(path_exists(box_.user_folder_base() + "4008/"));
}

TEST_F(StartupArchives, TransparentReadsLooseFiles) {
  // Without -transparent, a run that lacks one of these ends with 255; here game/game.lua is read
  // from the working folder instead.
  for (const char* name : {"data.glob", "world.glob", "music.glob"}) run_command({"/bin/rm", box_.work() + name});
  box_.write_work_file("game/game.lua", "exit()");
  program_result r = box_.run({"-skip", "-transparent"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.has_line("- main: initializing file glob managers; transparent? 1"));
}

// Without a display the launcher cannot start: the game goes on with the options as read.
TEST_F(StartupArchives, LauncherProtocolWithoutADisplay) {
  const std::string no_toolkit = "! main run starter and save options: wxEntryStart returned false; skipping starter";
  program_result forked = box_.run({});
  EXPECT_EQ(forked.status, 0);
  int fork_line = forked.find_line("- main: forking starter...");
  ASSERT_GE(fork_line, 0);
  EXPECT_TRUE(forked.has_line("- main: forked starter thread; running starter"));
  EXPECT_GT(forked.find_line(no_toolkit), fork_line);
  EXPECT_TRUE(forked.has_line("- main: waitpid exited, child status 0"));
  // The reload has to come after the launcher's return, or changes saved there would be missed.
  EXPECT_GT(forked.find_line("- main: re-loading options"), forked.find_line("- main: returned from starter OnRun"));
  EXPECT_TRUE(forked.has_line("- main: initializing file glob managers; transparent? 0"));
  EXPECT_FALSE(forked.has_line("- main run starter and save options: saving options"));
  // SetUp made only the folder, so an options.txt here would have to come from a save, which must
  // not happen when the launcher never opened.
  EXPECT_FALSE(path_exists(box_.user_folder_base() + "options.txt"));

  // Without the fork the same warning and reload are expected, just with no fork message.
  program_result in_process = box_.run({"-no-fork-starter"});
  EXPECT_EQ(in_process.status, 0);
  EXPECT_FALSE(in_process.has_line("- main: forking starter..."));
  EXPECT_TRUE(in_process.has_line(no_toolkit));
  EXPECT_TRUE(in_process.has_line("- main: returned from starter OnRun"));
  EXPECT_TRUE(in_process.has_line("- main: re-loading options"));

  // A launcher that opened would wait for a player; the run must end on its own, quickly.
  program_result skipped = box_.finish(box_.start({"-skip-starter"}));
  EXPECT_EQ(skipped.status, 0);
  EXPECT_FALSE(skipped.has_line("- main: returned from starter OnRun"));
  EXPECT_FALSE(skipped.has_line(no_toolkit));
}

}  // namespace
