/*
 * Builds linkages from Lua tables and checks the frames they compute, the warnings they log and
 * what they draw. A drive is a frame moved by its type, phase and centre; a linkage is a rod whose
 * frame is worked out from one point on each of two drives. Drives are therefore read and moved
 * before the rods that refer to them by index. Matrices are checked by mapping points through
 * them, and drawing by reading pixels back.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "log_capture.h"
#include "renderable_linkage.h"
#include "renderable_test_env.h"

namespace {

using RenderableLinkage = renderable_test;

constexpr double pi = 3.14159265358979323846;

renderable_linkage& as_linkage(const ref<renderable>& r) { return static_cast<renderable_linkage&>(*r); }

// transform_vecco changes its argument in place, so a local point is mapped and returned.
vecco<double, 3> mapped(const rmatrix& m, double x, double y, double z) {
  vecco<double, 3> p{{x, y, z}};
  m.transform_vecco(p);
  return p;
}

// The tolerance takes up the rounding in sines and cosines of multiples of pi.
void expect_near(const vecco<double, 3>& v, double x, double y, double z, const std::string& what) {
  EXPECT_NEAR(v[0], x, 1e-9) << what;
  EXPECT_NEAR(v[1], y, 1e-9) << what;
  EXPECT_NEAR(v[2], z, 1e-9) << what;
}

TEST_F(RenderableLinkage, DrivesMoveTheirFramesPeriodically) {
  // Each point is given in the drive's frame and expected in the linkage's space after one update.
  // The phase is theta + rate * dt, and swinging types scale its sine by range: for 'frontback' it
  // is pi / 2, so x moves by 2 * 1 and the centre adds y 1. For 'tip' the same product is an
  // angle. 'fixed' ignores rate and range.
  struct {
    const char* drive;
    double dt;
    vecco<double, 3> point, expected;
  } cases[] = {
      // +x turned a quarter about y goes up (-z), then the centre is added.
      {"drive_type = 'spin', rate = math.pi, center_z = -1", 0.5, {{1, 0, 0}}, {{0, 0, -2}}},
      // Down is +z: a quarter phase puts the frame below its centre from the first frame on.
      {"drive_type = 'updown', range = 0.2, theta = math.pi / 2", 0, {{0, 0, 0}}, {{0, 0, 0.2}}},
      {"drive_type = 'frontback', range = 2, rate = math.pi, center_y = 1", 0.5, {{0, 0, 0}}, {{2, 1, 0}}},
      {"drive_type = 'tip', range = math.pi / 2, rate = math.pi", 0.5, {{1, 0, 0}}, {{0, 0, -1}}},
      {"drive_type = 'fixed', rate = 3, range = 5, center_x = 2", 1, {{1, 0, 0}}, {{3, 0, 0}}},
  };
  for (const auto& c : cases) {
    ref<renderable> r = build(std::string("{type = 'linkage', drives = {{") + c.drive + "}}}");
    r->update(nullptr, c.dt);
    const auto& d = as_linkage(r).drives[0];
    expect_near(mapped(d.matrix, c.point[0], c.point[1], c.point[2]), c.expected[0], c.expected[1], c.expected[2],
                c.drive);
  }
}

TEST_F(RenderableLinkage, ThePhaseWrapsKeepingItsSign) {
  ref<renderable> r = build("{type = 'linkage', drives = {{drive_type = 'spin', rate = -1}}}");
  r->update(nullptr, 7);
  // The phase is -7, which wraps to about -0.717 and not to 5.566, as fmod takes the sign of its
  // first argument.
  EXPECT_NEAR(as_linkage(r).drives[0].theta, std::fmod(-7.0, 2 * pi), 1e-12);
}

TEST_F(RenderableLinkage, ARodRunsFromItsMiddleTowardItsSecondEnd) {
  // The second end is b's centre (2, 5, -2) plus the point (0, -5, 0), so (2, 0, -2). The first
  // end is the origin, which puts the middle at (1, 0, -1). No update is needed before the matrix
  // is read.
  ref<renderable> r = build(
      "{type = 'linkage', drives = {{name = 'a'}, {name = 'b', center_x = 2, center_y = 5, center_z = -2}},"
      " linkages = {{drive0 = 'a', drive1 = 'b', point1_y = -5}}}");
  const auto& rod = as_linkage(r).linkages[0];
  expect_near(mapped(rod.matrix, 0, 0, 0), 1, 0, -1, "middle");
  // The rod's x axis points at the second end (2, 0, -2), a unit along it.
  const double h = std::sqrt(0.5);
  // The unit direction is (0.7071, 0, -0.7071), so the mapped point is (1.7071, 0, -1.7071).
  expect_near(mapped(rod.matrix, 1, 0, 0), 1 + h, 0, -1 - h, "axis");
}

TEST_F(RenderableLinkage, BadElementsAreReportedAndSkippedOneByOne) {
  log_capture log;
  ref<renderable> r = build(
      "{type = 'linkage',"
      " drives = {{name = 'a', center_x = 1}, {name = 'a', center_x = 2}, {drive_type = 'wobble'},"
      "           {name = 'c', base = {type = 'nonsense'}}},"
      " linkages = {{drive0 = 'a', drive1 = 'c', point0_x = 10},"
      "             {drive0 = 'a', drive1 = 'zz'},"
      "             {drive0 = 'a', drive1 = 'a', base = {type = 'nonsense'}},"
      "             {drive1 = 'a', point0_x = 20},"
      "             {drive0 = 'q'}}}");
  // Messages count elements from 1, and all drives come before the linkages. A bad base gives two
  // lines, first from the generator and then from the linkage. The fourth linkage logs nothing,
  // because its missing drive0 matches the unnamed drive.
  EXPECT_EQ(log.text(),
            "! renderable linkage init warning: unknown drive type wobble for drive 3, defaulting to fixed\n"
            "* generate renderable fatal: unknown renderable type ``nonsense''\n"
            "! renderable linkage init warning: couldn't initialize base renderable for drive 4, ignoring\n"
            "! renderable linkage init warning; couldn't find drive ``zz'' for linkage 2, skipping linkage\n"
            "* generate renderable fatal: unknown renderable type ``nonsense''\n"
            "! renderable linkage init warning: couldn't initialize base renderable for linkage 3, skipping "
            "linkage\n"
            "! renderable linkage init warning: couldn't find drive ``q'' for linkage 5, skipping linkage\n");
  const auto& k = as_linkage(r);
  // Bad drives keep their place in the list, while bad linkages are left out. So linkages[1] below
  // is the fourth element of the table.
  ASSERT_EQ(k.drives.size(), 4u);
  EXPECT_EQ(k.drives[2].drive_type, renderable_linkage::drive_fixed);
  EXPECT_FALSE(k.drives[3].base);  // kept without a base
  ASSERT_EQ(k.linkages.size(), 2u);
  EXPECT_EQ(k.linkages[0].drive0, 0);  // the first of two drives named alike
  // A drive whose base failed can still hold the end of a rod.
  EXPECT_EQ(k.linkages[0].drive1, 3);
  EXPECT_EQ(k.linkages[1].drive0, 2);  // no "drive0": the first drive without a name
  EXPECT_EQ(k.linkages[1].point0[0], 20);

  // Taking the text out lets the next comparison see the second build alone.
  log.take();
  // The one drive has a name here, so the empty name of the missing drive0 finds nothing.
  build("{type = 'linkage', drives = {{name = 'a'}}, linkages = {{drive1 = 'a'}}}");
  EXPECT_EQ(log.text(),
            "! renderable linkage init warning: couldn't find drive ``'' for linkage 1, skipping linkage\n");
}

TEST_F(RenderableLinkage, BasesAreDrawnAndUpdatedInTheirFrames) {
  // A phase of pi / 2 with range 1 puts the wheel at (1, 2), and the post stands at (-2, -2).
  ref<renderable> r = build(
      "{type = 'linkage',"
      " drives = {{name = 'wheel', drive_type = 'frontback', range = 1, theta = math.pi / 2, rate = math.pi,"
      "            center_y = 2,"
      "            base = {type = 'cube', radius_x = 0.25, radius_y = 0.25, radius_z = 0.25, color = 'ff0000'}},"
      "           {name = 'post', center_x = -2, center_y = -2}},"
      " linkages = {{drive0 = 'post', drive1 = 'wheel',"
      "              base = {type = 'cube', radius_x = 0.25, radius_y = 0.25, radius_z = 0.25, color = '00ff00',"
      "                      color_rate_b = 1}}}}");
  // Bases were updated once with dt 0 while the table was read, and draw from the first frame on.
  draw(*r, 1);
  EXPECT_EQ(at(1, 2), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(at(-0.5, 0), (std::array<int, 4>{0, 255, 0, 255}));  // the middle of (-2, -2) and (1, 2)
  EXPECT_FALSE(lit(at(0, 0)));
  // The phase becomes pi, whose sine is 0, so the wheel is at (0, 2) and the rod's middle at (-1,
  // 0).
  r->update(nullptr, 0.5);  // the wheel swings back to its centre; the rod follows
  draw(*r, 1);
  EXPECT_EQ(at(0, 2), (std::array<int, 4>{255, 0, 0, 255}));
  const auto rod = at(-1, 0);
  EXPECT_EQ(rod[1], 255);
  // Blue rises by 1 a second for half a second; 127.5 may be read as 127 or 128.
  EXPECT_NEAR(rod[2], 128, 1);  // its base was updated too
  // The radius stays 0 although bases are drawn away from the origin.
  EXPECT_EQ(get_renderable_radius(*r), 0);
}

TEST_F(RenderableLinkage, WithNothingItDrawsNothingAndHasNoBox) {
  log_capture log;
  ref<renderable> r = build("{type = 'linkage'}");
  // Both lists may be left out without a warning.
  EXPECT_EQ(log.text(), "");
  draw(*r, 1);
  EXPECT_FALSE(lit(at(0, 0)));
  EXPECT_EQ(get_renderable_radius(*r), 0);
}

}  // namespace
