/*
 * Runs generate_simulation on small Lua values: the type key picks the class, with case counting,
 * and the new object takes the given name. The factory reads the value on top of the stack and
 * leaves it there, so the caller pops it. A refusal gives an empty ref and one fatal log line.
 */
#include <gtest/gtest.h>

#include <typeinfo>

#include "log_capture.h"
#include "lua_test_state.h"
#include "simulation.h"
#include "simulation_sway.h"

namespace {

TEST(SimulationFactory, BuildsItsKindsUnderTheName) {
  lua_test_state lua;
  const struct {
    const char* table;
    const std::type_info& kind;
  } cases[] = {{"{type = 'none'}", typeid(simulation)}, {"{type = 'sway'}", typeid(simulation_sway)}};
  for (const auto& c : cases) {
    log_capture log;
    lua.push(c.table);
    ref<simulation> s = generate_simulation("wind", lua.L);
    ASSERT_TRUE(s) << c.table;
    // Compares the exact dynamic class; a sway object would not pass as a plain simulation.
    EXPECT_EQ(typeid(*s), c.kind);
    EXPECT_EQ(s->name, "wind");
    EXPECT_FALSE(s->finished);
    EXPECT_EQ(lua_gettop(lua.L), 1) << "the table stays";
    lua_pop(lua.L, 1);
    EXPECT_EQ(log.text(), "");
  }
}

TEST(SimulationFactory, RefusalsLogOneFatalLineAndGiveNoSimulation) {
  lua_test_state lua;
  const struct {
    const char* value;
    const char* line;
  } cases[] = {
      {"{}", "* generate simulation fatal: unknown simulation type ``''\n"},
      {"{type = 'Sway'}", "* generate simulation fatal: unknown simulation type ``Sway''\n"},
      {"nil", "* generate simulation fatal: not a table\n"},
      {"'sway'", "* generate simulation fatal: not a table\n"},
  };
  for (const auto& c : cases) {
    log_capture log;
    lua.push(c.value);
    EXPECT_FALSE(generate_simulation("x", lua.L)) << c.value;
    lua_pop(lua.L, 1);
    EXPECT_EQ(log.text(), c.line);
  }
}

TEST(SimulationNone, DoesNothingAndReportsAnEmptyTable) {
  lua_test_state lua;
  lua.push("{type = 'none'}");
  ref<simulation> s = generate_simulation("quiet", lua.L);
  s->update(0.1);
  s->get_state(lua.L);
  ASSERT_TRUE(lua_istable(lua.L, -1));
  // A nil key starts the traversal. On an empty table lua_next pops that key and pushes nothing,
  // which leaves the input table and the reported one.
  lua_pushnil(lua.L);
  EXPECT_EQ(lua_next(lua.L, -2), 0);
  EXPECT_EQ(lua_gettop(lua.L), 2);
}

}  // namespace
