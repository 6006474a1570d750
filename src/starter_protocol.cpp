#include "starter_protocol.h"

#include <sys/wait.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/init.h>

#include <cerrno>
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
  pid_t child = fork();
  if (child < 0) {
    log_line('!', "main: cannot fork starter; starting normally");
    main_run_starter_and_save_options(argc, argv);
    return;
  }
  if (child == 0) {
    log_line('-', "main: forked starter thread; running starter");
    main_run_starter_and_save_options(argc, argv);
    // _exit: the parent owns every other resource of the process.
    _exit(quit_flag ? 1 : 0);
  }
  log_line('-', "main: waiting on child process...");
  int raw_status = 0;
  while (waitpid(child, &raw_status, 0) < 0 && errno == EINTR) {
  }
  log_line('-', "main: waitpid exited, child status ", raw_status);
  if (raw_status != 0) quit_flag = true;
}
