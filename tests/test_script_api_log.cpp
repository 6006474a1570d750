/*
 * Checks the globals for logging, running script files, quitting, tracing and command line
 * arguments, by the log text or the Lua values they leave. Quit flag, tracer and command line
 * pointer are process-wide, so the tests that change them also set them back.
 */
#include <gtest/gtest.h>

#include "script_test_env.h"
#include "shell_flags.h"
#include "util/commandline.h"
#include "util/tracer.h"

namespace {

class ScriptApiLog : public script_test_env {};

TEST_F(ScriptApiLog, LogLinesTakeTheWholeText) {
  // WARN lines start with "! " and TRACE lines with "- ". A missing argument logs an empty text
  // and a number is taken as its text, but a boolean raises an error.
  EXPECT_EQ(run("WARN('low on lamp oil') TRACE('entering the vale') WARN() TRACE(12.5) WARN('two\\nlines')"),
            "! low on lamp oil\n- entering the vale\n! \n- 12.5\n! two\nlines\n");
  EXPECT_EQ(run_error("TRACE(true)"),
            "[string \"TRACE(true)\"]:1: bad argument #1 to 'TRACE' (string expected, got boolean)");
}

TEST_F(ScriptApiLog, TraceGettopCountsBothStacks) {
  EXPECT_EQ(run("TRACE_GETTOP('here')"), "- here: top 1 top2 1\n");
  std::string log = run("coroutine.wrap(function() TRACE_GETTOP('in a coroutine', 2, 3) end)()");
  // The three arguments are alone on the coroutine's stack, so the first count is fixed at 3; the
  // second is left open by comparing the prefix.
  EXPECT_EQ(log.rfind("- in a coroutine: top 3 top2 ", 0), 0u) << log;
}

TEST_F(ScriptApiLog, DofileRunsEveryTimeBesideTheOnceOnlyInclude) {
  write("game/d.lua", "runs = (runs or 0) + 1");
  run("dofile('d') dofile('d')");
  EXPECT_EQ(eval("runs"), "2");
  EXPECT_EQ(eval("LIB['game/d.lua']"), "nil");
  run("include('d') include('d')");
  // The two dofile calls made 2. The first include still runs the file, as dofile left no entry in
  // LIB, and the second is skipped.
  EXPECT_EQ(eval("runs"), "3");

  write("game/broken.lua", "local x = = 1");
  EXPECT_EQ(run("dofile('missing') dofile('broken')"),
            "* loader read fatal: couldn't find ``game/missing.lua'' in any glob\n"
            "! script dofile fatal: couldn't load block for  ``game/missing.lua''\n"
            "! game script dofile warning: couldn't dofile ``game/broken.lua''\n"
            "! --- [string \"game/broken.lua\"]:1: unexpected symbol near '='\n");
  EXPECT_EQ(eval("select('#', dofile('d'))"), "0") << "results are dropped";
}

TEST_F(ScriptApiLog, ExitSetsTheQuitFlag) {
  quit_flag = false;
  run("exit()");
  EXPECT_TRUE(quit_flag);
  quit_flag = false;
}

TEST_F(ScriptApiLog, TracerAndVersion) {
  tracer::enable("rngen");
  // The destructor closes the tracer however the test body is left.
  struct tracer_off {
    ~tracer_off() { tracer::close(); }
  } off;
  EXPECT_EQ(eval("tracer_count('never_traced_here')"), "-1");
  std::string dump = run("RN_push_stream(3) tracer_dump() RN_pop_stream()");
  EXPECT_EQ(dump.rfind("- tracer dump: types traced: ", 0), 0u) << dump;
  EXPECT_NE(dump.find("- class: rngen count: "), std::string::npos) << dump;
  EXPECT_NE(dump.find("- tracer dump: finished\n"), std::string::npos);
  EXPECT_EQ(eval("is_development_version()"), "false");
}

TEST_F(ScriptApiLog, CommandlineArgsByOption) {
  commandline args;
  const char* argv[] = {"marrowvale", "-res", "1024x768", "big", "-skip"};
  args.parse(5, argv);
  the_commandline = &args;
  EXPECT_EQ(eval("table.concat(get_commandline_args('-res'), ',')"), "1024x768,big");
  // An option given without arguments yields an empty table, one that was not given yields no
  // value.
  EXPECT_EQ(eval("#get_commandline_args('-skip')"), "0");
  EXPECT_EQ(eval("select('#', get_commandline_args('-windowed'))"), "0");
  EXPECT_EQ(eval("select('#', get_commandline_args('res'))"), "0");
  // The pointer is cleared while args still exists.
  the_commandline = nullptr;
  EXPECT_EQ(eval("select('#', get_commandline_args('-res'))"), "0");
}

}  // namespace
