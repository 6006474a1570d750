#include "util/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <vector>

bool io_failure_flag = false;

namespace {
// The trace file is never closed: the process keeps it to the last line.
// Written with write(2) on the descriptor, so each line reaches the file at
// once, and a launcher child sharing it writes on at the same offset.
int trace_fd = -1;
bool trace_flag = false;
std::string serious_error_message;
std::vector<log_sink*>& sinks() {
  static std::vector<log_sink*> list;
  return list;
}
// Lines come from the main and the audio thread; a whole line is written under it.
std::mutex& line_mutex() {
  static std::mutex m;
  return m;
}
// Errors are ignored: the log has nowhere to report them.
void write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// Opens the path as a regular file, emptied; -1 otherwise. A final link is
// not followed, and nothing is truncated before it is known to be a file:
// a link planted there must not let the log empty and fill its target.
int open_regular_file_emptied(const std::string& path, trace_file_status& status) {
  // O_NONBLOCK: a FIFO without a reader fails here instead of blocking.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) {
    status = errno == ELOOP || errno == ENXIO || errno == EISDIR ? trace_file_status::not_regular
                                                                 : trace_file_status::failed;
    return -1;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    status = trace_file_status::not_regular;
    return -1;
  }
  if (::ftruncate(fd, 0) != 0) {
    ::close(fd);
    status = trace_file_status::failed;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  status = trace_file_status::open;
  return fd;
}

}  // namespace

void log_text(char severity, const std::string& text) {
  std::string line;
  line.reserve(text.size() + 2);
  line += severity;
  line += ' ';
  line += text;
  log_bare_line(line);
}

void log_bare_line(const std::string& text) {
  std::string line;
  line.reserve(text.size() + 1);
  line += text;
  line += '\n';
  std::lock_guard<std::mutex> lock(line_mutex());
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  if (trace_flag && trace_fd >= 0) write_all(trace_fd, line);
  for (log_sink* sink : sinks()) sink->write_line(line);
}

void add_log_sink(log_sink* sink) {
  std::lock_guard<std::mutex> lock(line_mutex());
  sinks().push_back(sink);
}

void remove_log_sink(log_sink* sink) {
  std::lock_guard<std::mutex> lock(line_mutex());
  auto& list = sinks();
  for (auto it = list.begin(); it != list.end(); ++it)
    if (*it == sink) {
      list.erase(it);
      return;
    }
}

trace_file_status open_trace_file(const std::string& path) {
  std::lock_guard<std::mutex> lock(line_mutex());
  if (trace_fd >= 0) ::close(trace_fd);
  trace_file_status status = trace_file_status::failed;
  trace_fd = open_regular_file_emptied(path, status);
  // Set even without a file: the lines then reach standard output only.
  trace_flag = true;
  io_failure_flag = false;
  return status;
}

void stop_trace() {
  std::lock_guard<std::mutex> lock(line_mutex());
  trace_flag = false;
  io_failure_flag = false;
}

void record_serious_error(const std::string& text) {
  log_text('&', text);
  set_serious_error_message(text);
  io_failure_flag = true;
}

void set_serious_error_message(const std::string& text) { serious_error_message = text; }

std::string get_serious_error_message() { return serious_error_message; }
