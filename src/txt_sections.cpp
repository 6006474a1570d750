#include "txt_sections.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

#include "util/log.h"
#include "util/stringutil.h"

namespace {

// Longest line taken; a longer one ends the reading after its first part.
constexpr size_t max_line = 1019;

bool is_header(std::string_view line) {
  if (line.size() < 2 || line.back() != ':') return false;
  return line.find_first_of("\"[") == std::string_view::npos;
}

// Calls on_header(name) for each header and on_content(line) for each other
// line that is not dropped, in file order; the views point into the bytes.
template <typename Header, typename Content>
void scan_lines(const std::vector<char>& bytes, Header on_header, Content on_content) {
  const char* data = bytes.data();
  const size_t size = bytes.size();
  size_t at = 0;
  bool more = true;
  while (more && at < size) {
    const size_t limit = std::min(size, at + max_line);
    const void* newline = std::memchr(data + at, '\n', limit - at);
    const size_t end = newline ? static_cast<size_t>(static_cast<const char*>(newline) - data) : limit;
    std::string_view line(data + at, end - at);
    if (end < size && data[end] == '\n') {
      at = end + 1;
    } else if (end < size) {
      more = false;  // the line was too long
    } else {
      at = end;
    }

    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t comment = line.find("//");
    if (comment != std::string_view::npos) {
      line = trim_blanks_view(line.substr(0, comment));
      if (line.empty()) continue;
    } else {
      line = trim_blanks_view(line);
    }

    if (is_header(line)) {
      on_header(line.substr(0, line.size() - 1));
    } else {
      on_content(line);
    }
  }
}

// One header's stretch of the file: the section its lines go to (none until
// its first line), how many lines it has, and how many of them are kept.
struct section_run {
  std::vector<std::string>* lines = nullptr;
  size_t count = 0;
  size_t kept = 0;
};

// The runs' kept counts become per-run quotas: a section's trailing empty
// lines may span several runs. Each section's list is reserved at its final size.
void plan_runs(std::vector<section_run>& runs, bool repeated) {
  if (!repeated) {
    for (section_run& run : runs)
      if (run.lines) run.lines->reserve(run.kept);
    return;
  }
  // Runs grouped by section, each group in file order.
  std::vector<size_t> order(runs.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return std::less<const void*>()(runs[a].lines, runs[b].lines); });
  for (size_t group = 0; group < order.size();) {
    std::vector<std::string>* lines = runs[order[group]].lines;
    size_t end = group, before = 0, kept = 0;
    for (; end < order.size() && runs[order[end]].lines == lines; ++end) {
      const section_run& run = runs[order[end]];
      if (run.kept > 0) kept = before + run.kept;
      before += run.count;
    }
    before = 0;
    for (size_t i = group; i < end; ++i) {
      section_run& run = runs[order[i]];
      run.kept = kept > before ? std::min(run.count, kept - before) : 0;
      before += run.count;
    }
    if (lines) lines->reserve(kept);
    group = end;
  }
}

}  // namespace

// Two passes over the bytes: the first makes the sections and counts each
// one's lines, so the second fills every list at its final size. Lists
// grown as lines come would hold up to twice the result, which for a file of
// short lines is already many times the file's size.
txt_sections parse_txt_sections(const std::vector<char>& bytes, const std::string& file_name) {
  txt_sections sections;
  std::vector<section_run> runs;
  std::string_view current;
  bool repeated = false;
  scan_lines(
      bytes,
      [&](std::string_view name) {
        current = name;
        // A section is made by its first line, so one found here has lines.
        auto found = sections.find(name);
        repeated |= found != sections.end();
        if (found != sections.end())
          log_line('!', "script parse txt file sections warning: section ``", name,
                   "'' appears more than once in file ``", file_name, "''");
        runs.emplace_back();
        runs.back().lines = found == sections.end() ? nullptr : &found->second;
      },
      [&](std::string_view line) {
        if (runs.empty()) {
          if (!line.empty())
            log_line('!', "script parse txt file sections warning: non-empty line at start of file ``", file_name,
                     "''");
          return;
        }
        section_run& run = runs.back();
        if (!run.lines) run.lines = &sections.emplace(current, std::vector<std::string>()).first->second;
        ++run.count;
        if (!line.empty()) run.kept = run.count;
      });
  plan_runs(runs, repeated);

  size_t at = 0;
  section_run* run = nullptr;
  scan_lines(
      bytes, [&](std::string_view) { run = &runs[at++]; },
      [&](std::string_view line) {
        if (run && run->kept > 0) {
          run->lines->emplace_back(line);
          --run->kept;
        }
      });
  return sections;
}
