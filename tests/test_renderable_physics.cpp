/*
 * Checks how a physics renderable places its base at a particle and decides in which passes to
 * draw it. Most tests swap the base for a probe that counts renders and updates and records the
 * matrix and texture state it was drawn with. Others read pixels to check the marker post of build
 * mode. The play mode, the current world and the shadow switch are globals, so tests that change
 * them put them back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "log_capture.h"
#include "play.h"
#include "renderable_physics.h"
#include "renderable_test_env.h"
#include "util/shadowmap.h"
#include "world.h"

namespace {

// The base's ref owns the probe, and probe_ is a plain pointer to it. A further call of physics
// replaces made_, so references and probes from the call before must not be used any more.
// drawn_in needs physics to have been called first.
class RenderablePhysics : public renderable_test {
 protected:
  // The physics renderable of the table with a probe as its base.
  renderable_physics& physics(const std::string& table) {
    made_ = build(table);
    auto& p = static_cast<renderable_physics&>(*made_);
    probe_ = new pass_probe;
    p.base = ref<renderable>(probe_);
    return p;
  }
  bool drawn_in(int pass, particle* body) {
    // The counter keeps growing over several draws, so the difference is what tells.
    const int before = probe_->renders;
    draw(*made_, pass, body);
    return probe_->renders > before;
  }
  ref<renderable> made_;
  pass_probe* probe_ = nullptr;
};

void expect_near(const vecco<double, 3>& p, double x, double y, double z, const char* what) {
  EXPECT_NEAR(p[0], x, 1e-5) << what;
  EXPECT_NEAR(p[1], y, 1e-5) << what;
  EXPECT_NEAR(p[2], z, 1e-5) << what;
}

TEST_F(RenderablePhysics, ThePassesFollowOpacityAndShadowCasting) {
  particle body;
  // An opaque base is drawn in 1, 8 and 12, and a shadow alpha above 0 adds 10. The transparent
  // flag moves it to 3 and takes it out of 8 and 12. In 0 and 2 nothing is drawn.
  struct {
    const char* keys;
    const char* passes;  // of 1, 3, 8, 10, 12, 0, 2: which draw the base
  } cases[] = {
      {"", "1 8 12"},
      {"shadow_alpha = 0.5", "1 8 10 12"},
      {"transparent_flag = true", "3"},
      {"transparent_flag = true, shadow_alpha = 1", "3 10"},
  };
  for (const auto& c : cases) {
    physics(std::string("{type = 'physics', base = {type = 'none'}, ") + c.keys + "}");
    std::string passes;
    for (int pass : {1, 3, 8, 10, 12, 0, 2})
      if (drawn_in(pass, &body)) passes += (passes.empty() ? "" : " ") + std::to_string(pass);
    EXPECT_EQ(passes, c.passes) << c.keys;
  }
}

TEST_F(RenderablePhysics, TheBaseIsPlacedAtTheBodyAndTurnedToItsFacing) {
  particle body;
  body.p = {{3, 4, -1}};
  body.face_angle = M_PI / 2;
  physics("{type = 'physics', base = {type = 'none'}}");
  ASSERT_TRUE(drawn_in(1, &body));
  // The quarter turn takes (1, 0, 0) to (0, 1, 0), and the body's position is then added.
  expect_near(probe_->placed(1, 0, 0), 3, 5, -1, "placed");

  physics("{type = 'physics', base = {type = 'none'}, ignore_position_flag = true}");
  ASSERT_TRUE(drawn_in(1, &body));
  expect_near(probe_->placed(1, 0, 0), 0, 1, 0, "turned only");

  // The UI library draws without a body: unplaced, whatever the pass.
  ASSERT_TRUE(drawn_in(3, nullptr));
  expect_near(probe_->placed(1, 0, 0), 1, 0, 0, "no body");
}

TEST_F(RenderablePhysics, AFixedFacingIsBlendedTheShortWayRound) {
  particle body;
  body.face_angle = 2.5;
  // Without a factor in the table the fixed angle 1 replaces the body's 2.5 completely.
  physics("{type = 'physics', base = {type = 'none'}, ignore_rotation_flag = true, fixed_face_angle = 1}");
  ASSERT_TRUE(drawn_in(1, &body));
  expect_near(probe_->placed(1, 0, 0), std::cos(1), std::sin(1), 0, "fixed");

  // The angles lie 0.1 on either side of zero, so half way is 0. A plain mean would be pi and face
  // the other way.
  body.face_angle = 2 * M_PI - 0.1;
  physics(
      "{type = 'physics', base = {type = 'none'}, ignore_rotation_flag = true, fixed_face_angle = 0.1, "
      "fixed_face_factor = 0.5}");
  ASSERT_TRUE(drawn_in(1, &body));
  expect_near(probe_->placed(1, 0, 0), 1, 0, 0, "blended across zero");
}

// In build mode a translucent green post stands at the body, twice the
// base's height above the ground plus two.
TEST_F(RenderablePhysics, BuildModeShowsAMarkerPostAsTallAsTheBaseReaches) {
  ref<renderable> r = build(
      "{type = 'physics', base = {type = 'unbound', ulc_x = 0, ulc_y = 0, ulc_z = -1, "
      "brc_x = 0, brc_y = 0, brc_z = 0, base = {type = 'none'}}}");
  // The base reaches 1 up and debug_height is one more than that. The post is twice as tall, which
  // gives 4.
  EXPECT_EQ(static_cast<renderable_physics&>(*r).debug_height, 2);
  EXPECT_EQ(box(*r).lo[2], -1);  // the base's own box
  particle body;
  body.p = {{-1, 0, 0}};
  body.face_angle = 1;      // the post does not turn
  glRotated(-90, 0, 1, 0);  // a side view: screen x shows -z
  // The base draws nothing itself, so any lit pixel below belongs to the post.
  const int mode_was = cur_playmode;
  for (int mode : {playmode_build, playmode_explore}) {
    cur_playmode = mode;
    draw(*r, 1, &body);
    const auto p = at(0.5, 0);
    if (mode == playmode_build) {
      // From the ground at z 0 up to z -4.
      EXPECT_GT(p[1], 40) << mode;
      EXPECT_LT(p[0], p[1] / 2) << mode;
      EXPECT_TRUE(lit(at(3.9, 0)));
      // This is as high as the lit pixel above but 0.3 to the side, beyond the thin post.
      EXPECT_FALSE(lit(at(4.1 - 0.2, 0.3)));
      EXPECT_FALSE(lit(at(-0.2, 0)));
    } else {
      EXPECT_FALSE(lit(p)) << mode;
    }
  }
  cur_playmode = mode_was;
  GLboolean depth_writes = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_writes);
  // The translucent post must not leave depth writes off or blending on for whatever is drawn
  // next.
  EXPECT_EQ(depth_writes, GL_TRUE);
  EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
}

// The base receives the world's shadow map in the opaque or transparent
// pass, only while shadows are on and only when it asks.
TEST_F(RenderablePhysics, TheBaseReceivesShadowsOnlyWhileShadowsAreOn) {
  // The destructor restores the globals even when a failed ASSERT leaves the test early. The old
  // shadow setting is stored as the object is made, before the loop changes it.
  struct scoped_world {
    world w;
    bool shadows_were = shadows_enabled_flag;
    scoped_world() { cur_world = &w; }
    ~scoped_world() {
      cur_world = nullptr;
      shadows_enabled_flag = shadows_were;
    }
  } scoped;
  scoped.w.shadowmap = ref<shadowmap>(new shadowmap);
  scoped.w.shadowmap->init(256, 256);
  particle body;
  struct {
    bool shadows;
    const char* keys;
    int pass;
    bool received;
  } cases[] = {
      {true, "receive_shadows_flag = true", 1, true},
      {true, "receive_shadows_flag = true, transparent_flag = true", 3, true},
      {true, "receive_shadows_flag = true", 8, false},
      {true, "receive_shadows_flag = true, shadow_alpha = 1", 10, false},
      {true, "", 1, false},
      {false, "receive_shadows_flag = true", 1, false},
  };
  for (const auto& c : cases) {
    shadows_enabled_flag = c.shadows;
    physics(std::string("{type = 'physics', base = {type = 'none'}, ") + c.keys + "}");
    ASSERT_TRUE(drawn_in(c.pass, &body)) << c.keys;
    // The probe notes the second texture unit while it is being rendered, as the unit is off again
    // after the draw.
    EXPECT_EQ(probe_->second_unit_at_render, c.received) << c.keys << " in " << c.pass;
    EXPECT_FALSE(rs.second_unit_enabled());
    GLint unit = 0;
    // If unit 1 stayed active, later texture calls would change the wrong unit.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    EXPECT_EQ(unit, GL_TEXTURE0);
  }
}

TEST_F(RenderablePhysics, UpdatesItsBaseAndForwardsNothingWithoutOne) {
  particle body;
  physics("{type = 'physics', base = {type = 'none'}}");
  made_->update(&body, 0.1);
  EXPECT_EQ(probe_->updates, 1);

  log_capture log;
  // The missing base is reported, but the renderable is still made, so update and draw must cope
  // with an empty ref.
  ref<renderable> empty = build("{type = 'physics'}");
  EXPECT_EQ(log.text(), "! generate renderable from table: element ``base'' is not a table\n");
  empty->update(&body, 0.1);
  draw(*empty, 1, &body);
  // With no base to measure, the height is 0 + 1.
  EXPECT_EQ(static_cast<renderable_physics&>(*empty).debug_height, 1);
}

}  // namespace
