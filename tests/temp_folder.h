#pragma once
// A fresh folder under /tmp for one test, removed with everything in it when
// the test ends. Tests run in parallel, so no two share a file name.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

class temp_folder {
 public:
  temp_folder() {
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
