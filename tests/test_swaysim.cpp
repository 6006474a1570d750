/*
 * Checks a simulated point that a body's push, noise and a breeze move while a spring draws it
 * back to rest. Settings arrive through init from a Lua table or through setup directly, each with
 * a seed. update shortens long frames before stepping; some tests call step directly to get exact
 * numbers. Position and velocity carry over between calls, so results depend on the seed and the
 * whole sequence of steps.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "log_capture.h"
#include "lua_test_state.h"
#include "particle.h"
#include "swaysim.h"
#include "util/rngen.h"

namespace {

bool same(const vecco<double, 3>& a, const vecco<double, 3>& b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// No noise, no breeze: the push and the spring alone move the point.
void setup_quiet(swaysim& s, double max_speed = 100, double max_distance = 0.5) {
  // After the seed come mass, snapback, snapspeed, dampening, noise_factor, breeze_factor,
  // max_speed and max_distance; the two zeros switch off noise and breeze.
  s.setup(7, 1, 1, 100, 0.9, 0, 0, max_speed, max_distance);
}

TEST(Swaysim, InitReadsItsKeysWithDefaults) {
  lua_test_state lua;
  lua.push("{mass = 2, breeze_factor = 0.5, max_distance = 3}");
  swaysim s;
  s.init(lua.L, 5);
  // init leaves the settings table on the Lua stack, so popping it stays with the caller.
  EXPECT_EQ(lua_gettop(lua.L), 1);
  EXPECT_EQ(s.mass, 2);
  EXPECT_EQ(s.snapback, 1);
  EXPECT_EQ(s.snapspeed, 100);
  EXPECT_EQ(s.dampening, 0.9);
  EXPECT_EQ(s.noise_factor, 0.1);
  EXPECT_EQ(s.breeze_factor, 0.5);
  EXPECT_EQ(s.max_speed, 100);
  EXPECT_EQ(s.max_distance, 3);
  EXPECT_NEAR(s.breeze.length(), 0.5, 1e-12);
  ASSERT_EQ(s.noise_ring.size(), 101u);

  // The seed decides the breeze direction and then the ring, in that order.
  rngen r;
  r.seed(5);
  // Three draws go to the breeze direction, so the fourth is the first to reach the ring, mapped
  // from 0..1 to -1..1.
  for (int i = 0; i < 3; ++i) r.uniform();
  EXPECT_EQ(s.noise_ring[0], 2 * r.uniform() - 1);
}

TEST(Swaysim, LongFramesAreShortenedToOneStepOfATenth) {
  particle body;
  body.sway_f = {{3, -1, 0.5}};
  swaysim a, b;
  a.setup(3, 1, 1, 100, 0.9, 0.1, 0.4, 100, 0.5);
  b.setup(3, 1, 1, 100, 0.9, 0.1, 0.4, 100, 0.5);
  // update caps the frame at 0.1 and takes one step: 0.5 becomes a single step of 0.1, not five,
  // and the remaining 0.4 is dropped.
  a.update(&body, 0.5);
  b.step(&body, 0.1);
  EXPECT_TRUE(same(a.position, b.position));
  EXPECT_TRUE(same(a.velocity, b.velocity));
}

TEST(Swaysim, WithoutBreezeOrPushThePointStaysAtRest) {
  particle body;
  swaysim s;
  s.setup(11, 1, 1, 100, 0.9, 0.1, 0, 100, 0.5);
  EXPECT_EQ(s.breeze.length(), 0);
  for (int i = 0; i < 50; ++i) s.update(&body, 0.03);
  EXPECT_EQ(s.position.length(), 0);
}

TEST(Swaysim, APushAboveTwoMovesAsTwoButIsStoredWhole) {
  particle body;
  body.sway_f = {{0, 5, 0}};
  swaysim s;
  setup_quiet(s);
  s.update(&body, 0.1);
  EXPECT_EQ(s.acceleration[1], 5);
  // Velocity 2 * 0.1, then damped once; the position moved before the damping.
  EXPECT_NEAR(s.velocity[1], 0.2 * 0.9, 1e-12);
  EXPECT_NEAR(s.position[1], 0.02, 1e-12);
  EXPECT_EQ(s.velocity[0], 0);

  // The noise length follows the whole push: 5 * 0.1.
  swaysim noisy;
  // Dampening of 1 leaves the velocity undamped, so it is acceleration times 0.1. The first two
  // ring entries give the noise direction, and dividing by n makes its length 0.5; the capped push
  // of 2 would give only 0.2.
  noisy.setup(7, 1, 1, 100, 1, 0.1, 0, 100, 0.5);
  noisy.step(&body, 0.1);
  const double nx = noisy.noise_ring[0], ny = noisy.noise_ring[1];
  const double n = std::sqrt(nx * nx + ny * ny);
  EXPECT_NEAR(noisy.velocity[0], 0.5 * nx / n * 0.1, 1e-12);
  EXPECT_NEAR(noisy.velocity[1], (2 + 0.5 * ny / n) * 0.1, 1e-12);
}

TEST(Swaysim, TheSpringPullsBackWithTheSquareOfTheOffset) {
  particle body;
  swaysim s;
  s.setup(7, 1, 2, 10, 1, 0, 0, 100, 5);
  s.position = {{0.5, 0, 0}};
  s.step(&body, 0.01);
  // 10 * (2 * 0.5)^2 toward rest.
  EXPECT_NEAR(s.velocity[0], -10 * 0.01, 1e-12);
}

TEST(Swaysim, OffsetAndSpeedStayWithinTheirLimits) {
  particle body;
  swaysim s;
  // Snapback 0 turns the spring off, so only the two limits hold the point, while pushes of up to
  // 20 per axis act on a mass of 0.1.
  s.setup(9, 0.1, 0, 100, 1, 1, 3, 1.5, 0.25);
  rngen pushes;
  pushes.seed(2);
  for (int i = 0; i < 200; ++i) {
    for (int k = 0; k < 3; ++k) body.sway_f[k] = 40 * (pushes.uniform() - 0.5);
    s.update(&body, 0.02 + 0.1 * pushes.uniform());
    ASSERT_LE(s.position.length(), 0.25 + 1e-12) << i;
    ASSERT_LE(s.velocity.length(), 1.5 + 1e-12) << i;
  }
}

TEST(Swaysim, TheSameSeedAndStepsGiveTheSameMotion) {
  particle body;
  body.sway_f = {{1, 1, 0}};
  swaysim a, b, c;
  a.setup(4, 1, 1, 100, 0.9, 0.3, 0.6, 100, 0.5);
  b.setup(4, 1, 1, 100, 0.9, 0.3, 0.6, 100, 0.5);
  c.setup(5, 1, 1, 100, 0.9, 0.3, 0.6, 100, 0.5);
  for (double dt : {0.016, 0.05, 0.2, 0.033, 0.016}) {
    a.update(&body, dt);
    b.update(&body, dt);
    c.update(&body, dt);
  }
  EXPECT_TRUE(same(a.position, b.position));
  EXPECT_FALSE(same(a.position, c.position));
}

TEST(Swaysim, WithoutABodyItLogsAndKeepsItsState) {
  swaysim s;
  setup_quiet(s);
  s.position = {{0.1, 0, 0}};
  log_capture log;
  s.update(nullptr, 0.1);
  EXPECT_EQ(log.text(), "* simulation sway update fatal: no body particle for simulation\n");
  EXPECT_EQ(s.position[0], 0.1);
  EXPECT_EQ(s.velocity.length(), 0);
}

TEST(Vecco, SetLengthKeepsTheDirection) {
  vecco<double, 3> v{{3, 0, 4}};
  v.set_length(10);
  EXPECT_TRUE(same(v, vecco<double, 3>{{6, 0, 8}}));
  v.set_length(0);
  EXPECT_TRUE(same(v, vecco<double, 3>{{0, 0, 0}}));
  v.set_length(2);  // no direction left: along x
  EXPECT_TRUE(same(v, vecco<double, 3>{{2, 0, 0}}));
  vecco<double, 3> w{{3, 4, 0}};
  w.set_length(10);
  EXPECT_TRUE(same(w, vecco<double, 3>{{6, 8, 0}}));
}

}  // namespace
