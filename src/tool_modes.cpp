#include "tool_modes.h"

#include <fstream>
#include <vector>

#include "util/fileglob.h"
#include "util/log.h"

namespace {

constexpr size_t max_list_line = 4095;

// One path per line; a last line that no newline ends is not taken. False
// when the list cannot be opened or read: an input error (a folder opens but
// cannot be read) or a line longer than max_list_line (as /dev/zero gives).
bool read_list_file(const std::string& list_file, std::vector<std::string>& paths) {
  std::ifstream in(list_file, std::ios::binary);
  if (!in) return false;
  std::string line;
  for (;;) {
    int c = in.get();
    if (c == std::char_traits<char>::eof()) return !in.bad();
    if (c == '\n') {
      paths.push_back(line);
      line.clear();
    } else if (line.size() == max_list_line) {
      return false;
    } else {
      line += static_cast<char>(c);
    }
  }
}

}  // namespace

int run_glob_mode(const std::string& list_file) {
  log_line('-', "main: -glob specified, scanning files from ", list_file);
  std::vector<std::string> paths;
  if (!read_list_file(list_file, paths)) {
    log_line('*', "main fatal: couldn't open glob list file ``", list_file, "''");
    return -1;
  }
  return fileglob::create("temp.glob", paths) == 0 ? 0 : -1;
}

int run_validate_mode(const std::string& folder) {
  log_line('-', "main: -validate specified, checking glob files");
  static const char* const kinds[] = {"data", "world", "music"};
  bool failed = false;
  for (const char* kind : kinds) {
    fileglob glob;
    // An archive that does not open at all has failed too.
    if (glob.open(folder + kind + ".glob", false) != 0 || glob.validate() != 0) {
      log_line('!', "main: validate failed for ", kind, " glob");
      failed = true;
    }
  }
  return failed ? -1 : 0;
}
