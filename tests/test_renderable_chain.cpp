/*
 * Builds chain renderables from Lua tables, moves a particle under them and compares the links'
 * positions, yaws and pixels with values worked out by hand. The mode decides how update places
 * the links: drag swings them behind the point they hang from, follow lays them on the path the
 * anchor has taken. Link positions and yaws are kept in the body's frame, so expected world values
 * are shifted or turned into it first. Drawing then uses whatever position and yaw the links hold
 * at that moment.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "log_capture.h"
#include "renderable_chain.h"
#include "renderable_test_env.h"

namespace {

using RenderableChain = renderable_test;

constexpr double pi = 3.14159265358979323846;

// The cast is unchecked, so r has to come from a table of type 'chain'.
renderable_chain& as_chain(const ref<renderable>& r) { return static_cast<renderable_chain&>(*r); }

void expect_near(const vecco<double, 3>& v, double x, double y, double z, const std::string& what) {
  EXPECT_NEAR(v[0], x, 1e-9) << what;
  EXPECT_NEAR(v[1], y, 1e-9) << what;
  EXPECT_NEAR(v[2], z, 1e-9) << what;
}

TEST_F(RenderableChain, LinksAreMeasuredFromThePreviousAcceptedPoint) {
  log_capture log;
  ref<renderable> r = build(
      "{type = 'chain', anchor_z = -1, links = {{p_x = 1}, 7, {p_x = 2}, {p_x = 3, width = 0.1, color = 'ff0000'}}}");
  // The 7 takes no slot: the link after it is measured from x = 1, the last accepted point, which
  // makes its length 2 - 1 = 1.
  EXPECT_EQ(log.text(),
            "! renderable chain lua init warning: link 1 is not a table; skipping\n"
            "! renderable chain lua init warning: unknown mode ``''; defaulting to static\n");
  const auto& links = as_chain(r).links;
  ASSERT_EQ(links.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(links[i].length, 1) << i;
    expect_near(links[i].rest_position, i + 1.0, 0, -1, "rest " + std::to_string(i));
    expect_near(links[i].position, i + 1.0, 0, -1, "position " + std::to_string(i));
  }
  EXPECT_EQ(links[0].width, 0.5);
  EXPECT_EQ(links[2].width, 0.1);
  EXPECT_EQ(links[2].color.g, 0);
  EXPECT_EQ(as_chain(r).mode, renderable_chain::mode_static);
  // The box takes in the origin as well as the links: z runs up to 0 although the links lie at -1.
  box b(*r);
  expect_near(b.lo, 0, 0, -1, "lo");
  expect_near(b.hi, 3, 0, 0, "hi");
}

TEST_F(RenderableChain, WithoutLinksItDrawsNothing) {
  struct {
    const char* table;
    const char* lines;
  } cases[] = {
      {"{type = 'chain', mode = 'drag'}",
       "! renderable chain lua init warning: no links table\n* renderable chain lua init fatal: no links\n"},
      {"{type = 'chain', mode = 'drag', links = {1, 'x'}}",
       "! renderable chain lua init warning: link 0 is not a table; skipping\n"
       "! renderable chain lua init warning: link 0 is not a table; skipping\n"
       "* renderable chain lua init fatal: no links\n"},
  };
  for (const auto& c : cases) {
    log_capture log;
    ref<renderable> r = build(c.table);
    // The number in the warning counts accepted links, not table entries, so both bad entries are
    // reported as link 0.
    EXPECT_EQ(log.text(), c.lines);
    // The tables ask for drag, but a chain that ends up without links stays static.
    EXPECT_EQ(as_chain(r).mode, renderable_chain::mode_static);
    particle body;
    body.p = {{1, 1, 0}};
    r->update(&body, 0.1);
    draw(*r, 1);
    EXPECT_FALSE(lit(at(0, 0)));
    EXPECT_EQ(box(*r).hi[0], 0);
  }
}

// One link hanging one unit behind the anchor, dragged by a body that moves.
struct drag_case {
  const char* what;
  // 0 leaves the link where the drag put it, 1 brings it back to its rest position.
  double rigidity;
  vecco<double, 3> prev_p, p;
  double face_angle;
  vecco<double, 3> position;  // body frame, after one update of 0.1 s
  // Direction from the anchor to the link, in the body's frame.
  double yaw;
};

TEST_F(RenderableChain, DraggedLinksTrailTheirAnchorAndAreStiffenedBackHome) {
  const double h = std::sqrt(0.5);
  // Pulled sideways, the link is last at world (-1, 0) while the anchor moves to (0, 1). The
  // offset (-1, -1) is cut to length 1, which gives (-h, -h) and the angle -3 pi / 4. Full
  // rigidity restores the position but keeps that yaw. In the last case the offset is zero, so
  // world angle 0 is used, which is -0.5 in a body turned by 0.5.
  const drag_case cases[] = {
      {"standing still", 0, {{0, 0, 0}}, {{0, 0, 0}}, 0, {{-1, 0, 0}}, pi},
      {"pulled sideways", 0, {{0, 0, 0}}, {{0, 1, 0}}, 0, {{-h, -h, 0}}, -3 * pi / 4},
      {"fully rigid", 1, {{0, 0, 0}}, {{0, 1, 0}}, 0, {{-1, 0, 0}}, -3 * pi / 4},
      // The link's last place is the anchor's new one: no direction left.
      {"onto the link", 0, {{0, 0, 0}}, {{-1, 0, 0}}, 0.5, {{std::cos(-0.5), std::sin(-0.5), 0}}, -0.5},
  };
  for (const auto& c : cases) {
    char table[160];
    std::snprintf(table, sizeof table, "{type = 'chain', mode = 'drag', rigidity = %g, links = {{p_x = -1}}}",
                  c.rigidity);
    ref<renderable> r = build(table);
    particle body;
    body.prev_p = c.prev_p;
    body.p = c.p;
    body.face_angle = c.face_angle;
    r->update(&body, 0.1);
    const auto& l = as_chain(r).links[0];
    expect_near(l.position, c.position[0], c.position[1], c.position[2], c.what);
    // Angles are compared modulo a full turn, so pi and -pi count as equal.
    EXPECT_NEAR(std::remainder(l.yaw - c.yaw, 2 * pi), 0, 1e-9) << c.what;
  }
}

TEST_F(RenderableChain, DraggedLinksHangFromTheLinkBefore) {
  ref<renderable> r = build("{type = 'chain', mode = 'drag', links = {{p_x = -1}, {p_x = -2}}}");
  particle body;
  body.p = {{0, 1, 0}};
  // With no stiffening the first link ends near (-0.71, -0.71) and the second near (-1.68, -0.93).
  r->update(&body, 0.1);
  const auto& links = as_chain(r).links;
  // The second link keeps its length from the first one's new place.
  vecco<double, 3> d{{links[1].position[0] - links[0].position[0], links[1].position[1] - links[0].position[1], 0}};
  EXPECT_NEAR(d.length(), 1, 1e-9);
  EXPECT_GT(links[1].position[1], -2);  // and lags less than straight behind its anchor
}

TEST_F(RenderableChain, FollowingLinksLieOnThePathTheAnchorTravelled) {
  ref<renderable> r = build("{type = 'chain', mode = 'follow', links = {{p_x = -2}}}");
  auto& chain = as_chain(r);
  particle body;
  r->update(&body, 0.1);
  ASSERT_EQ(chain.trail.size(), 2u);
  EXPECT_EQ(chain.trail_spacing, 2);
  expect_near(chain.links[0].position, -2, 0, 0, "at rest");

  struct step {
    double x, z;
    // Index of the newest trail point. The point dropped at x = 3 goes into slot 1, over the older
    // of the two.
    int trail_head;
    double link_x;  // world
  } steps[] = {
      {1, 0, 0, -1},  // within the spacing: no new point; the link slides along the old segment
      {3, 0, 1, 1},   // a new point, 2 beyond the newest one toward the oldest
      {4, 0, 1, 2},   // 2 - acc beyond the newest one
      // Distances are measured in 3D; the link takes the anchor's height.
      {4.5, -1, 1, 3 - (2 - std::sqrt(1.5 * 1.5 + 1))},
  };
  // The steps build on each other. At x = 1 the newest point is 0, one unit back, so the link lies
  // one unit further, at -1. At x = 4 the newest point is 3, and the link lies at 3 - (2 - 1) = 2.
  for (const auto& s : steps) {
    body.prev_p = body.p;
    body.p = {{s.x, 0, s.z}};
    r->update(&body, 0.1);
    EXPECT_EQ(chain.trail_head, s.trail_head) << s.x;
    expect_near(chain.links[0].position, s.link_x - s.x, 0, 0, "at " + std::to_string(s.x));
    EXPECT_NEAR(std::cos(chain.links[0].yaw), -1, 1e-9) << s.x;
  }
}

TEST_F(RenderableChain, AnUpdateWithoutABodyChangesNothing) {
  for (const char* mode : {"static", "drag", "follow"}) {
    ref<renderable> r = build(std::string("{type = 'chain', links = {{p_x = -1}}, mode = '") + mode + "'}");
    r->update(nullptr, 0.5);
    expect_near(as_chain(r).links[0].position, -1, 0, 0, mode);
    // Even in follow mode no trail is laid until an update comes with a body.
    EXPECT_TRUE(as_chain(r).trail.empty()) << mode;
  }
}

TEST_F(RenderableChain, EachLinkIsABoxReachingBackFromItsPointInItsColour) {
  ref<renderable> r = build(
      "{type = 'chain', mode = 'static', width = 0.25, links = {{p_x = 1, color = 'ff0000'}, {p_x = 2, color = "
      "'00ff00'}}}");
  draw(*r, 1);
  // The width counts to each side of the centre line: with 0.25, y = 0.2 is covered and y = 0.4 is
  // not.
  EXPECT_EQ(at(0.5, 0), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(at(1.5, 0.2), (std::array<int, 4>{0, 255, 0, 255}));
  EXPECT_FALSE(lit(at(2.3, 0)));
  EXPECT_FALSE(lit(at(0.5, 0.4)));
  // Turned by its yaw about its own point.
  as_chain(r).links[1].yaw = pi / 2;
  draw(*r, 1);
  // After a quarter turn the box reaches back along -y from (2, 0).
  EXPECT_EQ(at(2, -0.5), (std::array<int, 4>{0, 255, 0, 255}));
  EXPECT_FALSE(lit(at(1.5, 0.2)) && at(1.5, 0.2)[1] == 255);

  rs.pick_name = 0x030201;
  draw(*r, 12);
  // The lowest byte of the pick name goes into red, the next into green, the third into blue.
  EXPECT_EQ(at(0.5, 0), (std::array<int, 4>{1, 2, 3, 255}));
  EXPECT_EQ(glIsEnabled(GL_COLOR_MATERIAL), GL_FALSE);
}

}  // namespace
