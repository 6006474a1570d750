// The session black-box tests drive the game through, with a shell script in
// the game's place: its own display, its lines as they come, and input given
// again until the answer shows.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

#include "blackbox/game_session.h"
#include "blackbox/x_server.h"
#include "blackbox/x_window.h"

namespace {

// Runs `script` with /bin/sh in the session's sandbox.
bool start_script(game_session& session, const std::string& script) {
  session.use_program("/bin/sh");
  return session.start({"-c", script});
}

}  // namespace

TEST(XServer, GivesADisplayOfItsOwnUntilStopped) {
  x_server a, b;
  ASSERT_TRUE(a.start());
  ASSERT_TRUE(b.start());
  EXPECT_NE(a.name(), b.name());
  const char* shared = std::getenv("DISPLAY");
  EXPECT_NE(a.name(), shared ? shared : "");
  int width = 0, height = 0;
  ASSERT_TRUE(screen_size_of(a.name(), width, height));
  EXPECT_EQ(width, 1280);
  EXPECT_EQ(height, 1024);
  // Stopped, its server is gone (its number may go to another test's at once).
  const pid_t server = a.pid();
  a.stop();
  errno = 0;
  EXPECT_EQ(kill(server, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  EXPECT_TRUE(screen_size_of(b.name(), width, height));
}

TEST(GameSession, RunsOnItsOwnDisplayAndCollectsLinesAsTheyCome) {
  game_session session;
  // The second "ready" only once the test has seen the first: lines are read
  // while the program runs, not at its end.
  ASSERT_TRUE(start_script(session,
                           "echo \"display $DISPLAY\"; echo ready; echo one; "
                           "while [ ! -e seen ]; do sleep 0.05; done; echo ready; exit 3"));
  ASSERT_TRUE(session.wait_for_line("^ready$"));
  EXPECT_EQ(session.lines().front(), "display " + session.display());
  std::ofstream(session.box().work() + "seen").put('\n');
  EXPECT_TRUE(session.wait_for_line("^ready$", 2));
  // Once the program has ended, a line that never came fails at once.
  EXPECT_FALSE(session.wait_for_line("^never$"));
  EXPECT_EQ(session.finish(), 3);
  EXPECT_EQ(session.find_line("one"), 2);
  EXPECT_EQ(session.find_line(game_session::literal("display " + session.display())), 0);
  EXPECT_EQ(session.lines().size(), 4u);
}

TEST(GameSession, GivesAgainUntilALineAfterTheFirstGiveAnswers) {
  game_session session;
  session.set_regive_seconds(1);
  // An answer before any input does not count; the program answers the
  // second give only, as a game that missed the first key would.
  ASSERT_TRUE(start_script(session,
                           "echo taken; echo waiting; "
                           "while [ \"$(cat gives 2>/dev/null | wc -l)\" -lt 2 ]; do sleep 0.05; done; "
                           "echo taken; while [ ! -e done ]; do sleep 0.05; done"));
  ASSERT_TRUE(session.wait_for_line("^waiting$"));
  int gives = 0;
  EXPECT_TRUE(session.give_until(
      [&] {
        ++gives;
        std::ofstream(session.box().work() + "gives", std::ios::app) << "give\n";
      },
      "^taken$"));
  EXPECT_EQ(gives, 2);
  std::ofstream(session.box().work() + "done").put('\n');
  EXPECT_EQ(session.finish(), 0);
}

TEST(GameSession, ABadPatternMatchesNothing) {
  game_session session;
  ASSERT_TRUE(start_script(session, "echo '(unclosed'"));
  EXPECT_FALSE(session.wait_for_line("(unclosed"));
  EXPECT_TRUE(session.wait_for_line(game_session::literal("(unclosed")));
  EXPECT_EQ(session.finish(), 0);
}

TEST(GameSession, CapturesItsScreenAndEndsAWaitOfItsOwnWhileTheGameRunsOn) {
  game_session session;
  session.set_screen_size(1024, 600);
  // The script ends by itself long after the waits below: a wait that ran
  // to the patience instead would see its last line.
  ASSERT_TRUE(start_script(session,
                           "echo ready; i=0; while [ ! -e done ] && [ $i -lt 1200 ]; do sleep 0.1; i=$((i+1)); done; "
                           "echo late"));
  ASSERT_TRUE(session.wait_for_line("^ready$"));
  window_image image;
  ASSERT_TRUE(session.capture_screen_until([](const window_image&) { return true; }, image));
  EXPECT_EQ(image.width, 1024);
  EXPECT_EQ(image.height, 600);
  // No window of the game's shows, and a capture told to wait a second gives up.
  EXPECT_FALSE(session.capture_until([](const window_image&) { return true; }, image, 1));
  EXPECT_FALSE(session.capture_screen_until([](const window_image&) { return false; }, image, 1));
  EXPECT_EQ(session.find_line("^late$"), -1);
  std::ofstream(session.box().work() + "done").put('\n');
  EXPECT_EQ(session.finish(), 0);
}

// A wait for a picture that the trace has told of gives up after its seconds
// only once the window has shown its frames meanwhile: on a busy machine a
// frame takes longer than the wait's seconds allow for. The game here spends
// a tenth of a second in each of its steps, so a second holds a few frames.
TEST(GameSession, AWaitForAPictureGoesOnUntilTheWindowHasShownItsFrames) {
  game_session session;
  session.box().write_work_file("game/game.lua",
                                "title_ui = {open = function() end, close = function() end}\n"
                                "steps = 0\n"
                                "function title_ui.update(dt)\n"
                                "  local done = io.open('done')\n"
                                "  if done then done:close() exit() return end\n"
                                "  local start = os.clock()\n"
                                "  while os.clock() - start < 0.1 do end\n"
                                "  steps = steps + 1\n"
                                "  TRACE('harness: step ' .. steps)\n"
                                "end\n");
  ASSERT_TRUE(session.start({"-skip", "-transparent", "-windowed", "-res", "320x240"}));
  ASSERT_TRUE(session.wait_for_line("^- harness: step 2$"));
  const auto steps = [&] {
    int n = 0;
    for (const std::string& line : session.lines()) n += line.rfind("- harness: step ", 0) == 0;
    return n;
  };
  const int before = steps();
  window_image image;
  EXPECT_FALSE(session.capture_until([](const window_image&) { return false; }, image, 1));
  // Each frame shown took at least a step.
  EXPECT_GE(steps() - before, game_session::shown_frames);
  std::ofstream(session.box().work() + "done").put('\n');
  EXPECT_EQ(session.finish(), 0);
}
