#pragma once
// A file of the demo archives as the build packed them, for tests that run
// the demo's own scripts and data over a working folder of their own.
#include <string>
#include <vector>

#include "log_capture.h"
#include "util/fileglob.h"

// `archive` is "data", "world" or "music"; "" when the file is not there.
inline std::string packed_file(const std::string& archive, const std::string& name) {
  log_capture quiet;
  fileglob glob;
  std::vector<char> bytes;
  if (glob.open(std::string(MARROWVALE_SHARE_DIR) + "/" + archive + ".glob", false) != 0 || glob.read(bytes, name) != 0)
    return "";
  return std::string(bytes.begin(), bytes.end());
}
