/*
 * Checks the mover that sets a body's z to a base altitude plus a sum of sine layers. Each layer
 * keeps its own phase, which advances by rate times dt from one update to the next, so the tests
 * depend on the total time stepped so far.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "mover_fixture.h"
#include "mover_hover.h"

namespace {

TEST(MoverHover, SumsItsLayersAroundTheBase) {
  lua_test_state lua;
  particle body;
  ref<mover> m = make_mover(lua,
                            "{type = 'hover', base_altitude = -2, layers = {"
                            "  {rate = math.pi, range = 1},"
                            "  {rate = 2, range = 0.5, phase = 1}}}");
  m->update(&body, 0);
  EXPECT_EQ(body.p[2], 0);  // the installing call does nothing
  double t = 0;
  // 100 frames make 5 s, enough for both phases to pass a full turn: pi * 5 = 15.7 and 1 + 2 * 5 =
  // 11. Without wrapping, the check on the phases below would fail.
  for (int frame = 0; frame < 100; ++frame) {
    m->update(&body, 0.05);
    t += 0.05;
    EXPECT_NEAR(body.p[2], -2 + std::sin(M_PI * t) + 0.5 * std::sin(1 + 2 * t), 1e-9) << t;
  }
  // The phases stay within one turn.
  for (const auto& l : static_cast<mover_hover&>(*m).layers) EXPECT_LT(std::fabs(l.phase), 2 * M_PI);
}

TEST(MoverHover, OneLayerSwingsBetweenItsRangeWithItsPeriod) {
  lua_test_state lua;
  particle body;
  ref<mover> m = make_mover(lua, "{type = 'hover', base_altitude = 4, layers = {{rate = math.pi, range = 1}}}");
  // A rate of pi has a period of 2 s. The three runs end at 0.5, 1.5 and 2 s, where the sine is 1,
  // -1 and 0, so z is 5, 3 and 4.
  run_mover(m, body, 5, 0.1);
  EXPECT_NEAR(body.p[2], 5, 1e-12);
  run_mover(m, body, 10, 0.1);
  EXPECT_NEAR(body.p[2], 3, 1e-12);
  run_mover(m, body, 5, 0.1);
  EXPECT_NEAR(body.p[2], 4, 1e-12);
}

TEST(MoverHover, WithoutUsableLayersItHoldsTheBase) {
  lua_test_state lua;
  for (const char* table : {"{type = 'hover', base_altitude = 3}", "{type = 'hover', base_altitude = 3, layers = 5}",
                            "{type = 'hover', base_altitude = 3, layers = 'abc'}"}) {
    particle body;
    // Starting away from 3 shows that z is set to the base even with no layer to add.
    body.p = {{1, 1, 1}};
    run_mover(make_mover(lua, table), body, 3, 0.1);
    EXPECT_EQ(body.p[2], 3) << table;
  }
  // A layer that is not a table is left out; the others keep their order.
  ref<mover> m = make_mover(lua, "{type = 'hover', layers = {{range = 1}, 7, 'x', {range = 2, phase = 1}}}");
  const auto& layers = static_cast<mover_hover&>(*m).layers;
  // Stops the test here on a wrong count, as the lines below index both layers.
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(layers[0].range, 1);
  EXPECT_EQ(layers[1].range, 2);
  EXPECT_EQ(layers[1].phase, 1);
}

}  // namespace
