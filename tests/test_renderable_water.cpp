/*
 * Checks the drops that a water renderable scatters when it is built: their count, placement,
 * colour, fading and drawing. The fixture first writes a swatch image, because the drops take
 * their colour from it and none are made without it. The tests then read the drops directly or
 * look at drawn pixels.
 */
#include <gtest/gtest.h>

#include "log_capture.h"
#include "renderable_test_env.h"
#include "renderable_water.h"

namespace {

class RenderableWater : public renderable_test {
 protected:
  void SetUp() override {
    renderable_test::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be tested
    // here before going on.
    if (HasFatalFailure()) return;
    // The swatch is a single colour, so the expected drop colour does not depend on which pixel a
    // drop samples.
    put_png("data/swatch/water1.png", 3, 2, {0, 64, 255, 255});
  }
};

renderable_water& as_water(const ref<renderable>& r) { return static_cast<renderable_water&>(*r); }

TEST_F(RenderableWater, ASplashScattersSwatchColouredDropsOverADisc) {
  // Placement depends on the seed, so the limits are tried on twenty of them; the seed is printed
  // if the count is off.
  for (int seed = 1; seed <= 20; ++seed) {
    ref<renderable> r = build("{type = 'water', seed = " + std::to_string(seed) + "}");
    const auto& drops = as_water(r).drops;
    EXPECT_GE(drops.size(), 4u) << seed;
    EXPECT_LE(drops.size(), 7u) << seed;
    for (const auto& d : drops) {
      // The centre is the midpoint of corners 0 and 1 in x and of corners 0 and 2 in y; s below is
      // half the side.
      const double cx = (d.corners[0][0] + d.corners[1][0]) / 2, cy = (d.corners[0][1] + d.corners[2][1]) / 2;
      EXPECT_LE(cx * cx + cy * cy, 1.25 * 1.25 + 1e-9);
      const double s = (d.corners[1][0] - d.corners[0][0]) / 2;
      EXPECT_GE(s, 0.5 - 1e-9);
      EXPECT_LE(s, 0.625 + 1e-9);
      EXPECT_NEAR(d.corners[0][2], -0.1, 0.0025 * 7 + 1e-9);
      EXPECT_FLOAT_EQ(d.color.b, 1);
      EXPECT_FLOAT_EQ(d.color.g, 64 / 255.0f);
    }
  }
  EXPECT_TRUE(as_water(build("{type = 'water', splash_radius = 0}")).drops.empty());
}

TEST_F(RenderableWater, DropsFadeToZeroAndStay) {
  ref<renderable> r = build("{type = 'water', alpha_rate = -0.4, drop_alpha = 0.75}");
  // The fade adds up to 0.4 * 3.125 = 1.25, more than the starting 0.75, so alpha would reach -0.5
  // if it were not held at zero.
  for (int i = 0; i < 5; ++i) r->update(nullptr, 0.625);  // 3.125 s
  for (const auto& d : as_water(r).drops) {
    EXPECT_EQ(d.alpha, 0);
    EXPECT_EQ(d.color.a, 0);
  }
  r->update(nullptr, 1);
  EXPECT_EQ(as_water(r).drops[0].alpha, 0);
  EXPECT_FALSE(as_water(r).drops.empty());
}

TEST_F(RenderableWater, DropsAreDrawnInEveryPassButPicking) {
  ref<renderable> r = build("{type = 'water', drop_alpha = 1.5, drop_radius = 1}");
  r->update(nullptr, 0);
  for (int pass : {1, 3, 8, 10, 12}) {
    draw(*r, pass);
    const auto p = at(0, 0);
    if (pass == 12) {
      EXPECT_FALSE(lit(p));
    } else {
      EXPECT_EQ(p[0], 0) << pass;
      EXPECT_NEAR(p[1], 64, 1) << pass;
      EXPECT_EQ(p[2], 255) << pass;
    }
  }
  box b(*r);
  EXPECT_LT(b.lo[0], -0.9);
  EXPECT_GT(b.hi[1], 0.9);
  EXPECT_EQ(b.lo[2], 0);
}

TEST_F(RenderableWater, WithoutItsSwatchThereIsNoSplash) {
  log_capture log;
  ref<renderable> r = build("{type = 'water', swatch = 'data/swatch/none.png'}");
  EXPECT_NE(log.text().find("* renderable water lua init fatal: couldn't load swatch ``data/swatch/none.png''\n"),
            std::string::npos)
      << log.text();
  EXPECT_TRUE(as_water(r).drops.empty());
  log.take();
  // So large a radius asks for more drops than max_drops; the count is capped with a warning and
  // the build still succeeds.
  ref<renderable> huge = build("{type = 'water', splash_radius = 1e6}");
  EXPECT_EQ(as_water(huge).drops.size(), size_t(renderable_water::max_drops));
  EXPECT_NE(log.text().find("! renderable water lua init warning: "), std::string::npos);
}

}  // namespace
