#include "blackbox/program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "util/filesys.h"

bool program_result::has_line(const std::string& line) const { return find_line(line) >= 0; }

int program_result::find_line(const std::string& line) const {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == line) return static_cast<int>(i);
  return -1;
}

program_sandbox::program_sandbox() {
  char pattern[] = "/tmp/marrowvale-blackbox-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  home_ = root_ + "/home";
  work_ = root_ + "/work/";
  mkdir_recurse(home_ + "/");
  mkdir_recurse(work_);
  mkdir_recurse(root_ + "/bin/");
  exe_ = root_ + "/bin/marrowvale";
  run_command({"/bin/cp", MARROWVALE_EXE, exe_});
}

program_sandbox::~program_sandbox() {
  for (pid_t pid : running_) {
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  run_command({"/bin/rm", "-rf", root_});
}

void program_sandbox::write_work_file(const std::string& relative, const std::string& bytes) const {
  std::string path = work_ + relative;
  mkdir_for_file(path);
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string program_sandbox::read_file(const std::string& path) const { return read_file_into_string(path); }

void program_sandbox::add_demo_archives() const {
  for (const char* name : {"data.glob", "world.glob", "music.glob"})
    run_command({"/bin/cp", std::string(MARROWVALE_SHARE_DIR) + "/" + name, work_});
}

namespace {

std::vector<char*> c_strings(std::vector<std::string>& words) {
  std::vector<char*> out;
  for (std::string& w : words) out.push_back(&w[0]);
  out.push_back(nullptr);
  return out;
}

int status_of(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1; }

}  // namespace

pid_t program_sandbox::start(const std::vector<std::string>& args, const std::string& exe,
                             const std::vector<std::pair<std::string, std::string>>& env, int* stdout_pipe) const {
  bool launcher_skipped = false;
  for (const std::string& arg : args) launcher_skipped |= arg == "-skip" || arg == "-skip-starter";
  bool keep_display = display_ || launcher_skipped;
  std::vector<std::string> argv{exe};
  argv.insert(argv.end(), args.begin(), args.end());
  bool frames_named = false;
  for (const std::string& arg : args) frames_named |= arg == "-frames";
  if (!frames_named) argv.insert(argv.end(), {"-frames", "1"});
  std::string out_path = root_ + "/stdout.txt";
  int pipe_fds[2] = {-1, -1};
  if (stdout_pipe && pipe2(pipe_fds, O_CLOEXEC) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    // Its own process group, so that a run that hangs is killed with its launcher child.
    setpgid(0, 0);
    int fd = stdout_pipe ? pipe_fds[1] : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || chdir(work_.c_str()) != 0) _exit(127);
    dup2(fd, STDOUT_FILENO);
    setenv("HOME", home_.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // No accessibility bus on a test display; looking for one only delays the window.
    setenv("NO_AT_BRIDGE", "1", 1);
    // In a sanitizer build the leak checker's stop-the-world at exit now and
    // then faults on one of the GL driver's ending threads and turns the
    // game's status into 1; its code is leak-checked by the in-process tests.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    if (!keep_display || no_display_) {
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
    }
    if (no_display_) unsetenv("SDL_VIDEODRIVER");
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    if (!no_display_ && !getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // As a player's shell starts it, whatever a background shell gave the tests.
    for (int sig : {SIGHUP, SIGINT, SIGTERM, SIGPIPE}) signal(sig, SIG_DFL);
    std::vector<char*> cargv = c_strings(argv);
    execv(cargv[0], cargv.data());
    _exit(127);
  }
  if (stdout_pipe) {
    close(pipe_fds[1]);
    if (pid > 0) {
      *stdout_pipe = pipe_fds[0];
    } else {
      close(pipe_fds[0]);
    }
  }
  if (pid > 0) {
    // Also from this side, so that the group exists before the child has run at all.
    setpgid(pid, pid);
    running_.push_back(pid);
  }
  return pid;
}

program_result program_sandbox::finish(pid_t pid, int timeout_seconds) const {
  program_result result;
  result.status = wait_for_exit(pid, timeout_seconds);
  std::istringstream text(read_file_into_string(root_ + "/stdout.txt"));
  for (std::string line; std::getline(text, line);) result.lines.push_back(line);
  return result;
}

int program_sandbox::wait_for_exit(pid_t pid, int timeout_seconds, bool end_group) const {
  running_.erase(std::remove(running_.begin(), running_.end(), pid), running_.end());
  bool ended = false;
  for (int waited_ms = 0; waited_ms < timeout_seconds * 1000; waited_ms += 20) {
    // Not reaped yet: while it is a zombie its group id cannot be taken by another process.
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) break;
    if (info.si_pid == pid) {
      ended = true;
      break;
    }
    usleep(20 * 1000);
  }
  if (!ended || end_group) kill(-pid, SIGKILL);
  int raw = 0;
  waitpid(pid, &raw, 0);
  return ended ? status_of(raw) : -1;
}

int run_command(const std::vector<std::string>& args) {
  std::vector<std::string> argv = args;
  pid_t pid = fork();
  if (pid == 0) {
    int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, STDOUT_FILENO);
    std::vector<char*> cargv = c_strings(argv);
    execv(cargv[0], cargv.data());
    _exit(127);
  }
  int raw = 0;
  waitpid(pid, &raw, 0);
  return status_of(raw);
}
