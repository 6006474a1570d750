#include "blackbox/x_server.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

x_server::~x_server() { stop(); }

bool x_server::start(int patience_seconds, int width, int height) {
  if (running()) return true;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    std::perror("x_server: pipe");
    return false;
  }
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  pid_t pid = fork();
  if (pid == 0) {
    // The server's own process group, so that nothing it starts outlives it.
    setpgid(0, 0);
    // A test process killed by its time limit takes its server with it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // -displayfd: the server picks a free display number and writes it to
    // the pipe once it listens. -noreset: a bare server would otherwise reset
    // when its last client leaves and refuse a client that connects meanwhile.
    std::string fd = std::to_string(fds[1]);
    fcntl(fds[1], F_SETFD, 0);
    int null_fd = open("/dev/null", O_RDWR);
    if (null_fd >= 0) {
      dup2(null_fd, STDIN_FILENO);
      dup2(null_fd, STDOUT_FILENO);
    }
    execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
          "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    std::perror("x_server: fork");
    return false;
  }
  setpgid(pid, pid);
  pid_ = pid;

  // The number arrives as a line of text; the write end closes when the
  // server exits, so a server that fails to start ends the read too.
  std::string number;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(patience_seconds);
  bool complete = false;
  while (!complete && std::chrono::steady_clock::now() < give_up) {
    pollfd p{fds[0], POLLIN, 0};
    int ready = poll(&p, 1, 1000);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    char c = 0;
    ssize_t n = read(fds[0], &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (c == '\n')
      complete = !number.empty();
    else if (c >= '0' && c <= '9')
      number += c;
  }
  close(fds[0]);
  if (!complete) {
    std::fprintf(stderr, "x_server: Xvfb did not report a display\n");
    stop();
    return false;
  }
  name_ = ":" + number;

  // Reported means listening; a first connection shows it also answers.
  while (std::chrono::steady_clock::now() < give_up) {
    if (Display* display = XOpenDisplay(name_.c_str())) {
      XCloseDisplay(display);
      return true;
    }
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  std::fprintf(stderr, "x_server: display %s takes no connection\n", name_.c_str());
  stop();
  return false;
}

void x_server::stop() {
  if (pid_ > 0) {
    // Asked first, so that it removes its socket and lock file; a server
    // that does not end is killed.
    kill(-pid_, SIGTERM);
    bool ended = false;
    for (int i = 0; i < 200 && !ended; ++i) {
      ended = waitpid(pid_, nullptr, WNOHANG) == pid_;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ended) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  pid_ = -1;
  name_.clear();
}
