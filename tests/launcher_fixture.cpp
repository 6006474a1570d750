/*
 * Gives a launcher test a temporary folder with a user base and a data folder in it, and aims the
 * shell's globals at them. SetUp ends by loading an empty options file, so settings of an earlier
 * test do not carry over. TearDown clears the globals before it removes the folder they name.
 */
#include "launcher_fixture.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "folders.h"
#include "shell_flags.h"
#include "util/filesys.h"

void LauncherFixture::SetUp() {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  // No accessibility bus on a test display; looking for one only delays the window.
  setenv("NO_AT_BRIDGE", "1", 1);
  display_ = std::make_unique<display_connection>();
  folder_ = std::make_unique<temp_folder>();
  root_ = folder_->path().substr(0, folder_->path().size() - 1);
  user_base_ = root_ + "/home/.marrowvale/";
  data_ = root_ + "/share/";
  mkdir_recurse(user_base_);
  mkdir_recurse(data_);
  user_folder_base = user_base_;
  data_folder = data_;
  quit_flag = false;
  options_instance = &options_;
  use_options_file("");
}

void LauncherFixture::TearDown() {
  options_instance = nullptr;
  user_folder_base.clear();
  data_folder.clear();
  quit_flag = false;
  folder_.reset();
  display_.reset();
}

void LauncherFixture::use_options_file(const std::string& text) {
  // The unnamed stream closes at the end of this statement, so the text is on disk before load()
  // reads the file.
  std::ofstream(options_file_path(user_base_)) << text;
  options_.load(user_base_);
}

std::string LauncherFixture::saved_options() const { return read_file_into_string(options_file_path(user_base_)); }

std::string LauncherFixture::saved_option(const std::string& key) const {
  std::istringstream lines(saved_options());
  for (std::string line; std::getline(lines, line);)
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return "<absent>";
}
