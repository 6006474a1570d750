/*
 * Drives camera_struct through its setters and update, against values worked out by hand.
 * set_targets moves only the targets; update eases the current values toward them by a share that
 * depends on the time step, then derives the clamped centre and the shake that eye_position
 * reports. Several tests call update(0) to refresh the eye without easing anything.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "explore_camera.h"
#include "sprite.h"

namespace {

constexpr double pi = 3.141592653589793;
using vec3 = vecco<double, 3>;

TEST(ExploreCamera, ATimeStepOfZeroOnlyLimitsTheTurnAndReclamps) {
  camera_struct c;
  c.altitude = 3;
  c.target_altitude = 9;
  c.center = {{60, -5, 2}};
  c.target_center = {{1, 1, 1}};
  c.angle = 0.5;
  c.target_angle = 2.5;
  c.tilt = 1;
  c.target_tilt = 2;
  c.angular_velocity = 4;  // beyond the top speed
  // The far targets pull nothing in zero time, but the velocity is still cut from 4 to 0.35 pi
  // (about 1.1) and the centre (60, -5) clamped to about (44.03, 3.73); z passes through.
  c.update(0);
  EXPECT_EQ(c.altitude, 3);
  EXPECT_EQ(c.center[0], 60);
  EXPECT_EQ(c.center[1], -5);
  EXPECT_EQ(c.angle, 0.5);
  EXPECT_EQ(c.tilt, 1);
  EXPECT_DOUBLE_EQ(c.angular_velocity, 0.35 * pi);
  EXPECT_EQ(c.clamped_center[0], 44.027295133435096);
  EXPECT_EQ(c.clamped_center[1], 3.730461265239989);
  EXPECT_EQ(c.clamped_center[2], 2);
}

TEST(ExploreCamera, TurnsFromRestTowardAFarTargetFasterUpThanDown) {
  struct turn_case {
    double offset;  // target - angle, radians
    // From rest, 0.1 pi gained in 0.02 s is 5 pi per second squared upward, and half that
    // downward. The angle moves at the mean of old and new velocity: 0.05 pi * 0.02 = 0.001 pi.
    double angle_change, velocity;
  } cases[] = {
      {1, 0.001 * pi, 0.1 * pi},
      {-1, -0.0005 * pi, -0.05 * pi},
  };
  for (const turn_case& t : cases) {
    camera_struct c;
    c.set_targets({{0, 0, 0}}, 0, c.angle + t.offset);
    const double before = c.angle;
    c.update(0.02);
    EXPECT_NEAR(c.angle - before, t.angle_change, 1e-15) << t.offset;
    EXPECT_NEAR(c.angular_velocity, t.velocity, 1e-15) << t.offset;
  }
}

TEST(ExploreCamera, NearTheTargetTheTurnIsDampedAndEased) {
  camera_struct c;
  c.angular_velocity = 1;
  c.set_targets({{0, 0, 0}}, 0, c.angle + 0.1);
  const double before = c.angle;
  c.update(1.0 / 90);
  // One 1/90 s step: velocity 0.75, the angle moves by it and then 0.5 %
  // of the remaining gap.
  const double moved = before + 0.75 / 90;
  EXPECT_NEAR(c.angular_velocity, 0.75, 1e-12);
  EXPECT_NEAR(c.angle, moved * 0.995 + (before + 0.1) * 0.005, 1e-12);
}

TEST(ExploreCamera, EasesAtTheSamePaceWhateverTheFrameRate) {
  camera_struct once, twice;
  for (camera_struct* c : {&once, &twice}) c->set_targets({{30, 20, 4}}, 10, c->angle);
  // Two 1/90 s steps leave 0.95 * 0.95 = 0.9025 of the centre's gap, so one double step must cover
  // 9.75 % of 30, or 2.925.
  once.update(2.0 / 90);
  twice.update(1.0 / 90);
  twice.update(1.0 / 90);
  EXPECT_NEAR(once.altitude, 10 * (1 - 0.975 * 0.975), 1e-12);
  EXPECT_NEAR(once.altitude, twice.altitude, 1e-12);
  EXPECT_NEAR(once.center[0], 30 * (1 - 0.95 * 0.95), 1e-12);
  EXPECT_NEAR(once.center[0], twice.center[0], 1e-12);
  EXPECT_NEAR(once.center[2], twice.center[2], 1e-12);
}

TEST(ExploreCamera, TheEyeStaysInTheBoxWhileTheCentreDoesNot) {
  camera_struct c;
  c.set_position({{50, -3, 7}});
  c.update(0);
  const vec3 eye = c.eye_position();
  EXPECT_EQ(eye[0], 44.027295133435096);
  EXPECT_EQ(eye[1], 3.730461265239989);
  EXPECT_EQ(eye[2], 7);
  EXPECT_EQ(c.center[0], 50);
  EXPECT_EQ(c.center[1], -3);
  c.set_position({{-1, 99, 0}});
  c.update(0);
  EXPECT_EQ(c.eye_position()[0], 4.972704866564905);
  EXPECT_EQ(c.eye_position()[1], 43.26953873476001);
}

TEST(ExploreCamera, SnapJumpsButTheEyeFollowsOneUpdateLater) {
  camera_struct c;
  c.set_position({{10, 10, 0}});
  c.update(0);
  c.angular_velocity = 0.5;
  c.set_targets({{30, 20, 1}}, 12, 2.0);
  c.snap();
  EXPECT_EQ(c.center[0], 30);
  EXPECT_EQ(c.altitude, 12);
  EXPECT_EQ(c.angle, 2.0);
  EXPECT_EQ(c.angular_velocity, 0);
  // snap moves the centre but not the clamped one, so the eye still stands at the old 10.
  EXPECT_EQ(c.eye_position()[0], 10);
  c.update(0);
  EXPECT_EQ(c.eye_position()[0], 30);
  EXPECT_EQ(c.eye_position()[1], 20);
}

TEST(ExploreCamera, TiltTurnsTheShortWayRound) {
  camera_struct c;
  // Up through 2 pi the way to 0.1 is about 0.18 radians, against 6.1 downward, so no step may
  // land between the two.
  c.tilt = 6.2;
  c.set_tilt(0.1);
  double last = c.tilt;
  bool wrapped = false;
  for (int i = 0; i < 40; ++i) {
    c.update(1.0 / 90);
    // Upward through 2 pi: above 6.2, or already past the wrap.
    if (c.tilt < last) wrapped = true;
    EXPECT_TRUE(c.tilt > 6.2 || c.tilt < 0.1 + 1e-9) << c.tilt;
    last = c.tilt;
  }
  EXPECT_TRUE(wrapped);
  EXPECT_NEAR(c.tilt, 0.1, 0.05);
}

TEST(ExploreCamera, FollowsATrackedSpriteAndKeepsItsTargetWhenLetGo) {
  camera_struct c;
  ref<sprite> s = sprite::create(nullptr, "player", {{20, 30, 0}});
  // Tracking overrides this target without overwriting it: after untrack, snap goes to 5 and not
  // to the sprite.
  c.target_center = {{5, 5, 0}};
  c.track(s);
  c.snap();
  EXPECT_EQ(c.center[0], 20);
  s->particle->p = {{22, 30, 0}};
  c.update(1.0 / 90);
  EXPECT_NEAR(c.center[0], 20 * 0.95 + 22 * 0.05, 1e-12);
  c.untrack();
  EXPECT_FALSE(c.tracked);
  c.snap();
  EXPECT_EQ(c.center[0], 5);
  s->parent = nullptr;
}

TEST(ExploreCamera, ShakeOffsetsTheEyeAndZeroFrequenciesFreezeIt) {
  camera_struct c;
  c.set_position({{20, 20, 0}});
  c.set_shake({{2, 1, 0}}, {{pi, pi / 2, 0}});
  c.update(0.5);
  // Phases pi/2 and pi/4.
  EXPECT_NEAR(c.eye_position()[0], 20 + 2, 1e-12);
  EXPECT_NEAR(c.eye_position()[1], 20 + std::sin(pi / 4), 1e-12);
  EXPECT_EQ(c.eye_position()[2], 0);
  // Zero frequencies stop the phases without resetting them, so x keeps its offset of 2 until the
  // amplitudes become zero as well.
  c.set_shake({{2, 1, 0}}, {{0, 0, 0}});
  c.update(0.5);
  EXPECT_NEAR(c.eye_position()[0], 22, 1e-12);
  c.set_shake({{0, 0, 0}}, {{0, 0, 0}});
  c.update(0.5);
  EXPECT_EQ(c.eye_position()[0], 20);
}

}  // namespace
