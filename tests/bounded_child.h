#pragma once
// Runs a check that might block (opening a FIFO, reading a device) in a
// child process with a time limit, so that a fault ends the test instead
// of hanging it.
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

// The check's result in the child: true when it returned true before the
// limit; false when it returned false, crashed or had to be killed.
template <typename Check>
bool passes_in_child(Check check, unsigned seconds = 20) {
  pid_t pid = fork();
  if (pid == 0) {
    alarm(seconds);
    _exit(check() ? 0 : 1);
  }
  int raw = 0;
  if (pid < 0 || waitpid(pid, &raw, 0) != pid) return false;
  return WIFEXITED(raw) && WEXITSTATUS(raw) == 0;
}

// A FIFO that nobody writes to: opening it for reading blocks.
inline bool make_fifo(const std::string& path) { return mkfifo(path.c_str(), 0644) == 0; }
