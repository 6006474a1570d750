#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/eventfilter.h>
#include <wx/toplevel.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "blackbox/program_run.h"
#include "blackbox/x_window.h"
#include "launcher_fixture.h"
#include "shell_flags.h"
#include "starter_protocol.h"
#include "starter_setoptions.h"
#include "util/commandline.h"
#include "util/filesys.h"

namespace {

const char* const title = "Marrowvale - Setup Options";

// Presses "Play" once the launcher's frame is up, as a player's click would:
// the button's command event reaches the button. It lives in this process and
// so in the launcher child that the game forks; nothing in the program knows of it.
class press_play_when_shown : public wxEventFilter {
 public:
  int FilterEvent(wxEvent&) override {
    if (pressed_) return Event_Skip;
    for (wxWindow* window : wxTopLevelWindows) {
      auto* frame = dynamic_cast<starter::setoptions*>(window);
      if (!frame || !frame->IsShown()) continue;
      wxWindow* play = frame->FindWindow(starter::play_button_id);
      if (!play) continue;
      pressed_ = true;
      wxCommandEvent* click = new wxCommandEvent(wxEVT_BUTTON, starter::play_button_id);
      click->SetEventObject(play);
      play->GetEventHandler()->QueueEvent(click);
    }
    return Event_Skip;
  }

 private:
  bool pressed_ = false;
};

using LauncherProtocol = LauncherFixture;

// Play, in a forked launcher and in the game's own process. Each run happens
// in a child of the test, so that the toolkit never starts in the test
// process; the child ends with 0 when the game may go on and its video starts.
TEST_F(LauncherProtocol, PlaySavesAndTheGameGoesOn) {
  for (bool forked : {true, false}) {
    SCOPED_TRACE(forked ? "forked" : "in the game's process");
    use_options_file("screen_res=auto\nkeyboard_layout_type=AZERTY\nvsync_type=3\nmusic_volume=0.337\n");
    std::string log_path = root_ + "/log.txt";
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
      alarm(60);  // a launcher that never ends fails the test instead of hanging it
      press_play_when_shown filter;
      wxEvtHandler::AddFilter(&filter);
      const char* words[] = {"marrowvale", forked ? nullptr : "-no-fork-starter", nullptr};
      int argc = forked ? 1 : 2;
      commandline args;
      args.parse(argc, words);
      std::vector<char*> argv{const_cast<char*>(words[0]), const_cast<char*>(words[1]), nullptr};
      int out = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, STDOUT_FILENO);
      run_starter(args, argc, argv.data());
      std::fflush(stdout);
      wxEvtHandler::RemoveFilter(&filter);
      bool video = SDL_Init(SDL_INIT_VIDEO) == 0;
      SDL_Quit();
      _exit(!quit_flag && video ? 0 : 1);
    }
    int raw = 0;
    waitpid(child, &raw, 0);
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << raw;
    std::string log = read_file_into_string(log_path);
    EXPECT_NE(log.find("- starter app: on init\n"), std::string::npos) << log;
    EXPECT_NE(log.find("- main run starter and save options: saving options\n"), std::string::npos);
    EXPECT_NE(log.find("- starter app: dtor\n"), std::string::npos);
    EXPECT_EQ(log.find("- main: waitpid exited, child status 0\n") != std::string::npos, forked);
    EXPECT_EQ(saved_option("screen_res"), "Auto");
    EXPECT_EQ(saved_option("keyboard_layout_type"), "qwerty");
    EXPECT_EQ(saved_option("vsync_type"), "0");
    EXPECT_EQ(saved_option("music_volume"), "0.3300");
  }
}

// The program as the player starts it, closed as a window manager closes a window.
TEST(LauncherWindow, ClosingSavesAndEndsTheGame) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  display_connection display;
  struct row {
    std::vector<std::string> args;
    bool forked;
  };
  const row rows[] = {{{}, true}, {{"-no-fork-starter"}, false}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.forked ? "forked" : "in the game's process");
    program_sandbox box;
    box.use_display();
    box.add_demo_archives();
    if (r.forked) {
      mkdir_recurse(box.user_folder_base());
      std::ofstream(box.user_folder_base() + "options.txt") << "screen_res=auto\nkeyboard_layout_type=AZERTY\n";
    }
    // else: the first run, before the user folder exists.
    pid_t pid = box.start(r.args);
    EXPECT_TRUE(close_window_of(pid, title, 30000));
    program_result result = box.finish(pid, 60);

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.has_line("- main: forking starter..."), r.forked);
    if (r.forked) {
      EXPECT_TRUE(result.has_line("- main: waitpid exited, child status 256"));
    }
    EXPECT_GT(result.find_line("! main: exiting from starter"),
              result.find_line("- main: returned from starter OnRun"));
    EXPECT_TRUE(result.has_line("- main run starter and save options: saving options"));
    EXPECT_FALSE(result.has_line("- main: re-loading options"));
    EXPECT_FALSE(result.has_line("- main: initializing file glob managers; transparent? 0"));

    std::string saved = box.read_file(box.user_folder_base() + "options.txt");
    EXPECT_NE(saved.find("screen_res=Auto\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("keyboard_layout_type=qwerty\n"), std::string::npos) << saved;
  }
}

}  // namespace
