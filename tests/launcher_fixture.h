#pragma once
// A user folder base and a data folder of their own for launcher tests, with
// the shell's globals pointing at them and an options record read from them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "blackbox/x_window.h"
#include "options_struct.h"
#include "temp_folder.h"

class LauncherFixture : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes "options.txt" and reads it into the options record.
  void use_options_file(const std::string& text);
  std::string saved_options() const;
  // The value of `key` in the saved "options.txt", or "<absent>".
  std::string saved_option(const std::string& key) const;

  std::unique_ptr<display_connection> display_;
  std::unique_ptr<temp_folder> folder_;
  std::string root_;  // the folder, without its last '/'
  std::string user_base_;
  std::string data_;
  options_struct options_;
};
