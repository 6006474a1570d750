#include "txt_sections.h"

#include "util/log.h"
#include "util/stringutil.h"

namespace {

// Longest line taken; a longer one ends the reading after its first part.
constexpr size_t max_line = 1019;

bool is_header(const std::string& line) {
  if (line.size() < 2 || line.back() != ':') return false;
  return line.find_first_of("\"[") == std::string::npos;
}

}  // namespace

txt_sections parse_txt_sections(const std::vector<char>& bytes, const std::string& file_name) {
  txt_sections sections;
  std::string current;
  bool in_section = false;
  size_t at = 0;
  bool more = true;
  while (more && at < bytes.size()) {
    size_t end = at;
    while (end < bytes.size() && bytes[end] != '\n' && end - at < max_line) ++end;
    std::string line(bytes.data() + at, end - at);
    if (end < bytes.size() && bytes[end] == '\n') {
      at = end + 1;
    } else if (end < bytes.size()) {
      more = false;  // the line was too long
    } else {
      at = end;
    }

    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t comment = line.find("//");
    if (comment != std::string::npos) {
      line = trim_blanks(line.substr(0, comment));
      if (line.empty()) continue;
    } else {
      line = trim_blanks(line);
    }

    if (is_header(line)) {
      current = line.substr(0, line.size() - 1);
      in_section = true;
      auto found = sections.find(current);
      if (found != sections.end() && !found->second.empty())
        log_line('!', "script parse txt file sections warning: section ``", current,
                 "'' appears more than once in file ``", file_name, "''");
      continue;
    }
    if (in_section) {
      sections[current].push_back(line);
    } else if (!line.empty()) {
      log_line('!', "script parse txt file sections warning: non-empty line at start of file ``", file_name, "''");
    }
  }
  for (auto& [name, lines] : sections)
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return sections;
}
