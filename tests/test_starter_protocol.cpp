#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/eventfilter.h>
#include <wx/toplevel.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "blackbox/game_session.h"
#include "blackbox/program_run.h"
#include "blackbox/x_window.h"
#include "launcher_fixture.h"
#include "shell_flags.h"
#include "starter_setoptions.h"
#include "startup_here.h"
#include "toolkit_child.h"
#include "util/filesys.h"

namespace {

const char* const title = "Marrowvale - Setup Options";

// Presses "Play" once the launcher's frame is up, as a player's click would:
// the button's command event reaches the button. Or, for a launcher that
// dies, kills the process that shows the frame. It lives in this process and
// so in the launcher child that the game forks; nothing in the program knows of it.
class act_when_shown : public wxEventFilter {
 public:
  explicit act_when_shown(bool kill) : kill_(kill) {}
  int FilterEvent(wxEvent&) override {
    if (pressed_) return Event_Skip;
    for (wxWindow* window : wxTopLevelWindows) {
      auto* frame = dynamic_cast<starter::setoptions*>(window);
      if (!frame || !frame->IsShown()) continue;
      wxWindow* play = frame->FindWindow(starter::play_button_id);
      if (!play) continue;
      if (kill_) raise(SIGKILL);
      pressed_ = true;
      wxCommandEvent* click = new wxCommandEvent(wxEVT_BUTTON, starter::play_button_id);
      click->SetEventObject(play);
      play->GetEventHandler()->QueueEvent(click);
    }
    return Event_Skip;
  }

 private:
  bool kill_;
  bool pressed_ = false;
};

// A file of /proc, whose size reads as 0.
std::string proc_text(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The processes that `pid` started and has not reaped.
std::vector<pid_t> children_of(pid_t pid) {
  const std::string id = std::to_string(pid);
  std::istringstream text(proc_text("/proc/" + id + "/task/" + id + "/children"));
  std::vector<pid_t> out;
  for (pid_t child = 0; text >> child;) out.push_back(child);
  return out;
}

// The process's state letter and start time (in clock ticks after boot), or
// an empty state when there is no such process.
struct process_mark {
  char state = 0;
  std::string start_time;
};
process_mark mark_of(pid_t pid) {
  const std::string text = proc_text("/proc/" + std::to_string(pid) + "/stat");
  size_t close = text.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream rest(text.substr(close + 1));
  process_mark mark;
  rest >> mark.state;
  // Fields 4 to 21 lie between the state and the start time.
  std::string skipped;
  for (int field = 4; field <= 21; ++field) rest >> skipped;
  rest >> mark.start_time;
  return mark;
}

// Waits up to `seconds` for the process marked `mark` to have ended: gone,
// a zombie no one reaps, or its pid taken by another process.
bool ended_within(pid_t pid, const process_mark& mark, int seconds) {
  for (int waited_ms = 0;; waited_ms += 50) {
    process_mark now = mark_of(pid);
    if (now.state == 0 || now.state == 'Z' || now.state == 'X' || now.start_time != mark.start_time) return true;
    if (waited_ms >= seconds * 1000) return false;
    usleep(50 * 1000);
  }
}

using LauncherProtocol = LauncherFixture;

// The program's start-up with the launcher, forked and in the game's own
// process. Each run happens in a child of the test, so that the toolkit never
// starts in the test process.
TEST_F(LauncherProtocol, PlaySavesAndTheGameGoesOnWithTheChoices) {
  struct row {
    const char* what;
    std::vector<std::string> args;
    bool killed;
  };
  const row rows[] = {{"forked", {}, false},
                      {"in the game's process", {"-no-fork-starter"}, false},
                      {"forked launcher killed", {}, true}};
  const std::string options = "screen_res=auto\nkeyboard_layout_type=AZERTY\nvsync_type=3\nmusic_volume=0.337\n";
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    use_options_file(options);
    std::string log_path = root_ + "/log.txt";
    int status = run_in_child([&] {
      act_when_shown filter(r.killed);
      wxEvtHandler::AddFilter(&filter);
      EXPECT_EQ(run_startup_here(folder_->path(), root_ + "/home", r.args, log_path), 0);
      wxEvtHandler::RemoveFilter(&filter);
      // Either way quit_flag ends up set: a played game ends through its script's exit().
      EXPECT_TRUE(quit_flag);
      // The game reads what the launcher saved, even from a child process.
      if (!r.killed) {
        EXPECT_EQ(options_instance->music_volume, 0.33);
      }
    });
    EXPECT_EQ(status, 0);
    std::string log = read_file_into_string(log_path);
    const bool forked = r.args.empty();
    EXPECT_NE(log.find("- starter app: on init\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("- main: waitpid exited, child status 0\n") != std::string::npos, forked && !r.killed);
    if (r.killed) {
      EXPECT_NE(log.find("- main: waitpid exited, child status 9\n"), std::string::npos) << log;
      EXPECT_NE(log.find("! main: exiting from starter\n"), std::string::npos);
      EXPECT_EQ(saved_options(), options);
      EXPECT_EQ(log.find("- main: entering control loop\n"), std::string::npos);
      continue;
    }
    EXPECT_NE(log.find("- main run starter and save options: saving options\n"), std::string::npos);
    EXPECT_NE(log.find("- starter app: dtor\n"), std::string::npos);
    EXPECT_NE(log.find("- main: re-loading options\n"), std::string::npos);
    EXPECT_NE(log.find("- main: opening screen\n"), std::string::npos);
    EXPECT_NE(log.find("- main: entering control loop\n"), std::string::npos);
    EXPECT_EQ(saved_option("screen_res"), "Auto");
    EXPECT_EQ(saved_option("keyboard_layout_type"), "qwerty");
    EXPECT_EQ(saved_option("vsync_type"), "0");
    EXPECT_EQ(saved_option("music_volume"), "0.3300");
  }
}

// How the program is started for a launcher that ends as a closed one:
// forked with an options file to show, or in the game's own process on the
// first run, before the user folder exists.
struct closed_run {
  const char* what;
  std::vector<std::string> args;
  bool forked;
};
const closed_run closed_runs[] = {{"forked", {}, true}, {"in the game's process", {"-no-fork-starter"}, false}};

// Starts the program on the test display for the run, with `env` for it.
pid_t start_closed_run(program_sandbox& box, const closed_run& r,
                       const std::vector<std::pair<std::string, std::string>>& env = {}) {
  box.use_display();
  box.add_demo_archives();
  if (r.forked) {
    mkdir_recurse(box.user_folder_base());
    std::ofstream(box.user_folder_base() + "options.txt") << "screen_res=auto\nkeyboard_layout_type=AZERTY\n";
  }
  return box.start(r.args, box.exe(), env);
}

// The game quit with status 0 after the launcher, which saved what it showed.
void expect_ended_as_closed(const program_sandbox& box, const program_result& result, const closed_run& r) {
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.has_line("- main: forking starter..."), r.forked);
  if (r.forked) {
    EXPECT_TRUE(result.has_line("- main: waitpid exited, child status 256"));
  }
  EXPECT_GT(result.find_line("! main: exiting from starter"), result.find_line("- main: returned from starter OnRun"));
  EXPECT_TRUE(result.has_line("- main run starter and save options: saving options"));
  EXPECT_FALSE(result.has_line("- main: re-loading options"));
  EXPECT_FALSE(result.has_line("- main: initializing file glob managers; transparent? 0"));

  std::string saved = box.read_file(box.user_folder_base() + "options.txt");
  EXPECT_NE(saved.find("screen_res=Auto\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("keyboard_layout_type=qwerty\n"), std::string::npos) << saved;
}

// The program as the player starts it, closed as a window manager closes a window.
TEST(LauncherWindow, ClosingSavesAndEndsTheGame) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  display_connection display;
  for (const closed_run& r : closed_runs) {
    SCOPED_TRACE(r.what);
    program_sandbox box;
    pid_t pid = start_closed_run(box, r);
    EXPECT_TRUE(close_window_of(pid, title, 240000));
    expect_ended_as_closed(box, box.finish(pid), r);
  }
}

// Without a window manager any client may destroy the window, and nothing
// asks the launcher first: it ends as a closed one, and no launcher process
// stays behind. A toolkit critical (a teardown on the lost window's
// remains) aborts these runs.
TEST(LauncherWindow, DestroyedFromOutsideEndsAsClosed) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  display_connection display;
  const int patience_ms = game_session::patience_seconds * 1000;
  for (const closed_run& r : closed_runs) {
    SCOPED_TRACE(r.what);
    program_sandbox box;
    pid_t pid = start_closed_run(box, r, {{"G_DEBUG", "fatal-criticals"}});
    window_image shown;
    ASSERT_TRUE(capture_window_of(pid, title, patience_ms, shown));
    // The launcher is the game's one child, or the game itself.
    const std::vector<pid_t> children = children_of(pid);
    ASSERT_EQ(children.size(), r.forked ? 1u : 0u);
    const pid_t launcher = r.forked ? children[0] : pid;
    const process_mark mark = mark_of(launcher);
    ASSERT_NE(mark.state, 0);
    EXPECT_TRUE(destroy_window_of(pid, title, patience_ms));
    expect_ended_as_closed(box, box.finish(pid, game_session::patience_seconds), r);
    const bool launcher_ended = ended_within(launcher, mark, game_session::patience_seconds);
    EXPECT_TRUE(launcher_ended) << "the launcher " << launcher << " is still there";
    if (!launcher_ended) kill(launcher, SIGKILL);
  }
}

// A game told to end while its launcher shows ends the launcher too and
// quits as when the launcher was closed; a game killed outright leaves no
// launcher behind either, though it could pass nothing on.
TEST(LauncherWindow, EndsWithTheGameAskedToEndOrKilled) {
  const struct {
    const char* name;
    int signal;
    int status;
  } rows[] = {{"terminated", SIGTERM, 0}, {"hung up", SIGHUP, 0}, {"interrupted", SIGINT, 0}, {"killed", SIGKILL, -1}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    game_session game;
    ASSERT_TRUE(game.start({}));
    ASSERT_TRUE(game.wait_for_line("^- main: waiting on child process\\.\\.\\.$"));
    // The window shows: the child runs its toolkit, not the start of the fork.
    window_image shown;
    ASSERT_TRUE(capture_window_of(game.pid(), title, game_session::patience_seconds * 1000, shown, game.display()));
    const std::vector<pid_t> children = children_of(game.pid());
    ASSERT_EQ(children.size(), 1u);
    const pid_t child = children[0];
    const process_mark mark = mark_of(child);
    ASSERT_NE(mark.state, 0);
    ASSERT_EQ(kill(game.pid(), r.signal), 0);
    // Not the session's finish: it would end the game's whole process group.
    EXPECT_EQ(game.box().wait_for_exit(game.pid(), game_session::patience_seconds), r.status);
    const bool child_ended = ended_within(child, mark, game_session::patience_seconds);
    EXPECT_TRUE(child_ended) << "the launcher child " << child << " is still there";
    if (!child_ended) kill(child, SIGKILL);
    if (r.status == 0) {
      EXPECT_TRUE(game.wait_for_line("^- main: waitpid exited, child status 15$"));
      EXPECT_TRUE(game.wait_for_line("^! main: exiting from starter$"));
      EXPECT_EQ(game.find_line("^- main: re-loading options$"), -1);
    }
  }
}

}  // namespace
