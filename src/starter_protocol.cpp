#include "starter_protocol.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "folders.h"
#include "options_struct.h"
#include "shell_flags.h"
#include "util/commandline.h"
#include "util/log.h"

void main_run_starter_and_save_options(int, char**) {
  // The launcher window is not built yet: the player always chooses to play.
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
