#include "util/process_run.h"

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

  pid_t child = 0;
  // posix_spawnp reports a program that cannot be executed as its result.
  int error = posix_spawnp(&child, cargv[0], nullptr, nullptr, cargv.data(), environ);
  if (error != 0) {
    failure = std::strerror(error);
    return false;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}
