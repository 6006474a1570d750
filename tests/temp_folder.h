#pragma once
// A fresh folder under /tmp for one test, removed with everything in it when
// the test ends. Tests run in parallel, so no two share a file name.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

// Whether this process is the child a death test starts by running the test
// program again ("threadsafe" style). The child dies by design, so nothing
// it makes is ever removed.
inline bool in_rerun_death_test_child() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string words((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return words.find("--gtest_internal_run_death_test=") != std::string::npos;
}

class temp_folder {
 public:
  temp_folder() {
    // A folder made there would stay behind in /tmp after every run: the
    // death test must make its fixture's folders before the child starts,
    // or need none.
    if (in_rerun_death_test_child()) {
      std::fprintf(stderr, "temp_folder: made in a death test's child, which never removes it\n");
      std::abort();
    }
    char pattern[] = "/tmp/marrowvale-test-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
    path_ = std::string(pattern) + "/";
  }
  ~temp_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  temp_folder(const temp_folder&) = delete;
  temp_folder& operator=(const temp_folder&) = delete;

  // The folder, ending with '/'.
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

// Makes a folder the working folder until the end of the scope.
class scoped_working_folder {
 public:
  explicit scoped_working_folder(const std::string& folder) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~scoped_working_folder() {
    std::error_code ignored;
    std::filesystem::current_path(old_, ignored);
  }
  scoped_working_folder(const scoped_working_folder&) = delete;
  scoped_working_folder& operator=(const scoped_working_folder&) = delete;

 private:
  std::filesystem::path old_;
};
