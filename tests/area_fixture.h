#pragma once
// A script state over a temporary working folder (see script_test_env)
// with the world folder prefix "world/", for tests of areas and their files.
#include <fstream>
#include <iterator>
#include <string>

#include "folders.h"
#include "log_capture.h"
#include "script_test_env.h"

class area_test_env : public script_test_env {
 protected:
  void SetUp() override {
    script_test_env::SetUp();
    saved_prefix_ = world_prefix;
    world_prefix = "world/";
  }
  void TearDown() override {
    world_prefix = saved_prefix_;
    script_test_env::TearDown();
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::string saved_prefix_;
};
