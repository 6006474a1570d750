#pragma once
// A script state over a temporary working folder (see script_test_env)
// with the world folder prefix "world/", for tests of areas and their files.
#include <fstream>
#include <iterator>
#include <string>

#include "folders.h"
#include "log_capture.h"
#include "script_test_env.h"
#include "util/shadowmap.h"
#include "world.h"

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

// The same with a world opened through the script API, as the game's scripts
// open it, deleted again at the end.
class world_script_env : public area_test_env {
 protected:
  void SetUp() override {
    area_test_env::SetUp();
    saved_shadows_ = shadows_enabled_flag;
    shadows_enabled_flag = false;
    log_capture quiet;
    run("open_world()");
  }
  void TearDown() override {
    {
      log_capture quiet;
      run("close_world()");
    }
    shadows_enabled_flag = saved_shadows_;
    area_test_env::TearDown();
  }
  // What the chunk logged.
  std::string logged(const std::string& chunk) {
    log_capture log;
    run(chunk);
    return log.text();
  }
  // Runs the chunk without showing what it logged.
  void quietly(const std::string& chunk) {
    log_capture quiet;
    run(chunk);
  }

  bool saved_shadows_ = true;
};
