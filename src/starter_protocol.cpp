#include "starter_protocol.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/init.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <vector>

#include "display_modes.h"
#include "folders.h"
#include "options_struct.h"
#include "shell_flags.h"
#include "starter_app.h"
#include "util/commandline.h"
#include "util/log.h"

wxAppConsole* create_starter_app() {
  wxAppConsole::CheckBuildOptions(WX_BUILD_OPTIONS_SIGNATURE, "your program");
  return new starter_app;
}

namespace {
wxAppInitializer starter_app_initializer(create_starter_app);

// The launcher child while the game waits on it, else 0. Lock-free, so a
// signal handler may read it.
std::atomic<pid_t> waited_child{0};
static_assert(std::atomic<pid_t>::is_always_lock_free);

void pass_quit_on_to_child(int) {
  const int saved_errno = errno;
  const pid_t child = waited_child.load();
  if (child > 0) kill(child, SIGTERM);
  errno = saved_errno;
}

// While it lives, a request to end the game ends the launcher child
// instead, and the game goes on to reap it and quit as after a launcher
// closed. The earlier handlers come back after: SDL takes SIGTERM and SIGINT
// later, and the hangup handler is set later still.
class quit_requests_passed_on {
 public:
  explicit quit_requests_passed_on(pid_t child) {
    waited_child.store(child);
    struct sigaction action {};
    action.sa_handler = pass_quit_on_to_child;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < count; ++i) {
      // Started under nohup, a hangup stays ignored, as the player asked.
      if (signals[i] == SIGHUP && sigaction(SIGHUP, nullptr, &old_[i]) == 0 && old_[i].sa_handler == SIG_IGN)
        continue;
      installed_[i] = sigaction(signals[i], &action, &old_[i]) == 0;
    }
  }
  ~quit_requests_passed_on() {
    for (size_t i = 0; i < count; ++i)
      if (installed_[i]) sigaction(signals[i], &old_[i], nullptr);
    waited_child.store(0);
  }
  quit_requests_passed_on(const quit_requests_passed_on&) = delete;
  quit_requests_passed_on& operator=(const quit_requests_passed_on&) = delete;

 private:
  static constexpr int signals[] = {SIGTERM, SIGINT, SIGHUP};
  static constexpr size_t count = sizeof signals / sizeof signals[0];
  struct sigaction old_[count] {};
  bool installed_[count] = {};
};

}  // namespace

void main_run_starter_and_save_options(int argc, char** argv) {
  std::vector<display_mode> modes;
  init_close_sdl_and_get_display_modes(options_instance->display_id, modes);

  int toolkit_argc = argc;
  if (!wxEntryStart(toolkit_argc, argv)) {
    log_line('!', "main run starter and save options: wxEntryStart returned false; skipping starter");
    return;
  }
  if (starter_app* app = dynamic_cast<starter_app*>(wxTheApp)) app->display_modes = modes;
  wxTheApp->OnInit();
  wxTheApp->OnRun();
  wxTheApp->OnExit();
  wxEntryCleanup();

  log_line('-', "main run starter and save options: saving options");
  options_instance->save(user_folder_base);
}

void run_starter(const commandline& args, int argc, char** argv) {
  if (args.has("-no-fork-starter")) {
    main_run_starter_and_save_options(argc, argv);
    return;
  }
  log_line('-', "main: forking starter...");
  const pid_t parent = getpid();
  pid_t child = fork();
  if (child < 0) {
    log_line('!', "main: cannot fork starter; starting normally");
    main_run_starter_and_save_options(argc, argv);
    return;
  }
  if (child == 0) {
    // The launcher's window must not outlive the game, even one killed outright.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(1);
    log_line('-', "main: forked starter thread; running starter");
    main_run_starter_and_save_options(argc, argv);
    // _exit: the parent owns every other resource of the process.
    _exit(quit_flag ? 1 : 0);
  }
  log_line('-', "main: waiting on child process...");
  int raw_status = 0;
  {
    quit_requests_passed_on passed_on(child);
    while (waitpid(child, &raw_status, 0) < 0 && errno == EINTR) {
    }
  }
  log_line('-', "main: waitpid exited, child status ", raw_status);
  if (raw_status != 0) quit_flag = true;
}
