#pragma once
// A fresh Lua state with the standard libraries, for tests that build their
// tables from Lua source.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <string>

class lua_test_state {
 public:
  lua_test_state() : L(luaL_newstate()) { luaL_openlibs(L); }
  ~lua_test_state() { lua_close(L); }
  lua_test_state(const lua_test_state&) = delete;
  lua_test_state& operator=(const lua_test_state&) = delete;

  // Runs the chunk and leaves its one result on the stack.
  void push(const std::string& expression) {
    ASSERT_EQ(luaL_loadstring(L, ("return " + expression).c_str()), LUA_OK) << lua_tostring(L, -1);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), LUA_OK) << lua_tostring(L, -1);
  }
  void run(const std::string& chunk) { ASSERT_EQ(luaL_dostring(L, chunk.c_str()), LUA_OK) << lua_tostring(L, -1); }

  // Compares the two values on top structurally (tables by content) and pops them.
  bool pop_equal_pair() {
    lua_getglobal(L, "__deep_equal");
    if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      run(R"(function __deep_equal(a, b)
               if type(a) ~= type(b) then return false end
               if type(a) ~= "table" then return a == b or (a ~= a and b ~= b) end
               for k, v in pairs(a) do if not __deep_equal(v, b[k]) then return false end end
               for k in pairs(b) do if a[k] == nil then return false end end
               return true
             end)");
      lua_getglobal(L, "__deep_equal");
    }
    lua_insert(L, -3);
    if (lua_pcall(L, 2, 1, 0) != LUA_OK) return false;
    bool equal = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return equal;
  }

  lua_State* L;
};
