/*
 * Drives ripple renderables with a moving body and checks the list of ripples they keep and the
 * stencil they write. Each update() takes the body and a time step: a fast body adds ripples,
 * while those already there grow, fade and are removed whatever the speed. The tests reach into
 * the ripples, their corners and the spawn timer directly, since ripples leave no colour to read
 * back. Only the stencil test draws, and it sets up the GL stencil itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game_rn.h"
#include "log_capture.h"
#include "renderable_ripple.h"
#include "renderable_test_env.h"

namespace {

class RenderableRipple : public renderable_test {
 protected:
  void SetUp() override {
    renderable_test::SetUp();
    if (HasFatalFailure()) return;
    // The generator is global, so it is made once and then reseeded for each test; otherwise a
    // test's ripples would depend on which tests ran before it.
    if (!game::RN) game::init_RN();
    game::seed_RN(1);  // each ripple's stream is seeded from it
    put_png("data/ring.png", 2, 2, {255, 255, 255, 255});
  }
  // A body at the origin moving along +x at the speed.
  static particle moving(double speed) {
    particle body;
    body.v = {{speed, 0, 0}};
    return body;
  }
  unsigned char stencil_at(double x, double y) {
    // Starts at a value that is neither 0 nor 1, so a read that fails matches no expectation. Rows
    // are counted from the bottom in GL while y grows down the screen, hence extent - y.
    unsigned char s = 9;
    glReadPixels(static_cast<int>((x + extent) / (2 * extent) * size),
                 static_cast<int>((extent - y) / (2 * extent) * size), 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &s);
    return s;
  }
};

renderable_ripple& as_ripple(const ref<renderable>& r) { return static_cast<renderable_ripple&>(*r); }

TEST_F(RenderableRipple, ASlowBodySpawnsNothingAndOldRipplesAgeUnsorted) {
  ref<renderable> r = build("{type = 'ripple', texture = 'data/ring.png'}");
  auto& k = as_ripple(r);
  particle fast = moving(20), slow = moving(4.9);
  r->update(&fast, 0.25);
  ASSERT_GE(k.ripples.size(), 2u);
  k.ripples[0].alpha = 0.45;  // out of order
  k.ripples[1].alpha = 0.3;
  const double timer = k.spawn_timer;
  const size_t count = k.ripples.size();
  const float x = k.ripples[0].corners[1][0];
  // At 4.9 the body is too slow to spawn, so timer and count stand still and the sort is skipped,
  // yet ageing goes on.
  r->update(&slow, 0.05);
  EXPECT_EQ(k.spawn_timer, timer);
  EXPECT_EQ(k.ripples.size(), count);
  EXPECT_GT(k.ripples[0].corners[1][0], x);  // still growing
  EXPECT_GT(k.ripples[0].alpha, k.ripples[1].alpha);
  // A zero time step ages nothing, so the new order comes from the sort alone.
  r->update(&fast, 0);  // fast again: sorted, faintest first
  EXPECT_LT(k.ripples[0].alpha, k.ripples[1].alpha);
}

TEST_F(RenderableRipple, RipplesAreStretchedAndTurnedAlongTheMotionAtTheirHeight) {
  // With no growth the size drawn at spawning stays, so the ratios below hold at whatever age a
  // ripple has.
  ref<renderable> r = build("{type = 'ripple', texture = 'data/ring.png', ripple_size_rate = 0}");
  auto& k = as_ripple(r);
  particle body = moving(20);
  body.p = {{1, 2, -3}};
  body.prev_p = {{1, 2, -3}};
  r->update(&body, 0.5);
  ASSERT_FALSE(k.ripples.empty());
  for (const auto& ripple : k.ripples) {
    const float* c0 = ripple.corners[0];
    const float* c2 = ripple.corners[2];
    for (const auto& c : ripple.corners) EXPECT_FLOAT_EQ(c[2], -0.05f);  // whatever the body's height
    // The drift moves all corners alike; the shape stays 3h by 2h (S = 1.5).
    const double length = c2[0] - c0[0], width = c2[1] - c0[1];
    EXPECT_NEAR(length, 1.5 * width, 1e-5);
    // The half width varies by a quarter around 0.75: 0.75 * 0.75 = 0.5625 and 0.75 * 1.25 =
    // 0.9375.
    EXPECT_GE(width / 2, 0.5625 - 1e-6);
    EXPECT_LE(width / 2, 0.9375 + 1e-6);
  }
  // Along +y the length turns with the motion.
  ref<renderable> turned = build("{type = 'ripple', texture = 'data/ring.png', ripple_size_rate = 0}");
  particle north;
  north.v = {{0, 20, 0}};
  turned->update(&north, 0.15);
  ASSERT_FALSE(as_ripple(turned).ripples.empty());
  const auto& c = as_ripple(turned).ripples[0].corners;
  // After a quarter turn one of the corner differences is negative, so the lengths are compared by
  // magnitude.
  EXPECT_NEAR(std::fabs(c[2][1] - c[0][1]), 1.5 * std::fabs(c[2][0] - c[0][0]), 1e-5);
}

TEST_F(RenderableRipple, AFullListKeepsTheTimersExcess) {
  ref<renderable> r = build("{type = 'ripple', texture = 'data/ring.png', max_ripples = 2, ripple_rate = 100}");
  auto& k = as_ripple(r);
  particle body = moving(20);
  // A rate of 100 and steps of 0.01 earn about one ripple per update, so three updates are enough
  // to fill a list of two.
  for (int i = 0; i < 3; ++i) r->update(&body, 0.01);
  for (int i = 0; i < 200; ++i) {
    r->update(&body, 0.01);
    EXPECT_EQ(k.ripples.size(), 2u) << i;  // a new one in the same update that removes one
  }
  // Far more ripples were earned than the list had room for, and the timer kept the rest instead
  // of being reset.
  EXPECT_GT(k.spawn_timer, 1);
}

TEST_F(RenderableRipple, RipplesOnlyMarkTheStencilOfTheMainPass) {
  ref<renderable> r = build("{type = 'ripple', texture = 'data/ring.png', ripple_size = 1, ripple_stretch = 0}");
  auto& k = as_ripple(r);
  particle body = moving(20);
  r->update(&body, 0.11);
  ASSERT_FALSE(k.ripples.empty());
  // Set by hand so that the marks do not depend on how far a newly spawned ripple has faded in.
  for (auto& ripple : k.ripples) ripple.fade_in = 1;
  glEnable(GL_STENCIL_TEST);
  glEnable(GL_ALPHA_TEST);
  glStencilFunc(GL_ALWAYS, 1, 1);
  glClearStencil(1);
  // The main pass comes last so that its stencil is still there for the check outside the ripple
  // below. The stencil is cleared to 1 and a ripple writes 0.
  for (int pass : {3, 8, 10, 12, 1}) {
    glClear(GL_STENCIL_BUFFER_BIT);
    draw(*r, pass);
    EXPECT_FALSE(lit(at(0.5, 0))) << pass;
    EXPECT_EQ(stencil_at(0.5, 0), pass == 1 ? 0 : 1) << pass;
  }
  EXPECT_EQ(stencil_at(3.5, 3.5), 1);
  GLint ref_value = -1;
  // The draw needs another reference value to write 0, and must put back the 1 set above.
  glGetIntegerv(GL_STENCIL_REF, &ref_value);
  EXPECT_EQ(ref_value, 1);
  box b(*r);
  // The box grows with the ripples in x and y but keeps z at 0, although they lie at -0.05.
  EXPECT_GT(b.hi[0], 1);
  EXPECT_LT(b.lo[1], -0.5);
  EXPECT_EQ(b.lo[2], 0);

  // Without its texture it has no shape and marks nothing.
  ref<renderable> bare = build("{type = 'ripple', texture = 'data/none.png', ripple_size = 1}");
  bare->update(&body, 0.11);
  glClear(GL_STENCIL_BUFFER_BIT);
  draw(*bare, 1);
  EXPECT_EQ(stencil_at(0.5, 0), 1);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_ALPHA_TEST);
}

TEST_F(RenderableRipple, RipplesFadeOutAndAreRemoved) {
  ref<renderable> r = build("{type = 'ripple', texture = 'data/ring.png'}");
  particle body = moving(20);
  r->update(&body, 0.2);
  EXPECT_FALSE(as_ripple(r).ripples.empty());
  particle still;
  // Seven steps of 0.1 outlast a ripple's life, and a body without speed adds none in the
  // meantime.
  for (int i = 0; i < 7; ++i) r->update(&still, 0.1);
  EXPECT_TRUE(as_ripple(r).ripples.empty());
  r->update(nullptr, 0.1);  // no body: only ageing
}

}  // namespace
