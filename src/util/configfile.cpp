#include "util/configfile.h"

#include <fstream>
#include <vector>

#include "util/log.h"
#include "util/ofstream_atomic.h"
#include "util/stringutil.h"

namespace {

constexpr int max_lines = 500;
constexpr size_t max_line_bytes = 1023;

// One line up to its line feed, consumed. False at the end of the file (a
// last line without a line feed is dropped), on an input error, or for a
// line longer than max_line_bytes: reading stops there.
bool read_config_line(std::streambuf& in, std::string& line) {
  line.clear();
  for (;;) {
    int c = in.sbumpc();
    if (c == std::char_traits<char>::eof()) return false;
    if (c == '\n') break;
    if (line.size() == max_line_bytes) return false;
    line += static_cast<char>(c);
  }
  size_t nul = line.find('\0');
  if (nul != std::string::npos) line.erase(nul);
  return true;
}

}  // namespace

void configfile::read(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  if (in.is_open()) {
    std::string line;
    while (static_cast<int>(lines.size()) < max_lines && read_config_line(*in.rdbuf(), line)) lines.push_back(line);
  }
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
