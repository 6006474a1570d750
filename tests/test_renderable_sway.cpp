/*
 * Checks that a sway renderable moves its base by an offset simulated from the body's sway_f.
 * update() advances only the simulation, and draw() then places the base at the resulting
 * position. A probe stands in for the base to record updates and placement.
 */
#include <gtest/gtest.h>

#include "log_capture.h"
#include "renderable_sway.h"
#include "renderable_test_env.h"

namespace {

class RenderableSway : public renderable_test {
 protected:
  // Replaces the table's empty base with a probe owned by the renderable, so probe_ is valid only
  // as long as that lives. made_ holds the latest one alone; callers needing several must keep
  // their own reference.
  renderable_sway& sway(const std::string& table) {
    made_ = build(table);
    auto& s = static_cast<renderable_sway&>(*made_);
    probe_ = new pass_probe;
    s.base = ref<renderable>(probe_);
    return s;
  }
  ref<renderable> made_;
  pass_probe* probe_ = nullptr;
};

TEST_F(RenderableSway, TheBodysPushMovesTheBaseByTheSwayOffset) {
  particle body;
  body.sway_f = {{4, 0, 0}};
  // Without noise the push along +x alone decides the direction.
  renderable_sway& s = sway("{type = 'sway', base = {type = 'none'}, mass = 2, max_distance = 3, noise_factor = 0}");
  EXPECT_EQ(s.sway.mass, 2);
  EXPECT_EQ(s.sway.max_distance, 3);
  for (int i = 0; i < 5; ++i) s.update(&body, 0.05);
  EXPECT_EQ(probe_->updates, 0);  // the base is not updated
  const vecco<double, 3> offset = s.sway.position;
  EXPECT_GT(offset[0], 0);
  draw(s, 1, &body);
  const vecco<double, 3> at = probe_->placed(0, 0, 0);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(at[i], offset[i], 1e-6);
  box b(s);
  EXPECT_DOUBLE_EQ(b.lo[0], -0.5 + offset[0]);
  EXPECT_DOUBLE_EQ(b.hi[2], 0 + offset[2]);
}

TEST_F(RenderableSway, TheSeedKeyDecidesTheMotion) {
  particle body;
  body.sway_f = {{1, 1, 0}};
  renderable_sway& a = sway("{type = 'sway', base = {type = 'none'}, seed = 4, breeze_factor = 1}");
  // The next sway() call overwrites made_ and would otherwise destroy a.
  ref<renderable> keep = made_;
  renderable_sway& b = sway("{type = 'sway', base = {type = 'none'}, seed = 4, breeze_factor = 1}");
  ref<renderable> keep_b = made_;
  renderable_sway& c = sway("{type = 'sway', base = {type = 'none'}, breeze_factor = 1}");
  for (int i = 0; i < 10; ++i) {
    a.update(&body, 0.05);
    b.update(&body, 0.05);
    c.update(&body, 0.05);
  }
  // Equal seeds and equal steps give the same motion exactly; c, without the key, differs.
  EXPECT_EQ(a.sway.position[0], b.sway.position[0]);
  EXPECT_NE(a.sway.position[0], c.sway.position[0]);
}

TEST_F(RenderableSway, WithoutABodyTheSwayStays) {
  renderable_sway& s = sway("{type = 'sway', base = {type = 'none'}}");
  log_capture log;
  s.update(nullptr, 0.1);
  EXPECT_EQ(log.text(), "* simulation sway update fatal: no body particle for simulation\n");
  // The update stops at the missing body, leaving the offset at zero.
  EXPECT_EQ(s.sway.position.length(), 0);
}

}  // namespace
