/*
 * Runs small Lua scripts in the fixture's state to pin down two jobs: running a script file once
 * per path, and calling a named function inside a script table. An include consults the global LIB
 * table by path and marks the path there once the file has finished. A call goes in strict order:
 * call_func looks up the function, the caller pushes arguments, call runs it, the results are
 * popped, and call_end clears what call_func left. Failures come back as log lines and return
 * codes, so most tests compare the captured log text and check that the Lua stack height is
 * unchanged.
 */
#include <gtest/gtest.h>

#include "allocation_count.h"
#include "game.h"
#include "log_capture.h"
#include "script_test_env.h"

namespace {

class GameInclude : public script_test_env {};

TEST_F(GameInclude, RunsAFileOncePerPath) {
  write("game/a.lua", "runs = (runs or 0) + 1");
  game::include(L, "a");
  game::include(L, "a");
  EXPECT_EQ(eval("runs"), "1");
  // The mark is keyed by the full path with folder and extension, not by the short name given to
  // include.
  EXPECT_EQ(eval("LIB['game/a.lua']"), "true");

  // False would pass for "not included" in a plain Lua truth test, so this tells a nil check from
  // a truth check.
  run("LIB['game/a.lua'] = false");
  game::include(L, "a");
  EXPECT_EQ(eval("runs"), "1") << "any value but nil counts as included";

  run("LIB['game/a.lua'] = nil");
  game::include(L, "a");
  EXPECT_EQ(eval("runs"), "2");

  // The script-side include shares the same guard; lib looks under game/lib/.
  write("game/lib/extra.lua", "extra_runs = (extra_runs or 0) + 1");
  // LIB already holds true for game/a.lua from the step before, so include('a') does nothing here
  // and runs stays at 2. The first lib('extra') runs its file and the second finds the mark.
  run("include('a') lib('extra') lib('extra')");
  EXPECT_EQ(eval("runs"), "2");
  EXPECT_EQ(eval("extra_runs"), "1");
  EXPECT_EQ(eval("LIB['game/lib/extra.lua']"), "true");
}

TEST_F(GameInclude, AFailedFileRunsAgainFromTheStart) {
  // The counter first is raised before the possible error and second is set after it, so the two
  // globals show how often the file was started and whether it ever reached its end. The error
  // sits on the file's second line, which is the 2 in the expected log.
  write("game/half.lua", "first = (first or 0) + 1\nif fail then error('stopped halfway') end\nsecond = true\n");
  run("fail = true");
  log_capture captured;
  game::include(L, "half");
  EXPECT_EQ(captured.text(),
            "! game script include warning: couldn't dofile ``game/half.lua''\n"
            "! --- [string \"game/half.lua\"]:2: stopped halfway\n");
  // The mark must not be set until the file has finished. Were it set beforehand, the include
  // below would skip the file and second would stay nil.
  EXPECT_EQ(eval("LIB['game/half.lua']"), "nil");
  EXPECT_EQ(eval("second"), "nil");

  run("fail = false");
  game::include(L, "half");
  // One count comes from the failed run and one from the rerun: globals set before an error are
  // not rolled back.
  EXPECT_EQ(eval("first"), "2");
  EXPECT_EQ(eval("second"), "true");
  EXPECT_EQ(eval("LIB['game/half.lua']"), "true");
}

TEST_F(GameInclude, FailuresAreLoggedAndTheStackIsKept) {
  // Each file strains the stack in its own way: this one returns three values that have to be
  // dropped, and the others leave an error value behind. An error value that is a table is logged
  // by its type name, and a nil one as empty text.
  write("game/returns.lua", "return 1, 2, 3");
  write("game/syntax.lua", "this is not lua");
  write("game/table_error.lua", "error({code = 7})");
  write("game/nil_error.lua", "error()");
  // Two marker values stand in for whatever a caller keeps on the stack. They are read back at the
  // end, because an unchanged height alone would not show that they had been overwritten.
  lua_pushstring(L, "mine");
  lua_pushinteger(L, 42);
  int top = lua_gettop(L);

  log_capture captured;
  for (const char* name : {"returns", "missing", "syntax", "table_error", "nil_error"}) {
    // The result is 0 for failed files too, so only the log and the LIB mark tell success from
    // failure.
    EXPECT_EQ(game::include_file(L, game::script_path(name)), 0);
    EXPECT_EQ(lua_gettop(L), top) << name;
  }
  EXPECT_EQ(captured.text(),
            "* loader read fatal: couldn't find ``game/missing.lua'' in any glob\n"
            "! script include fatal: couldn't include ``game/missing.lua''\n"
            "! game script include warning: couldn't dofile ``game/syntax.lua''\n"
            "! --- [string \"game/syntax.lua\"]:1: syntax error near 'is'\n"
            "! game script include warning: couldn't dofile ``game/table_error.lua''\n"
            "! --- table\n"
            "! game script include warning: couldn't dofile ``game/nil_error.lua''\n"
            "! --- \n");
  EXPECT_STREQ(lua_tostring(L, -2), "mine");
  EXPECT_EQ(lua_tointeger(L, -1), 42);
  EXPECT_EQ(eval("LIB['game/returns.lua']"), "true");
}

TEST_F(GameInclude, ALibThatCannotBeIndexedDoesNotEndTheProgram) {
  write("game/a.lua", "runs = (runs or 0) + 1");
  // Lua cannot index a number, so both looking up the path and marking it raise an error. Neither
  // may escape, and the file must still run once.
  run("LIB = 5");
  log_capture captured;
  game::include(L, "a");
  std::string log = captured.text();
  EXPECT_EQ(eval("runs"), "1");
  EXPECT_NE(log.find("! game script include warning: couldn't mark ``game/a.lua'' in LIB\n"), std::string::npos);

  // A guard that fails on lookup: the file still runs, and marking works.
  run("LIB = setmetatable({}, {__index = function() error('no such entry') end})");
  game::include(L, "a");
  EXPECT_EQ(eval("runs"), "2");
  // rawget bypasses __index, so an absent mark would read as nil here rather than raise the 'no
  // such entry' error.
  EXPECT_EQ(eval("rawget(LIB, 'game/a.lua')"), "true");
}

class GameCall : public script_test_env {
 protected:
  void SetUp() override {
    script_test_env::SetUp();
    run(R"(
      explore = {calls = 0}
      function explore.update(dt) explore.calls = explore.calls + 1; explore.dt = dt end
      function explore.sum(a, b) return a + b, a * b end
      function explore.fail(x) error('boom ' .. tostring(x)) end
      explore.not_a_function = 5
      proxied = setmetatable({}, {__index = function(t, k) return function() return 'via ' .. k end end})
    )");
  }
};

TEST_F(GameCall, AFoundFunctionIsCalledWithItsArgumentsAndResults) {
  lua_pushstring(L, "caller's own value");
  int top = lua_gettop(L);
  ASSERT_EQ(game::call_func(L, "explore", "sum"), 0);
  // Three values are on the stack: the function on top and two below it that remain until
  // call_end.
  EXPECT_EQ(lua_gettop(L), top + 3);
  lua_pushnumber(L, 3);
  lua_pushnumber(L, 4);
  // The call consumes the function and both arguments and leaves the two results, 3 + 4 = 7 below
  // 3 * 4 = 12. Popping those brings the height to top + 2, which call_end then takes back to top.
  EXPECT_EQ(game::call(L, 2, 2), 0);
  EXPECT_EQ(lua_tonumber(L, -2), 7);
  EXPECT_EQ(lua_tonumber(L, -1), 12);
  lua_pop(L, 2);
  EXPECT_EQ(lua_gettop(L), top + 2);
  game::call_end(L);
  EXPECT_EQ(lua_gettop(L), top);
  EXPECT_STREQ(lua_tostring(L, -1), "caller's own value");

  // The table proxied has no fields of its own. Its __index makes a function for any key, so a raw
  // lookup would find nothing here.
  ASSERT_EQ(game::call_func(L, "proxied", "anything"), 0) << "metamethods apply";
  EXPECT_EQ(game::call(L, 0, 1), 0);
  EXPECT_STREQ(lua_tostring(L, -1), "via anything");
  lua_pop(L, 1);
  game::call_end(L);
  EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(GameCall, MissingTablesAndFunctionsAreFatalLines) {
  run("number_global = 5");
  int top = lua_gettop(L);
  log_capture captured;
  // A failed call_func leaves nothing on the stack, so it must not be followed by call or
  // call_end.
  EXPECT_EQ(game::call_func(L, "story", "open"), -1);
  EXPECT_EQ(lua_gettop(L), top);
  EXPECT_EQ(game::call_func(L, "explore", "keydown"), -1);
  EXPECT_EQ(lua_gettop(L), top);
  // Indexing the number raises an error inside the lookup, which adds a second log line with Lua's
  // own message.
  EXPECT_EQ(game::call_func(L, "number_global", "open"), -1);
  EXPECT_EQ(lua_gettop(L), top);
  // The name stacks are as before: a direct call names no prepared call.
  lua_getglobal(L, "explore");
  lua_getfield(L, -1, "fail");
  // Removing the table leaves the bare function on the stack, so the failed call brings the height
  // straight back to top without a call_end.
  lua_remove(L, -2);
  EXPECT_EQ(game::call(L, 0, 0), -1);
  std::string log = captured.text();
  EXPECT_EQ(log,
            "* game call func fatal: couldn't find table ``story''\n"
            "* game call func fatal: couldn't find function ``keydown'' in table ``explore''\n"
            "* game call func fatal: couldn't find function ``open'' in table ``number_global''\n"
            "* --- attempt to index a number value\n"
            "! game call warning: error calling method <unknown>.<unknown> (has 0 params)\n"
            "! --- [string \"...\"]:5: boom nil\n");
  EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(GameCall, AScriptErrorIsTwoWarningsAndTheNextCallWorks) {
  run("function explore.bad_warn() WARN({}) end");
  int top = lua_gettop(L);
  log_capture captured;
  ASSERT_EQ(game::call_func(L, "explore", "fail"), 0);
  lua_pushnumber(L, 0.25);
  // Three results are requested but none are pushed on failure. The two values from call_func are
  // still there, so call_end is needed after a failed call as well.
  EXPECT_EQ(game::call(L, 1, 3), -1);
  EXPECT_EQ(lua_gettop(L), top + 2) << "no results after a failure";
  game::call_end(L);

  // The field holds 5, so the lookup succeeds and the error appears only when call tries to run a
  // number.
  ASSERT_EQ(game::call_func(L, "explore", "not_a_function"), 0) << "only nil counts as missing";
  EXPECT_EQ(game::call(L, 0, 0), -1);
  game::call_end(L);

  // A handler's argument error unwinds to the protected call.
  ASSERT_EQ(game::call_func(L, "explore", "bad_warn"), 0);
  EXPECT_EQ(game::call(L, 0, 0), -1);
  game::call_end(L);
  EXPECT_EQ(captured.text(),
            "! game call warning: error calling method explore.fail (has 1 params)\n"
            "! --- [string \"...\"]:5: boom 0.25\n"
            "! game call warning: error calling method explore.not_a_function (has 0 params)\n"
            "! --- attempt to call a number value\n"
            "! game call warning: error calling method explore.bad_warn (has 0 params)\n"
            "! --- [string \"function explore.bad_warn() WARN({}) end\"]:1: bad argument #1 to 'WARN' (string "
            "expected, got table)\n");
  EXPECT_EQ(lua_gettop(L), top);

  // Two clean rounds after three failures show that no name or stack entry was left behind;
  // explore.calls reaches 2.
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(game::call_func(L, "explore", "update"), 0);
    lua_pushnumber(L, 0.5);
    EXPECT_EQ(game::call(L, 1, 0), 0);
    game::call_end(L);
  }
  EXPECT_EQ(eval("explore.calls"), "2");
  EXPECT_EQ(eval("explore.dt"), "0.5");
}

TEST_F(GameCall, NamesOutliveTheCallersTextAndCostNoAllocation) {
  // Names too long for a string's own inline room, given as temporaries.
  const std::string table = "a_table_with_a_rather_long_name", function = "a_function_with_a_long_name";
  run(table + " = {" + function + " = function(x) if x then error('stop') end end}");
  {
    log_capture captured;
    // Both temporary strings are destroyed at the end of this statement, before call fails and
    // logs the names. The names therefore cannot be mere pointers into the caller's text.
    ASSERT_EQ(game::call_func(L, std::string(table), std::string(function)), 0);
    lua_pushboolean(L, 1);
    EXPECT_EQ(game::call(L, 1, 0), -1);
    game::call_end(L);
    EXPECT_EQ(captured.text().substr(0, captured.text().find('\n')),
              "! game call warning: error calling method " + table + "." + function + " (has 1 params)");
  }
  // Given as text, the way the engine passes its literals.
  allocation_count allocations;
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(game::call_func(L, table.c_str(), function.c_str()), 0);
    // A nil argument skips the error branch, so the loop measures only the successful path.
    lua_pushnil(L);
    EXPECT_EQ(game::call(L, 1, 0), 0);
    game::call_end(L);
  }
  EXPECT_EQ(allocations.count(), 0u);
}

// A handler that calls back into the scripts while a call is in progress.
int nested_probe(lua_State* L) {
  int top = lua_gettop(L);
  std::string trace = game::traceback(L);
  lua_pushlstring(L, trace.data(), trace.size());
  lua_setglobal(L, "probe_trace");
  // The height is read before the boolean is pushed. lua_setglobal has already popped the trace
  // string, so any difference from top would have to come from game::traceback.
  lua_pushboolean(L, lua_gettop(L) == top);
  lua_setglobal(L, "probe_stack_kept");
  // A function value called directly is named after the innermost prepared call.
  luaL_loadstring(L, "error('inner')");
  // This call fails, but its error stays inside it: the handler returns normally and the outer
  // call to explore.deep still reports 0.
  game::call(L, 0, 0);
  return 0;
}

TEST_F(GameCall, CallsNestAndTheTracebackDescribesTheScript) {
  lua_register(L, "nested_probe", nested_probe);
  run("function explore.deep() nested_probe() end");
  log_capture captured;
  ASSERT_EQ(game::call_func(L, "explore", "deep"), 0);
  EXPECT_EQ(game::call(L, 0, 0), 0);
  game::call_end(L);
  EXPECT_EQ(captured.text(),
            "! game call warning: error calling method explore.deep (has 0 params)\n"
            "! --- [string \"error('inner')\"]:1: inner\n");
  std::string trace = eval("probe_trace");
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(trace.rfind("stack traceback:", 0), 0u) << trace;
  EXPECT_NE(trace.find("in function 'nested_probe'"), std::string::npos) << trace;
  EXPECT_EQ(eval("probe_stack_kept"), "true");
  EXPECT_EQ(lua_gettop(L), 0);

  // With the library function gone, the result is an empty string rather than an error, and the
  // stack is still left as it was.
  run("debug.traceback = nil");
  EXPECT_EQ(game::traceback(L), "");
  EXPECT_EQ(lua_gettop(L), 0);
}

}  // namespace
