#pragma once
// A user folder base and a data folder of their own for launcher tests, with
// the shell's globals pointing at them and an options record read from them.
#include <gtest/gtest.h>

#include <string>

#include "options_struct.h"

class LauncherFixture : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes "options.txt" and reads it into the options record.
  void use_options_file(const std::string& text);
  std::string saved_options() const;
  // The value of `key` in the saved "options.txt", or "<absent>".
  std::string saved_option(const std::string& key) const;

  std::string root_;
  std::string user_base_;
  std::string data_;
  options_struct options_;
};
