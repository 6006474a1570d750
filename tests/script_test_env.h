#pragma once
// A script state as start-up makes it, without a window: a transparent
// loader over a temporary working folder, the random streams, the standard
// libraries and the game API. Tests write their script files into the
// folder and run Lua against the state.
#include <gtest/gtest.h>

#include <fstream>
#include <lua.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "game.h"
#include "game_rn.h"
#include "log_capture.h"
#include "script_api.h"
#include "temp_folder.h"
#include "util/filesys.h"
#include "util/loader.h"

class script_test_env : public testing::Test {
 protected:
  // The nine library scripts are written empty unless a test wants them real.
  explicit script_test_env(bool empty_library = true) : empty_library_(empty_library) {}

  void SetUp() override {
    if (!game::RN) game::init_RN();
    loader_.set_transparent(true);
    loader_.add_glob("data.glob");
    old_loader_ = loader_instance;
    loader_instance = &loader_;
    if (empty_library_)
      for (const char* name : game::library_scripts) write(game::script_path("lib/" + std::string(name)), "");
    L = luaL_newstate();
    luaL_openlibs(L);
    game::register_script_api(L);
  }
  void TearDown() override {
    lua_close(L);
    loader_instance = old_loader_;
  }

  void write(const std::string& relative, const std::string& text) {
    mkdir_for_file(relative);
    std::ofstream(relative, std::ios::binary) << text;
  }

  // Runs a chunk through a protected call and returns what it logged; an
  // error escaping the chunk fails the test.
  std::string run(const std::string& chunk) {
    log_capture captured;
    bool ok = luaL_loadstring(L, chunk.c_str()) == LUA_OK && lua_pcall(L, 0, 0, 0) == LUA_OK;
    std::string error = ok ? "" : game::pop_error_text(L);
    std::string out = captured.text();
    EXPECT_TRUE(ok) << error;
    return out;
  }
  // Runs a chunk that must fail and returns the error text.
  std::string run_error(const std::string& chunk) {
    bool ok = luaL_loadstring(L, chunk.c_str()) == LUA_OK && lua_pcall(L, 0, 0, 0) == LUA_OK;
    std::string error = ok ? "" : game::pop_error_text(L);
    EXPECT_FALSE(ok) << chunk;
    return error;
  }
  // The value of a Lua expression as text (tostring).
  std::string eval(const std::string& expression) {
    bool ok = luaL_loadstring(L, ("return tostring(" + expression + ")").c_str()) == LUA_OK &&
              lua_pcall(L, 0, 1, 0) == LUA_OK;
    std::string value = game::pop_error_text(L);
    EXPECT_TRUE(ok) << value;
    return value;
  }

  temp_folder tmp_;
  scoped_working_folder working_{tmp_.path()};
  loader loader_;
  loader* old_loader_ = nullptr;
  bool empty_library_;
  lua_State* L = nullptr;
};
