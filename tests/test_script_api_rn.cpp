/*
 * Checks the script calls that draw random numbers and that push and pop random streams. Values
 * drawn through Lua are compared with those of a separate generator given the same seed, so both
 * the seed and the position in a stream are verified. A push sets the current stream aside, and a
 * pop resumes it at the draw where it stopped.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "game_rn.h"
#include "script_test_env.h"
#include "util/rngen.h"
#include "util/tracer.h"

namespace {

class ScriptRN : public script_test_env {
 protected:
  void SetUp() override {
    script_test_env::SetUp();
    // A fixed seed lets the tests predict the main stream with expected(1, n).
    game::seed_RN(1);
  }
  // The first draws of a stream seeded with `seed`.
  static std::vector<double> expected(uint64_t seed, int n) {
    rngen r;
    r.seed(seed);
    std::vector<double> out;
    for (int i = 0; i < n; ++i) out.push_back(r.uniform());
    return out;
  }
  std::vector<double> draws(int n) {
    std::vector<double> out;
    // Seventeen significant digits carry a double through text unchanged, so the results can be
    // compared exactly.
    for (int i = 0; i < n; ++i) out.push_back(std::stod(eval("string.format('%.17g', RN())")));
    return out;
  }
};

TEST_F(ScriptRN, PushedStreamsReplayAndPoppingResumes) {
  std::vector<double> main_stream = expected(1, 6);
  EXPECT_EQ(draws(3), std::vector<double>(main_stream.begin(), main_stream.begin() + 3));

  run("RN_push_stream(42)");
  std::vector<double> first = draws(4);
  run("RN_pop_stream() RN_push_stream(42.7)");  // truncated to 42
  EXPECT_EQ(draws(4), first);
  EXPECT_EQ(first, expected(42, 4));
  // Nesting: an inner stream and back.
  run("RN_push_stream(-3)");
  // A negative seed wraps when made unsigned: -3 becomes 2^64 - 3.
  EXPECT_EQ(draws(2), expected(static_cast<uint64_t>(int64_t{-3}), 2));
  run("RN_pop_stream()");
  // Four values of stream 42 were drawn before the inner push, so the fifth comes next.
  EXPECT_EQ(draws(1), std::vector<double>{expected(42, 5)[4]});
  run("RN_pop_stream()");
  EXPECT_EQ(draws(3), std::vector<double>(main_stream.begin() + 3, main_stream.end()));
  EXPECT_TRUE(game::RN_streams->empty());
}

TEST_F(ScriptRN, ZeroSeedsFromTheClock) {
  // No argument, 0.9 and -0.5 all truncate to 0, which selects the clock.
  for (const char* seed : {"", "0", "0.9", "-0.5"}) {
    int64_t before = std::time(nullptr);
    run(std::string("RN_push_stream(") + seed + ")");
    std::vector<double> got = draws(2);
    run("RN_pop_stream()");
    int64_t after = std::time(nullptr);
    bool matched = false;
    // The second may change during the call, so every time from before to after is tried.
    for (int64_t t = before; t <= after; ++t) matched |= got == expected(static_cast<uint64_t>(t), 2);
    EXPECT_TRUE(matched) << "seed ``" << seed << "''";
  }
}

TEST_F(ScriptRN, PopWithNothingSavedKeepsTheStream) {
  rngen* current = game::RN;
  EXPECT_EQ(run("RN_pop_stream()"), "* game script RN pop stream fatal: no RN streams!\n");
  EXPECT_EQ(game::RN, current);
  EXPECT_EQ(draws(1), std::vector<double>{expected(1, 1)[0]});
  // A wrong argument type raises a Lua error, unlike the empty pop, which only logs.
  EXPECT_EQ(run_error("RN_push_stream('soon')"),
            "[string \"RN_push_stream('soon')\"]:1: bad argument #1 to 'RN_push_stream' (number expected, got string)");
  EXPECT_TRUE(game::RN_streams->empty());
}

TEST_F(ScriptRN, PushedStreamsAreTracedInstances) {
  tracer::enable("rngen");
  // Closes the tracer however the test body is left.
  struct tracer_off {
    ~tracer_off() { tracer::close(); }
  } off;
  run("RN_push_stream(5) RN_push_stream(6)");
  EXPECT_EQ(eval("tracer_count('rngen')"), "2");
  run("RN_pop_stream() RN_pop_stream()");
  // Popping destroys the pushed streams, so none is left to count.
  EXPECT_EQ(tracer::count("rngen"), 0);
}

}  // namespace
