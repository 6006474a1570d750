/*
 * Checks what register_script_api leaves in a Lua state and how the arg_ readers turn Lua stack
 * values into C++ ones. The first test swaps the fixture's state for a new one, so that
 * registration runs over library scripts the test wrote itself. The second needs no fixture and
 * reads a bare stack.
 */
#include <gtest/gtest.h>

#include "game.h"
#include "log_capture.h"
#include "script_api.h"
#include "script_test_env.h"

namespace {

class ScriptApi : public script_test_env {};

TEST_F(ScriptApi, RegistrationIncludesTheLibraryInOrder) {
  // A fresh state whose library scripts record their order; one of them fails.
  for (const char* name : game::library_scripts)
    write(game::script_path("lib/" + std::string(name)), std::string("order = (order or '') .. '") + name + " '");
  write("game/lib/class.lua", "error('broken class library')");
  lua_close(L);
  L = luaL_newstate();
  luaL_openlibs(L);
  std::string log;
  {
    log_capture captured;
    game::register_script_api(L);
    log = captured.text();
  }
  // class is missing because its script raised an error, which kept none of the other eight from
  // running.
  EXPECT_EQ(eval("order"), "std rn debug matrix color memoize bitops crc32 ");
  EXPECT_EQ(log,
            "! game script include warning: couldn't dofile ``game/lib/class.lua''\n"
            "! --- [string \"game/lib/class.lua\"]:1: broken class library\n");
  EXPECT_EQ(eval("type(LIB)"), "table");
  EXPECT_EQ(eval("LIB['game/lib/class.lua']"), "nil");
  EXPECT_EQ(eval("type(dofile)"), "function");
  EXPECT_EQ(eval("debug.getinfo(dofile).what"), "C");
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST(ScriptApiArgs, ReadersFollowTheHandlerConventions) {
  lua_State* L = luaL_newstate();
  lua_pushnil(L);
  lua_pushnumber(L, -2.9);
  lua_pushlstring(L, "a\0b", 3);
  lua_pushnumber(L, 1e300);
  lua_pushnumber(L, 0);
  lua_pushnumber(L, 0.0 / 0.0);
  // Six values were pushed, so index 9 stands for an argument that was not given.
  EXPECT_EQ(game::arg_string(L, 1), "");
  EXPECT_EQ(game::arg_string(L, 9), "");
  EXPECT_EQ(game::arg_string(L, 2), "-2.9");
  EXPECT_EQ(game::arg_string(L, 3), std::string("a\0b", 3));
  // The fraction is cut towards zero; rounding down would give -3.
  EXPECT_EQ(game::arg_integer(L, 2), -2);
  EXPECT_EQ(game::arg_integer(L, 1, 7), 7);
  // 1e300 saturates at the largest 32-bit integer, and NaN, below, reads as 0.
  EXPECT_EQ(game::arg_integer(L, 4), 2147483647);
  EXPECT_EQ(game::arg_integer(L, 6), 0);
  EXPECT_EQ(game::arg_number(L, 9, 1.5), 1.5);
  EXPECT_FALSE(game::arg_bool(L, 1));
  EXPECT_TRUE(game::arg_bool(L, 5)) << "0 is true in Lua";
  EXPECT_FALSE(game::arg_bool(L, 9));
  lua_close(L);
}

}  // namespace
