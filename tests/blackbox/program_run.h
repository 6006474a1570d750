#pragma once
// Runs the built program as a player would: with a fresh temporary HOME and
// working folder, and reports its status, its stdout lines and the files it left.
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

struct program_result {
  int status = -1;  // exit status 0..255, or -1 when killed by a signal
  std::vector<std::string> lines;

  bool has_line(const std::string& line) const;
  // Index of the first line equal to `line`, or -1.
  int find_line(const std::string& line) const;
};

class program_sandbox {
 public:
  program_sandbox();
  // Kills the runs still going, with the processes they started, and removes the sandbox.
  ~program_sandbox();
  program_sandbox(const program_sandbox&) = delete;
  program_sandbox& operator=(const program_sandbox&) = delete;

  const std::string& home() const { return home_; }
  const std::string& work() const { return work_; }
  std::string user_folder_base() const { return home_ + "/.marrowvale/"; }

  // Writes a file under the working folder, creating its folders.
  void write_work_file(const std::string& relative, const std::string& bytes) const;
  std::string read_file(const std::string& path) const;
  // Copies the demo archives that the build packed into the working folder.
  void add_demo_archives() const;

  // The sandbox's own copy of the built program, in <root>/bin/, so that the
  // build tree's share/marrowvale/ is not found beside it.
  const std::string& exe() const { return exe_; }

  // A run that would show the setup launcher ("-skip" not given) gets no
  // display unless a test asks for one, so that the window never waits for a
  // player who is not there.
  void use_display() { display_ = true; }
  // A run without a display names SDL's offscreen video driver, since the
  // game refuses to start unseen otherwise. After this, runs get no display
  // and name no driver, as a player's session without one would; the
  // variables a run's own environment gives still count.
  void take_display_away() { no_display_ = true; }

  // Runs `exe` (the sandbox's copy by default) in the working folder. The
  // demo game ends itself after its first frame ("-frames 1") unless the
  // arguments name their own "-frames"; a harness script calls exit() itself.
  program_result run(const std::vector<std::string>& args) const { return run(args, exe_); }
  program_result run(const std::vector<std::string>& args, const std::string& exe) const {
    return finish(start(args, exe));
  }
  // The sandbox's copy with extra environment variables for this run only.
  program_result run_with_env(const std::vector<std::string>& args,
                              const std::vector<std::pair<std::string, std::string>>& env) const {
    return finish(start(args, exe_, env));
  }
  // Starts a run without waiting for it; finish collects it. A run still going
  // after `timeout_seconds` is killed together with the processes it started.
  pid_t start(const std::vector<std::string>& args) const { return start(args, exe_); }
  // With `stdout_pipe`, standard output goes to a pipe whose read end is
  // returned there (the caller closes it) instead of to the sandbox's file.
  pid_t start(const std::vector<std::string>& args, const std::string& exe,
              const std::vector<std::pair<std::string, std::string>>& env = {}, int* stdout_pipe = nullptr) const;
  program_result finish(pid_t pid, int timeout_seconds = 240) const;
  // Waits for the run to end, killing it after `timeout_seconds`; the exit
  // status, or -1 when it was killed or ended by a signal. With `end_group`
  // the processes it started and left behind are killed too.
  int wait_for_exit(pid_t pid, int timeout_seconds, bool end_group = false) const;

 private:
  std::string root_, home_, work_, exe_;
  bool display_ = false;
  bool no_display_ = false;
  // Runs started and not yet finished: a test that stops early (a failed
  // assertion) must not leave its game running on the shared display.
  mutable std::vector<pid_t> running_;
};

// Runs a command and returns its exit status (for set-up steps such as an install).
int run_command(const std::vector<std::string>& argv);
