#include "util/log.h"

#include <cstdio>
#include <fstream>
#include <mutex>
#include <vector>

bool io_failure_flag = false;

namespace {
// The trace stream is never closed: the process keeps it to the last line.
std::ofstream* trace_stream = nullptr;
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
  if (trace_flag && trace_stream) {
    trace_stream->write(line.data(), static_cast<std::streamsize>(line.size()));
    trace_stream->flush();
  }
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

void open_trace_file(const std::string& path) {
  std::lock_guard<std::mutex> lock(line_mutex());
  if (!trace_stream) trace_stream = new std::ofstream;
  if (trace_stream->is_open()) trace_stream->close();
  trace_stream->clear();
  trace_stream->open(path, std::ios::out | std::ios::trunc);
  trace_flag = true;
  io_failure_flag = false;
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
