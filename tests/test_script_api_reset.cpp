/*
 * Runs short Lua chunks through the script environment and checks what the reset, save slot and
 * table file calls leave behind: global flags, files on disk, return values and log text. The
 * fixture points user_folder at a folder under the temporary one and installs a live play
 * controller, which the slot calls need in order to find a slot. Scripts number slots from 1 while
 * the C++ side counts from 0, so expected indexes and logged ids are one lower than the script's
 * number. Cases that change process-wide limits or mounts, or that might block, run in a child
 * process.
 */
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include "bounded_child.h"
#include "folders.h"
#include "log_capture.h"
#include "playcontroller_live.h"
#include "saveslot.h"
#include "script_test_env.h"
#include "shell_flags.h"
#include "util/filesys.h"

namespace {

// The flags, the folder and the controller pointer are globals, so both SetUp and TearDown put
// them into a known state.
class ScriptApiReset : public script_test_env {
 protected:
  void SetUp() override {
    script_test_env::SetUp();
    old_folder_ = user_folder;
    // The base SetUp has to run first because the new folder is built from tmp_. The trailing
    // slash matters, since file names are appended directly.
    user_folder = tmp_.path() + "user/";
    mkdir_recurse(user_folder);
    playcontroller_instance = &controller_;
    reset_flag = reload_flag = false;
    reload_saveslot = 0;
  }
  void TearDown() override {
    playcontroller_instance = nullptr;
    user_folder = old_folder_;
    reset_flag = reload_flag = false;
    script_test_env::TearDown();
  }
  playcontroller_live controller_;
  std::string old_folder_;
};

TEST_F(ScriptApiReset, ResetAndReloadSetTheFlags) {
  run("reset_game()");
  EXPECT_TRUE(reset_flag);
  EXPECT_FALSE(reload_flag);
  // The stored index is the script's number, truncated, less one: 3.9 becomes 3 and then 2, and no
  // argument counts as 0 and gives -1. A number far below int's range ends at the lowest int;
  // plain wrapping of -2^40 to 32 bits would give 0 and then -1.
  const struct {
    const char* call;
    int index;
  } cases[] = {
      {"reload_game(2)", 1}, {"reload_game()", -1}, {"reload_game(3.9)", 2}, {"reload_game(-2^40)", -2147483648}};
  for (const auto& c : cases) {
    // Both flags are cleared for each case, so a call cannot pass on what the one before it set.
    reset_flag = reload_flag = false;
    run(c.call);
    EXPECT_TRUE(reset_flag && reload_flag) << c.call;
    EXPECT_EQ(reload_saveslot, c.index) << c.call;
  }
}

TEST_F(ScriptApiReset, SlotsFromScripts) {
  EXPECT_EQ(eval("#get_saveslots()"), "3");
  EXPECT_EQ(eval("get_saveslots()[3].filename"), "savegame3.dat");
  EXPECT_EQ(eval("get_saveslots()[1].active"), "false");

  run("session_data = {name = 'wren', steps = 12} save_saveslot(2)");
  EXPECT_TRUE(path_exists(user_folder + "savegame2.dat"));
  EXPECT_EQ(eval("get_saveslots()[2].active"), "true");
  EXPECT_EQ(eval("get_saveslot_data(2).name"), "wren");
  // Clearing session_data first means the 12 can only come from the slot file.
  run("session_data = nil load_saveslot(2)");
  EXPECT_EQ(eval("session_data.steps"), "12");
  run("save_saveslot()");  // slot 1 by default
  EXPECT_TRUE(path_exists(user_folder + "savegame1.dat"));
  run("del_saveslot(2)");
  EXPECT_FALSE(path_exists(user_folder + "savegame2.dat"));
  EXPECT_EQ(eval("get_saveslot_data(2)"), "nil");
}

TEST_F(ScriptApiReset, SlotNumbersOutsideOneToThreeAreRefused) {
  log_capture log;
  // select('#', ...) counts returned values, so 0 means nothing came back at all; a returned nil
  // would count as 1.
  EXPECT_EQ(eval("select('#', get_saveslot_data(0))"), "0");
  EXPECT_EQ(eval("select('#', get_saveslot_data(4))"), "0");
  run("save_saveslot(0) save_saveslot(4) del_saveslot(-1)");
  const std::string text = log.text();
  // The log gives the zero-based id: slot 0 appears as -1 and slot 4 as 3.
  EXPECT_NE(text.find("* script load saveslot fatal: slot id -1 out of range\n"), std::string::npos) << text;
  EXPECT_NE(text.find("* script load saveslot fatal: slot id 3 out of range\n"), std::string::npos) << text;
  std::vector<std::string> files;
  list_dir_files(user_folder, files, false);
  EXPECT_TRUE(files.empty());
}

TEST_F(ScriptApiReset, SlotDataReaderTakesAnyBytes) {
  // A header that lies about everything, then a table count far beyond the bytes.
  write("user/savegame1.dat", std::string("\x11\x22\x44\0\xff\xff\xff\x7f\0\0\0\0\x05\0\0\0\xff\xff\xff\x7f", 20));
  // A damaged file still has to give a table, without a Lua error or a huge allocation stopping
  // the script. The five-byte file below is too short even for the header and gives nil.
  EXPECT_EQ(eval("type(get_saveslot_data(1))"), "table");
  write("user/savegame1.dat", "short");
  EXPECT_EQ(eval("get_saveslot_data(1)"), "nil");
}

TEST_F(ScriptApiReset, SaveTableAndLoadTableRoundTrip) {
  // save_table does not create missing folders, so this one has to exist beforehand.
  mkdir_recurse("data/");
  run("save_table('data/kept.dat', {1, 'two', {deep = true, n = 4.5}, flag = false})");
  EXPECT_EQ(eval("load_table('data/kept.dat')[3].n"), "4.5");
  EXPECT_EQ(eval("load_table('data/kept.dat')[2]"), "two");
  EXPECT_EQ(eval("load_table('data/kept.dat').flag"), "false");
  // The part file must be gone once the save has succeeded.
  EXPECT_FALSE(path_exists("data/kept.dat.part"));
  log_capture log;
  EXPECT_EQ(eval("load_table('data/none.dat')"), "nil");
  // A function cannot be stored, so its key is dropped while the rest of the table is still
  // written.
  run("save_table('data/fn.dat', {f = print, x = 1})");
  EXPECT_EQ(eval("load_table('data/fn.dat').f"), "nil");
  EXPECT_EQ(eval("load_table('data/fn.dat').x"), "1");
}

TEST_F(ScriptApiReset, SaveTableStaysInsideTheWorkingFolder) {
  // The last path holds a NUL byte after "ok". Treated as a C string it would end there and create
  // a file named "ok", which is checked for after the loop.
  const char* refused[] = {"''",     "'/tmp/escape.dat'", "'../escape.dat'", "'data/../../escape.dat'",
                           "'a/..'", "'ok\\0.dat'"};
  for (const char* path : refused) {
    log_capture log;
    run(std::string("save_table(") + path + ", 1)");
    // rfind with position 0 can only match at the start, so this tests that the log begins with
    // the refusal.
    EXPECT_EQ(log.text().rfind("* script save table fatal: refusing ``", 0), 0u) << path << ": " << log.text();
  }
  EXPECT_FALSE(path_exists(tmp_.path() + "../escape.dat"));
  EXPECT_FALSE(path_exists("ok"));
  // A folder that is not there gets no file; names that only look like ".." are fine.
  log_capture log;
  run("save_table('missing/x.dat', 1)");
  // take() also empties the log, so the final check sees only what the two accepted names logged.
  EXPECT_EQ(log.take(), "! script save table warning: couldn't open ``missing/x.dat''\n");
  EXPECT_FALSE(path_exists("missing"));
  run("save_table('..x.dat', 1) save_table('a..b', 2)");
  EXPECT_TRUE(path_exists("..x.dat"));
  EXPECT_TRUE(path_exists("a..b"));
  EXPECT_EQ(log.text(), "");
}

TEST_F(ScriptApiReset, LoadTableStaysInsideTheWorkingFolder) {
  run("save_table('outside.dat', {secret = 'found'})");
  // Shows that the file is readable by its plain name, so a nil below comes from the path and not
  // from a missing file.
  ASSERT_EQ(eval("load_table('outside.dat').secret"), "found");
  // The same file, by paths that save_table refuses.
  const std::string here = tmp_.path().substr(0, tmp_.path().size() - 1);
  // For a folder /tmp/x/ this gives x, and '../x/outside.dat' then leads back to the same file.
  const std::string own_name = string_after_last(here, '/');
  const std::string refused[] = {"'" + tmp_.path() + "outside.dat'", "'../" + own_name + "/outside.dat'",
                                 "'data/../../" + own_name + "/outside.dat'", "''", "'outside.dat\\0'"};
  for (const std::string& path : refused) {
    log_capture log;
    EXPECT_EQ(eval("load_table(" + path + ")"), "nil") << path;
    EXPECT_EQ(log.text().rfind("* script load table fatal: refusing ``", 0), 0u) << path << ": " << log.text();
  }
}

// save_saveslot answers whether the slot file was replaced, and if not, why
// in a player's words; whatever keeps it from being replaced keeps the old one.
TEST_F(ScriptApiReset, SaveSaveslotTellsWhetherTheSlotWasReplacedAndWhyNot) {
  // Joins both results into one string, either "true" or "false: " followed by the reason.
  run("function saved(n) local ok, why = save_saveslot(n) return tostring(ok) .. (why and ': ' .. why or '') end");
  run("session_data = {step = 'old'}");
  EXPECT_EQ(eval("saved(1)"), "true");
  run("session_data = {step = 'new'}");
  // A full disk: files may not grow past the header.
  EXPECT_TRUE(passes_in_child([this] {
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the save can report.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit small{16, 16};
    return setrlimit(RLIMIT_FSIZE, &small) == 0 && eval("saved(1)") == "false: the disk is full";
  }));
  EXPECT_EQ(eval("get_saveslot_data(1).step"), "old");
  // A folder on a disk mounted read-only, in a mount namespace of the child's
  // own; a user who may not make one has no such test.
  const std::string read_only = tmp_.path() + "read_only/";
  ASSERT_EQ(mkdir_recurse(read_only), 0);
  // This child only finds out whether a namespace may be made. It takes its namespace with it when
  // it ends, so the next child calls unshare again.
  if (passes_in_child([] { return unshare(CLONE_NEWNS) == 0; })) {
    EXPECT_TRUE(passes_in_child([&] {
      user_folder = read_only;
      // The mounts are made private before the tmpfs is added, otherwise it could spread to the
      // namespace outside the child.
      return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
             mount("tmpfs", read_only.c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0 &&
             eval("saved(1)") == "false: the folder cannot be written";
    }));
  }
  // A folder where the slot file goes, and one where its part file goes.
  ASSERT_EQ(mkdir_recurse(user_folder + saveslot_filename(1) + "/"), 0);
  EXPECT_EQ(eval("saved(2)"), "false: a folder stands where the file goes");
  ASSERT_EQ(mkdir_recurse(user_folder + saveslot_filename(2) + ".part/"), 0);
  EXPECT_EQ(eval("saved(3)"), "false: a folder stands where the file goes");
  EXPECT_EQ(eval("saved(4)"), "false: there is no such slot");
  // A file where the user folder goes.
  write("user_file", "x");
  user_folder = tmp_.path() + "user_file/";
  EXPECT_EQ(eval("saved(1)"), "false: a file stands where the folder goes");
  // Without a controller even a valid number is answered as an unknown slot.
  playcontroller_instance = nullptr;
  EXPECT_EQ(eval("saved(1)"), "false: there is no such slot");
}

TEST_F(ScriptApiReset, AFifoInASlotsPlaceReadsAsNoData) {
  // Opening a fifo for reading normally waits for a writer, and this one has none, so the read is
  // done in a child instead of in the test itself.
  ASSERT_TRUE(make_fifo(user_folder + saveslot_filename(1)));
  EXPECT_TRUE(passes_in_child([this] { return eval("get_saveslot_data(2)") == "nil"; }));
}

}  // namespace
