// The frame as a player meets it: the real program over a harness script
// that ends the game through exit().
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "blackbox/program_run.h"
#include "temp_folder.h"
#include "util/fileglob.h"
#include "util/filesys.h"
#include "util/rawio.h"

namespace {

// Runs `body` in the title's first update and quits in its second, or
// never when `quit` is false.
std::string harness(const std::string& body, bool quit = true) {
  return "updates = 0\n"
         "title_ui = {open = function() end, close = function() end}\n"
         "function title_ui.update(dt)\n"
         "  updates = updates + 1\n"
         "  if updates == 1 then\n" +
         body + "\n  end\n" + (quit ? "  if updates == 2 then exit() end\n" : "") + "end\n";
}

class FrameBlackbox : public testing::Test {
 protected:
  std::string slot_folder() const { return box_.user_folder_base() + "2002/"; }
  program_sandbox box_;
};

TEST_F(FrameBlackbox, ExitGivesTheWholeShutdownInOrder) {
  box_.write_work_file("game/game.lua", harness("session_data = nil save_saveslot(1)"
                                                " session_data = {a = 1} save_saveslot(2)"));
  program_result r = box_.run({"-skip", "-transparent"});
  EXPECT_EQ(r.status, 0);
  int entering = r.find_line("- main: entering control loop");
  ASSERT_GE(entering, 0);
  EXPECT_EQ(r.lines[entering + 1], "- main: io failures? 0");

  const std::vector<std::string> shutdown = {
      "- main: clearing preload image handles",
      "- main: clearing preload sample handles",
      "- main: closing explore",
      // Made at every reset, but never opened in this run.
      "* play explore close fatal: not open",
      "- main: closing world",
      "- world close: closing all areas",
      "- world close: clearing areas",
      "- world close: clearing current area",
      "- main: deleting control",
      "- main: closing playmode",
      "- main: closing soundable groups",
      "- main: turning off mixer",
      "- main: audio paused, calling mixer stop",
      "- main: stopping music",
      "- main: mixer stopped, closing audio",
      "- main: clearing fonts",
      "- main: deleting file glob managers",
      "- main: freeing lua state",
      "- --- stack top: 0",
      "- main: quitting SDL",
      "- main: final tracer dump",
  };
  int at = r.find_line(shutdown[0]);
  ASSERT_GE(at, 0);
  for (size_t i = 0; i < shutdown.size(); ++i) ASSERT_EQ(r.lines.at(at + i), shutdown[i]) << i;
  at += static_cast<int>(shutdown.size());
  // The tracer's listing: its classes in byte order, none with a live instance.
  ASSERT_EQ(r.lines.at(at).rfind("- tracer dump: types traced: ", 0), 0u);
  std::string previous;
  for (++at; r.lines.at(at).rfind("- class: ", 0) == 0; ++at) {
    std::string name = r.lines[at].substr(9, r.lines[at].find(" count: ") - 9);
    EXPECT_LT(previous, name);
    previous = name;
    EXPECT_EQ(r.lines[at].substr(r.lines[at].size() - 9), " count: 0") << r.lines[at];
  }
  const std::vector<std::string> end = {"- tracer dump: finished", "- main: closing tracers",
                                        "- main: closing platform api", "- main: closing commandline",
                                        "- main: exiting"};
  for (size_t i = 0; i < end.size(); ++i) EXPECT_EQ(r.lines.at(at + i), end[i]);
  EXPECT_EQ(r.lines.size(), at + end.size());

  const std::string nil_slot = box_.read_file(slot_folder() + "savegame1.dat");
  EXPECT_EQ(nil_slot, std::string("\x11\x22\x44\0\x10\0\0\0\0\0\0\0\0\0\0\0", 16));
  const std::string table_slot = box_.read_file(slot_folder() + "savegame2.dat");
  ASSERT_EQ(table_slot.size(), 41u);
  std::istringstream words(table_slot);
  EXPECT_EQ(read_int32(words), 4465169);
  EXPECT_EQ(read_int32(words), 41);
  int32_t stored = read_int32(words);
  uint32_t sum = 0;
  for (int i = 0; i < 7; ++i) sum += static_cast<uint32_t>(read_int32(words));
  EXPECT_EQ(stored, static_cast<int32_t>(sum));
}

TEST_F(FrameBlackbox, ACorruptedSlotIsShownAtStartupAndAMissingOneIsNot) {
  box_.write_work_file("game/game.lua", harness(""));
  mkdir_recurse(slot_folder());
  std::ofstream(slot_folder() + "savegame2.dat") << "garbage";
  program_result r = box_.run({"-skip", "-transparent"});
  EXPECT_EQ(r.status, 0);
  int check = r.find_line("- main: checking for corrupted save files");
  ASSERT_GE(check, 0);
  EXPECT_EQ(r.lines[check + 1], "* validate file fatal: file " + slot_folder() +
                                    "savegame2.dat has mismatched magic number 1651663207 vs expected 4465169");
  EXPECT_EQ(r.lines[check + 2], "! playcontroller live get fileslots: could not validate slot 1, setting inactive");
  EXPECT_EQ(r.lines[check + 3], "- main: showing serious error screen");
  int screens = 0;
  for (const std::string& line : r.lines) {
    screens += line == "- main: showing serious error screen";
    EXPECT_EQ(line.find("could not validate slot 0"), std::string::npos);
    EXPECT_EQ(line.find("could not validate slot 2"), std::string::npos);
  }
  EXPECT_EQ(screens, 1);
  EXPECT_LT(check, r.find_line("- main: entering control loop"));
}

// An archive entry that no longer uncompresses, read by a script in a frame.
TEST_F(FrameBlackbox, AFailedArchiveReadEndsTheGameAfterItsFrame) {
  box_.add_demo_archives();
  box_.write_work_file("pack/data/broken.dat", std::string(4000, 'x') + "the end");
  box_.write_work_file("pack/game/game.lua",
                       harness("TRACE('before') load_table('data/broken.dat') TRACE('after')", false));
  {
    scoped_working_folder pack(box_.work() + "pack");
    ASSERT_EQ(fileglob::create(box_.work() + "data.glob", {"data/broken.dat", "game/game.lua"}), 0);
  }
  {
    // Byte 19 lies inside the first entry's compressed bytes.
    std::fstream f(box_.work() + "data.glob", std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(19);
    char c = static_cast<char>(f.get() ^ 0x5a);
    f.seekp(19);
    f.put(c);
  }
  // Nothing but the failure can end this run.
  program_result r = box_.finish(box_.start({"-skip"}));
  EXPECT_EQ(r.status, 0);
  int failed = r.find_line("& unable to read/uncompress block for data/broken.dat");
  ASSERT_GE(failed, 0);
  // The frame finishes, and the shutdown follows.
  EXPECT_LT(failed, r.find_line("- after"));
  EXPECT_LT(r.find_line("- after"), r.find_line("- main: clearing preload image handles"));
  int shown = r.find_line("! main: IO failure detected, showing IO failure message");
  ASSERT_GT(shown, r.find_line("- main: deleting control"));
  EXPECT_EQ(r.lines[shown + 1], "- main: showing serious error screen");
  EXPECT_LT(shown, r.find_line("- main: closing playmode"));
  EXPECT_EQ(r.lines.back(), "- main: exiting");
}

}  // namespace

namespace {

// Quitting SDL with the GL context still current could hang in the software
// rasteriser's thread teardown, in about one run of four when several run at once.
TEST(FrameShutdown, EndsEveryTimeUnderLoad) {
  std::vector<std::unique_ptr<program_sandbox>> boxes;
  std::vector<pid_t> runs;
  for (int i = 0; i < 12; ++i) {
    boxes.push_back(std::make_unique<program_sandbox>());
    boxes.back()->add_demo_archives();
    runs.push_back(boxes.back()->start({"-skip", "-windowed", "-res", "320x240"}));
  }
  for (int i = 0; i < 12; ++i) {
    program_result r = boxes[i]->finish(runs[i]);
    EXPECT_EQ(r.status, 0) << "run " << i << " ended after: " << (r.lines.empty() ? "" : r.lines.back());
  }
}

}  // namespace
