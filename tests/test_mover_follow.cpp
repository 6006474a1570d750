#include <gtest/gtest.h>

#include <cmath>

#include "log_capture.h"
#include "mover_fixture.h"
#include "mover_follow.h"

namespace {

mover_follow& as_follow(const ref<mover>& m) { return static_cast<mover_follow&>(*m); }

TEST(MoverFollow, ABodyBehindAStillLeaderStaysPut) {
  lua_test_state lua;
  particle leader, body;
  leader.p = {{4, 0, 0}};
  ref<mover> m = make_mover(lua, "{type = 'follow', follow_sprite = 'lead'}");
  for (int frame = 0; frame < 5; ++frame) {
    as_follow(m).follow(&body, leader, 0.1);
    EXPECT_NEAR(body.p[0], 0, 1e-12);
    EXPECT_NEAR(body.p[1], 0, 1e-12);
  }
  EXPECT_EQ(as_follow(m).follow_length, 4);
  EXPECT_EQ(as_follow(m).trail.size(), 6u);
  EXPECT_NEAR(body.face_angle, 0, 1e-12);  // facing the anchor
}

TEST(MoverFollow, KeepsItsPathDistanceBehindAMovingLeader) {
  lua_test_state lua;
  particle leader, body;
  leader.p = {{4, 0, 0}};
  ref<mover> m = make_mover(lua, "{type = 'follow', resolution = 4}");
  auto& f = as_follow(m);
  f.follow(&body, leader, 0.1);
  EXPECT_EQ(f.spacing, 1);
  // The leader walks +y at 1 per second, turning the corner at (4, 0).
  int recorded = 0;
  int head = f.head;
  for (int frame = 1; frame <= 80; ++frame) {
    leader.p[1] = 0.1 * frame;
    const double before[3] = {body.p[0], body.p[1], body.p[2]};
    f.follow(&body, leader, 0.1);
    if (f.head != head) ++recorded, head = f.head;
    const double moved = std::hypot(body.p[0] - before[0], body.p[1] - before[1]);
    // The velocity is the frame's speed in each of the three components.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(body.v[i], moved / 0.1, 1e-9);
  }
  // A new point each time the leader is more than one unit on.
  EXPECT_GE(recorded, 7);
  EXPECT_LE(recorded, 8);
  // On the leader's path, about 4 along it behind the leader (8 up the y line).
  EXPECT_NEAR(body.p[0], 4, 1e-9);
  EXPECT_NEAR(leader.p[1] - body.p[1], 4, 1.0);
  EXPECT_NEAR(body.face_angle, M_PI / 2, 1e-9);
}

TEST(MoverFollow, TheAnchorIsTheOffsetInTheLeadersFrame) {
  lua_test_state lua;
  particle leader, body;
  leader.p = {{0, 3, 0}};
  leader.face_angle = M_PI / 2;
  // Offset one unit ahead of a leader facing +y: the anchor is (0, 4).
  ref<mover> m = make_mover(lua, "{type = 'follow', offset_x = 1}");
  as_follow(m).follow(&body, leader, 0.1);
  EXPECT_NEAR(as_follow(m).follow_length, 4, 1e-12);
}

TEST(MoverFollow, WithoutSegmentsOrDistanceItNeverMoves) {
  lua_test_state lua;
  const struct {
    const char* table;
    int resolution;
  } cases[] = {
      {"{type = 'follow', resolution = 0}", 0},
      {"{type = 'follow', resolution = -3}", 0},
      {"{type = 'follow', resolution = 0.9}", 0},
      {"{type = 'follow', resolution = 2.7}", 2},
  };
  for (const auto& c : cases) {
    ref<mover> m = make_mover(lua, c.table);
    EXPECT_EQ(as_follow(m).resolution, c.resolution) << c.table;
    if (c.resolution) continue;
    particle leader, body;
    leader.p = {{2, 0, 0}};
    for (int frame = 1; frame <= 10; ++frame) {
      leader.p[1] = frame;
      as_follow(m).follow(&body, leader, 0.1);
      EXPECT_EQ(body.p[0], 0) << c.table;
      EXPECT_EQ(body.p[1], 0) << c.table;
    }
  }
  // On its anchor, the trail waits to be filled until there is a distance.
  ref<mover> m = make_mover(lua, "{type = 'follow'}");
  particle leader, body;
  as_follow(m).follow(&body, leader, 0.1);
  EXPECT_TRUE(as_follow(m).trail.empty());
  leader.p = {{1, 0, 0}};
  as_follow(m).follow(&body, leader, 0.1);
  EXPECT_EQ(as_follow(m).follow_length, 1);
}

TEST(MoverFollow, AHugeResolutionIsCutDown) {
  lua_test_state lua;
  log_capture log;
  ref<mover> m = make_mover(lua, "{type = 'follow', resolution = 1e12}");
  EXPECT_EQ(as_follow(m).resolution, 4096);
  EXPECT_EQ(log.text(), "! mover follow lua init warning: resolution 1e+12 too large, using 4096\n");
}

}  // namespace

namespace {

TEST(MoverFollow, FollowsItsLeaderByNameInItsArea) {
  lua_test_state lua;
  sprite_area place;
  particle body;
  ref<mover> m = make_mover(lua, "{type = 'follow', follow_sprite = 'lead', resolution = 4}", place.a.get());
  run_mover(m, body, 3, 0.1);
  EXPECT_TRUE(as_follow(m).trail.empty()) << "no leader: untouched";
  particle& lead = place.add("lead", {{4, 0, 0}});
  m->update(&body, 0);
  EXPECT_TRUE(as_follow(m).trail.empty()) << "the installing call does nothing";
  for (int frame = 1; frame <= 40; ++frame) {
    lead.p[0] = 4 + 0.1 * frame;
    m->update(&body, 0.1);
  }
  // The distance when the trail was filled, the leader's first step included.
  EXPECT_NEAR(as_follow(m).follow_length, 4.1, 1e-12);
  EXPECT_NEAR(lead.p[0] - body.p[0], 4.1, 1e-9);
}

}  // namespace
