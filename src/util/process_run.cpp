#include "util/process_run.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

bool run_program_and_wait(const std::vector<std::string>& argv, std::string& failure) {
  if (argv.empty()) {
    failure = "no program named";
    return false;
  }
  std::vector<std::string> words = argv;
  std::vector<char*> cargv;
  for (std::string& word : words) cargv.push_back(&word[0]);
  cargv.push_back(nullptr);

  // The game ignores SIGPIPE for itself; an ignored signal would outlive
  // the exec, and the program started must get the usual one.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t child = 0;
  // posix_spawnp reports a program that cannot be executed as its result.
  int error = posix_spawnp(&child, cargv[0], nullptr, &attributes, cargv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    failure = std::strerror(error);
    return false;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}
