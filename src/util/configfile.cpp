#include "util/configfile.h"

#include <unistd.h>

#include <vector>

#include "util/filesys.h"
#include "util/log.h"
#include "util/ofstream_atomic.h"
#include "util/stringutil.h"

namespace {

constexpr size_t max_lines = 500;
constexpr size_t max_line_bytes = 1023;
// The most bytes the kept lines can take, each with its line feed.
constexpr size_t max_read_bytes = max_lines * (max_line_bytes + 1);

// The kept lines of the bytes: each up to its line feed, cut at its first
// zero byte. A last line without a line feed, a line longer than
// max_line_bytes and every line after it, and lines past max_lines are dropped.
std::vector<std::string> split_config_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (lines.size() < max_lines) {
    size_t end = bytes.find('\n', at);
    if (end == std::string::npos || end - at > max_line_bytes) break;
    std::string line = bytes.substr(at, end - at);
    size_t nul = line.find('\0');
    if (nul != std::string::npos) line.erase(nul);
    lines.push_back(std::move(line));
    at = end + 1;
  }
  return lines;
}

// At most max_read_bytes of a regular file; anything else reads as nothing.
// An input error ends the bytes where it happened, so the line it cut is dropped.
std::string read_config_bytes(const std::string& path) {
  std::string bytes;
  int fd = open_regular_file(path);
  if (fd < 0) return bytes;
  bytes.resize(max_read_bytes);
  bytes.resize(read_fd_bytes(fd, &bytes[0], bytes.size()));
  ::close(fd);
  return bytes;
}

}  // namespace

void configfile::read(const std::string& path) {
  std::vector<std::string> lines = split_config_lines(read_config_bytes(path));
  entries_.clear();
  for (const std::string& line : lines) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
      log_line('!', "configfile read warning: malformed line ", line, "; skipping");
      continue;
    }
    std::string key = line.substr(0, eq);
    std::string value = line.substr(eq + 1);
    entries_[trim(key)] = trim(value);
  }
}

void configfile::write(const std::string& path) const {
  ofstream_atomic out(path, std::ios::out);
  for (const auto& entry : entries_) {
    out << entry.first << '=' << entry.second << '\n';
    out.flush();
  }
  out.close();
}

std::string configfile::get_string(const std::string& key, const std::string& fallback) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? fallback : it->second;
}

int32_t configfile::get_int(const std::string& key, int32_t fallback) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? fallback : parse_int_prefix(it->second);
}

double configfile::get_double(const std::string& key, double fallback) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? fallback : parse_double_prefix(it->second);
}

void configfile::set_string(const std::string& key, const std::string& value) { entries_[key] = value; }

void configfile::set_int(const std::string& key, int32_t value) { entries_[key] = int_to_string(value); }

void configfile::set_double(const std::string& key, double value) { entries_[key] = format_significant(3, value); }
