// The frame as a player meets it: the real program over a harness script
// that ends the game through exit().
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "blackbox/game_session.h"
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

// Standard output read through a pipe that closes: the game goes on, with
// its lines in the trace file, and ends as it would have.
TEST_F(FrameBlackbox, AClosedStandardOutputDoesNotEndTheGame) {
  box_.write_work_file("game/game.lua",
                       "title_ui = {open = function() end, close = function() end}\n"
                       "function title_ui.update(dt)\n"
                       "  local go = io.open('go')\n"
                       "  if go then go:close() TRACE('went on') exit() end\n"
                       "end\n");
  int out = -1;
  pid_t game = box_.start({"-skip", "-transparent"}, box_.exe(), {}, &out);
  ASSERT_GT(game, 0);
  FILE* lines = fdopen(out, "r");
  ASSERT_NE(lines, nullptr);
  char* line = nullptr;
  size_t size = 0;
  bool looping = false;
  while (!looping && getline(&line, &size, lines) > 0) looping = std::string(line) == "- main: entering control loop\n";
  std::free(line);
  std::fclose(lines);
  ASSERT_TRUE(looping);
  box_.write_work_file("go", "");
  EXPECT_EQ(box_.finish(game).status, 0);
  const std::string trace = box_.read_file(box_.user_folder_base() + "trace.txt");
  EXPECT_NE(trace.find("\n- went on\n"), std::string::npos);
  EXPECT_EQ(trace.substr(trace.size() - 16), "- main: exiting\n");
}

// Waits until the trace file has `line`; false when the game ends first or
// after a patience that only ends a hang.
bool trace_shows(const program_sandbox& box, pid_t game, const std::string& line) {
  for (int waited_ms = 0; waited_ms < 240000; waited_ms += 50) {
    if (("\n" + box.read_file(box.user_folder_base() + "trace.txt")).find("\n" + line + "\n") != std::string::npos)
      return true;
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(game), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == game)
      return false;
    usleep(50 * 1000);
  }
  return false;
}

std::string link_target(const std::string& path) {
  char target[4096];
  const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
  return n < 0 ? std::string("(") + std::strerror(errno) + ")" : std::string(target, static_cast<size_t>(n));
}

// Started with a standard descriptor closed, the game must not leave it for
// a file it opens later: it is /dev/null while the game runs, each line
// reaches the trace once, and what goes to standard error lands in no file.
TEST_F(FrameBlackbox, AStandardDescriptorClosedAtStartStaysOffTheGamesFiles) {
  box_.write_work_file("game/game.lua",
                       "title_ui = {open = function() end, close = function() end}\n"
                       "waiting = false\n"
                       "function title_ui.update(dt)\n"
                       "  if not waiting then\n"
                       "    waiting = true\n"
                       "    io.stderr:write('harness: to standard error\\n')\n"
                       "    TRACE('harness: waiting')\n"
                       "  end\n"
                       "  local go = not ran and io.open('go')\n"
                       "  -- A slow frame updates in several steps before the exit is seen.\n"
                       "  if go then go:close() ran = true TRACE('harness: ran') exit() end\n"
                       "end\n");
  for (int fd : {0, 1, 2}) {
    SCOPED_TRACE("descriptor " + std::to_string(fd));
    // Neither the last run's signal to go on nor its trace.
    ::unlink((box_.work() + "go").c_str());
    ::unlink((box_.user_folder_base() + "trace.txt").c_str());
    const std::string close_it = "exec " + std::to_string(fd) + ">&- \"$0\" \"$@\"";
    const pid_t game = box_.start({"-c", close_it, box_.exe(), "-skip", "-transparent"}, "/bin/sh");
    ASSERT_GT(game, 0);
    ASSERT_TRUE(trace_shows(box_, game, "- harness: waiting"));
    EXPECT_EQ(link_target("/proc/" + std::to_string(game) + "/fd/" + std::to_string(fd)), "/dev/null");
    box_.write_work_file("go", "");
    EXPECT_EQ(box_.finish(game).status, 0);
    const std::string text = box_.read_file(box_.user_folder_base() + "trace.txt");
    std::istringstream trace(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(trace, line);) lines.push_back(line);
    for (const char* line : {"- main: initializing SDL", "- harness: waiting", "- harness: ran", "- main: exiting"})
      EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;
    EXPECT_EQ(text.find("harness: to standard error"), std::string::npos);
  }
}

}  // namespace

namespace {

// A quit request while the damaged-save message shows ends the message and
// then the program, before the game begins; the second damaged slot's
// message never shows.
TEST(FrameShutdown, AQuitRequestOnTheDamagedSaveMessageEndsTheProgram) {
  const struct {
    const char* name;
    std::function<void(game_session&)> give;
  } requests[] = {
      {"the window closed", [](game_session& g) { close_window_of(g.pid(), "Marrowvale", 1000, g.display()); }},
      {"a hangup", [](game_session& g) { kill(g.pid(), SIGHUP); }},
  };
  for (const auto& request : requests) {
    SCOPED_TRACE(request.name);
    game_session game;
    // The demo's scripts register the font the message is drawn in.
    game.box().add_demo_archives();
    const std::string slots = game.box().user_folder_base() + "2002/";
    mkdir_recurse(slots);
    std::ofstream(slots + "savegame1.dat") << "garbage";
    std::ofstream(slots + "savegame3.dat") << "garbage";
    ASSERT_TRUE(game.start({"-skip", "-windowed", "-res", "320x240"}));
    ASSERT_TRUE(game.wait_for_line("^- main: showing serious error screen$"));
    ASSERT_TRUE(game.give_until([&] { request.give(game); }, "^- main: got sdl quit command, exiting...$"));
    EXPECT_EQ(game.finish(), 0);
    const std::vector<std::string>& lines = game.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "- main: showing serious error screen"), 1);
    EXPECT_EQ(game.find_line("^- main: reset flag set"), -1) << "the game never began";
    EXPECT_EQ(lines.back(), "- main: exiting");
  }
}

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
