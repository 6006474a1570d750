#pragma once
// Collects the lines the log writes while it lives, for tests that check
// what an operation logged. Captures may nest; each sees every line.
#include <mutex>
#include <string>

#include "util/log.h"

class log_capture : private log_sink {
 public:
  log_capture() { add_log_sink(this); }
  ~log_capture() override { remove_log_sink(this); }
  log_capture(const log_capture&) = delete;
  log_capture& operator=(const log_capture&) = delete;

  // Every line so far, each ending with '\n'.
  std::string text() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
  }
  // The lines so far, and starts over.
  std::string take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string lines;
    lines.swap(text_);
    return lines;
  }

 private:
  void write_line(const std::string& line) override {
    std::lock_guard<std::mutex> lock(mutex_);
    text_ += line;
  }

  mutable std::mutex mutex_;
  std::string text_;
};
