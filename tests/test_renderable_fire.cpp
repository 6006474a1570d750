/*
 * Builds fires from Lua table text, steps them with update and checks the flame pool, the log and
 * the drawn pixels. Each update adds emit_rate times dt to an accumulator, and whole flames owed
 * go to dead slots of a pool whose size was set when the table was read. Tests that draw flames
 * must therefore call update first. The pool, the accumulator and the flags are read and changed
 * directly through as_fire.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "log_capture.h"
#include "renderable_fire.h"
#include "renderable_test_env.h"

namespace {

using RenderableFire = renderable_test;

// The cast is unchecked, so the table must have had type 'fire'. The result is valid while a ref
// holds the object.
renderable_fire& as_fire(const ref<renderable>& r) { return static_cast<renderable_fire&>(*r); }

std::array<int, 3> rgb(const std::array<int, 4>& p) { return {p[0], p[1], p[2]}; }

// Dead flames stay in the pool, so its size does not tell how many are burning.
int alive(const renderable_fire& f) {
  int n = 0;
  for (const auto& flame : f.flames) n += !flame.dead;
  return n;
}

TEST_F(RenderableFire, ThePoolStartsDeadAndFillsAtTheEmitRate) {
  ref<renderable> r = build("{type = 'fire'}");
  auto& f = as_fire(r);
  ASSERT_EQ(f.flames.size(), 100u);
  EXPECT_EQ(alive(f), 0);
  r->update(nullptr, 0.05);  // 0.75 flames owed
  EXPECT_EQ(alive(f), 0);
  // The accumulator reaches 1.5: one flame is spawned and 0.5 stays owed.
  r->update(nullptr, 0.05);
  EXPECT_EQ(alive(f), 1);
  EXPECT_NEAR(f.emit_accumulator, 0.5, 1e-12);
  // Twenty more steps owe 15 flames, but early ones may burn out meanwhile, so the bound is loose.
  for (int i = 0; i < 20; ++i) r->update(nullptr, 0.05);
  EXPECT_GT(alive(f), 5);
  EXPECT_EQ(box(*r).lo[2], -1);
  EXPECT_EQ(box(*r).hi[0], 1);
}

TEST_F(RenderableFire, PoolSizesAreKeptWithinBounds) {
  // The count is pasted in as Lua text, and an empty line means nothing may be logged. 1e12 is
  // first clamped to the int range and then to max_flames, which is why the warning names
  // 2147483647.
  struct {
    const char* count;
    size_t pool;
    const char* line;
  } cases[] = {
      {"0", 0, ""},
      {"-5", 0, ""},  // negative counts are 0
      {"2.9", 2, ""},
      {"1e12", renderable_fire::max_flames,
       "! renderable fire lua init warning: num_flames 2147483647 is more than 65536; using 65536\n"},
  };
  for (const auto& c : cases) {
    log_capture log;
    ref<renderable> r = build(std::string("{type = 'fire', num_flames = ") + c.count + "}");
    EXPECT_EQ(log.text(), c.line) << c.count;
    EXPECT_EQ(as_fire(r).flames.size(), c.pool) << c.count;
  }
  ref<renderable> empty = build("{type = 'fire', num_flames = 0}");
  // Ten seconds at the default rate of 15 owe 150 flames.
  for (int i = 0; i < 10; ++i) empty->update(nullptr, 1);
  EXPECT_EQ(as_fire(empty).emit_accumulator, 150);  // nothing to spend it on
  draw(*empty, 1);
  EXPECT_FALSE(lit(at(0, 0)));
}

TEST_F(RenderableFire, APuffEmitsThePoolOnceAndStops) {
  ref<renderable> r = build("{type = 'fire', puff_flag = true, num_flames = 10, emit_rate = 1000}");
  auto& f = as_fire(r);
  // 50 flames are owed but the pool holds 10, so one update uses up the puff.
  r->update(nullptr, 0.05);
  EXPECT_EQ(alive(f), 10);
  EXPECT_EQ(f.emit_rate, 0);
  EXPECT_EQ(f.emit_accumulator, 0);
  for (int i = 0; i < 200; ++i) r->update(nullptr, 0.05);
  EXPECT_EQ(alive(f), 0);  // burnt out, never refilled
}

TEST_F(RenderableFire, FlamesRiseFadeAndAreSortedMostOpaqueFirst) {
  ref<renderable> r = build("{type = 'fire', num_flames = 30, emit_rate = 40, spread_rate = 1, rise_accel = 1}");
  auto& f = as_fire(r);
  // Two flames are owed per step, 24 in all, so the pool of 30 never fills up.
  for (int i = 0; i < 12; ++i) r->update(nullptr, 0.05);
  for (const auto& flame : f.flames) {
    if (flame.dead) continue;
    EXPECT_LT(flame.p[2], 0);  // up is -z
    EXPECT_LT(flame.v[2], -2.5);
    EXPECT_LE(flame.alpha, 1);
  }
  // Each update starts by sorting the pool, most opaque first; NaN alphas
  // (from a script's 0/0) go last.
  f.emit_rate = f.emit_accumulator = 0;
  const double alphas[] = {0.2, NAN, 0.9, 0, 0.5, NAN, 1};
  f.flames.resize(7);
  for (int i = 0; i < 7; ++i) f.flames[i].alpha = alphas[i];
  // With dt 0 nothing fades, so the alphas can be compared exactly after the sort.
  r->update(nullptr, 0);
  const double sorted[] = {1, 0.9, 0.5, 0.2, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(f.flames[i].alpha, sorted[i]) << i;
  EXPECT_TRUE(std::isnan(f.flames[5].alpha));
  EXPECT_TRUE(std::isnan(f.flames[6].alpha));
}

TEST_F(RenderableFire, FadeStepsComeThirtyTimesASecondStrictlyAfterEachWholeUnit) {
  ref<renderable> r = build("{type = 'fire', alpha_factor = 0.5, radius_factor = 0.5, grey_factor = 0.5}");
  auto& f = as_fire(r);
  renderable_fire::flame flame{};
  f.spawn_flame(flame, {{0, 0, 0}});
  const double alpha = flame.alpha, size = flame.half_size[0];
  const float red = flame.color.r;
  // The clock stands at exactly one unit, which is not yet past it, so a step of dt 0 must not
  // fade.
  flame.fade_clock = 1;
  f.step_flame(flame, 0);
  EXPECT_EQ(flame.alpha, alpha);
  // The clock runs at 30 units a second: this adds 0.00003, passes 1 and leaves 0.00003 after one
  // fade.
  f.step_flame(flame, 1e-6);
  EXPECT_EQ(flame.alpha, alpha * 0.5);
  EXPECT_EQ(flame.half_size[0], size * 0.5);
  EXPECT_FLOAT_EQ(flame.color.r, red * 0.5f + 0.5f);  // toward the grey colour
  // The clock goes to 3.00003 and fades at 3.00003, 2.00003 and 1.00003. With the earlier fade
  // that makes four halvings, or 1/16.
  f.step_flame(flame, 0.1);                           // three more steps
  EXPECT_EQ(flame.alpha, alpha / 16);
}

TEST_F(RenderableFire, SpawnsBeyondTheCentreRadiusDieAtOnce) {
  ref<renderable> r = build("{type = 'fire', init_sink = 2, num_flames = 5, emit_rate = 100}");
  // Five flames are owed, as many as the pool holds.
  r->update(nullptr, 0.05);
  EXPECT_EQ(alive(as_fire(r)), 0);
  EXPECT_EQ(as_fire(r).puff_count, 0);  // they were spawned all the same
}

TEST_F(RenderableFire, FlamesAreDrawnPremultipliedInOneUntexturedBatch) {
  glBlendFunc(GL_ONE, GL_ZERO);  // the colour as sent
  // Factors of 1 stop alpha, size and colour from changing, so exact pixel values can be expected.
  ref<renderable> r = build(
      "{type = 'fire', tip_flag = true, emit_radius = 0, rise_rate = 0, init_alpha = 0.5, rn_color = '00000000', "
      "num_flames = 1, emit_rate = 100, alpha_factor = 1, radius_factor = 1, grey_factor = 1}");
  r->update(nullptr, 0.02);
  draw(*r, 1);
  EXPECT_EQ(rgb(at(0.5, 0.5)), (std::array<int, 3>{64, 32, 19}));
  EXPECT_FALSE(lit(at(1, 0)));  // half sizes below 0.9375
  GLboolean mask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  EXPECT_EQ(mask, GL_TRUE);
  EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
  draw(*r, 12);  // never picked
  EXPECT_FALSE(lit(at(0, 0)));

  // The colour is now sent without being multiplied by alpha 0.5, so the values are twice those
  // above.
  as_fire(r).true_alpha_flag = true;
  draw(*r, 3);
  EXPECT_EQ(rgb(at(0.5, 0.5)), (std::array<int, 3>{128, 64, 38}));
  // The default flame stands in the x-z plane: edge-on from above. Facing
  // the camera, it shows again.
  as_fire(r).tip_flag = false;
  draw(*r, 3);
  EXPECT_FALSE(lit(at(0.3, 0.3)));
  as_fire(r).billboard_flag = true;
  // A billboard is spanned by these two vectors, so the test sets them to lie in the screen plane.
  rs.right = {{1, 0, 0}};
  rs.up = {{0, -1, 0}};
  draw(*r, 3);
  EXPECT_TRUE(lit(at(0.3, 0.3)));
  // The blend function is GL state that outlives the renderable, so it is put back.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

TEST_F(RenderableFire, WithThePhysicsFlagTheEmitterIsAtTheBody) {
  particle body;
  body.p = {{5, 6, 0}};
  for (bool physics : {false, true}) {
    ref<renderable> r = build(std::string("{type = 'fire', emit_radius = 0, num_flames = 1, emit_rate = 100, "
                                          "physics_flag = ") +
                              (physics ? "true}" : "false}"));
    // With emit_radius 0 the flame starts exactly at the emitter, and with one slot it must be
    // flames[0].
    r->update(&body, 0.02);
    EXPECT_NEAR(as_fire(r).flames[0].p[0], physics ? 5 : 0, 1e-9) << physics;
  }
}

}  // namespace
