#pragma once
// A folder of one fuzzing process for the files a target writes, removed
// with everything in it when the process ends.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace fuzz_scratch {

inline std::string& folder_to_remove() {
  static std::string folder;
  return folder;
}

inline void remove_folder() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_to_remove(), ignored);
}

}  // namespace fuzz_scratch

// The folder, ending with '/'; `tag` names it. On tmpfs when there is one:
// the atomic writer syncs every file it replaces.
inline std::string scratch_folder(const std::string& tag) {
  std::string pattern = (access("/dev/shm", W_OK) == 0 ? "/dev/shm/mv_fuzz_" : "/tmp/mv_fuzz_") + tag + "_XXXXXX";
  if (!mkdtemp(&pattern[0])) abort();
  fuzz_scratch::folder_to_remove() = pattern + "/";
  atexit(fuzz_scratch::remove_folder);
  return fuzz_scratch::folder_to_remove();
}
