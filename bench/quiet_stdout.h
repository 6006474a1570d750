#pragma once
// The log writes every line to standard output; while one of these lives,
// standard output goes nowhere, so the lines stay off the report.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

class quiet_stdout {
 public:
  quiet_stdout() {
    std::fflush(stdout);
    saved_ = dup(1);
    const int null = ::open("/dev/null", O_WRONLY);
    dup2(null, 1);
    ::close(null);
  }
  ~quiet_stdout() {
    std::fflush(stdout);
    dup2(saved_, 1);
    ::close(saved_);
  }
  quiet_stdout(const quiet_stdout&) = delete;
  quiet_stdout& operator=(const quiet_stdout&) = delete;

 private:
  int saved_;
};
