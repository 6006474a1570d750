/*
 * Checks how a daytime turns a clock in seconds, a level and a position into the hour, the day
 * fraction, the sun and shadow directions and the light colours. Most tests put small hand-made
 * images into the struct, set the clock and call update, which recomputes the public fields the
 * checks read. The init tests go through image files and the log instead, and the last test passes
 * the computed colours to OpenGL and reads them back. An update must come before the fields or
 * apply_lights are used, since the lights take what the last update left.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "daytime.h"
#include "environment_fixture.h"
#include "util/gl_window.h"
#include "util/rstate.h"

namespace {

void expect_color(const fcolor& c, float r, float g, float b, float a, const std::string& what,
                  float tolerance = 1e-6f) {
  EXPECT_NEAR(c.r, r, tolerance) << what;
  EXPECT_NEAR(c.g, g, tolerance) << what;
  EXPECT_NEAR(c.b, b, tolerance) << what;
  EXPECT_NEAR(c.a, a, tolerance) << what;
}

// The expected vector may have any length but zero, as it is scaled to length 1 here. The actual
// one is compared as it stands, so this also checks that update normalises its directions.
void expect_direction(const vecco<double, 3>& v, double x, double y, double z, const std::string& what) {
  const double length = std::sqrt(x * x + y * y + z * z);
  EXPECT_NEAR(v[0], x / length, 1e-9) << what;
  EXPECT_NEAR(v[1], y / length, 1e-9) << what;
  EXPECT_NEAR(v[2], z / length, 1e-9) << what;
}

// A day bright enough never to count as dark: diffuse white, ambient 0.2 grey.
daytime bright_day() {
  daytime d;
  d.diffuse_image = make_image(1, 1, {{255, 255, 255, 255}});
  // 51 / 255 is 0.2, the grey that the expected diffuse colours are worked out from.
  d.ambient_image = make_image(1, 1, {{51, 51, 51, 255}});
  return d;
}

TEST(Daytime, ConstructedAtZeroAndWhiteWithoutImages) {
  daytime d;
  EXPECT_EQ(d.clock, 0);
  EXPECT_EQ(d.hour, 0);
  EXPECT_EQ(d.day_fraction, 0);
  // No images: the lookup's white stands in for both.
  d.update(0, 0, 0, 6 * 3600);
  EXPECT_DOUBLE_EQ(d.hour, 6);
  expect_color(d.sun_ambient, 1, 1, 1, 1, "ambient");
  // White ambient has length sqrt(3), so the factor is about -0.732. The negative value is
  // expected as it is, without clamping, and it scales alpha along with the colour.
  const float keep = 1 - std::sqrt(3.0f);
  expect_color(d.sun_diffuse, keep, keep, keep, keep, "diffuse");
}

// The hour is the remainder of the clock after whole days, while the clock itself runs on: 90000 s
// is one day and 3600 s, so hour 1 with the clock still at 90000. The remainder keeps the clock's
// sign, so -3600 gives hour -1. 1.5768e9 s is 50 years of 365 days, or 18250 whole days; exactly
// there the clock stays, and it returns to 0 once past it.
TEST(Daytime, ClockHourAndWrap) {
  const struct {
    long double start;
    double dt;
    double hour;
    long double clock_after;
  } cases[] = {
      {43200, 0, 12, 43200},
      {0, 90000, 1, 90000},
      {86400 * 3 - 1800, 0, 23.5, 86400 * 3 - 1800},
      {0, -3600, -1, -3600},
      // Just past 50 years the hour is the clock's own, then the clock wraps.
      {1.5768e9L, 5 * 3600 + 1, 5 + 1 / 3600.0, 0},
      {1.5768e9L, 0, 0, 1.5768e9L},
  };
  for (const auto& c : cases) {
    daytime d = bright_day();
    d.clock = c.start;
    d.update(0, 0, 0, c.dt);
    EXPECT_NEAR(d.hour, c.hour, 1e-9) << static_cast<double>(c.start) << " + " << c.dt;
    EXPECT_NEAR(d.day_fraction, c.hour / 24, 1e-12);
    EXPECT_EQ(d.clock, c.clock_after) << static_cast<double>(c.start) << " + " << c.dt;
  }
}

TEST(Daytime, ExtendedClockKeepsSmallSteps) {
  // A double clock at 1e9 s rounds steps of 1e-6 s to 8 of its 1.2e-7 s units; the extended one keeps them.
  daytime d = bright_day();
  d.clock = 1e9L;
  // With steps rounded to about 9.54e-7 the sum would be about 9.54e-4, some 4.6e-5 short and far
  // outside the tolerance. This relies on a long double wider than a double.
  for (int i = 0; i < 1000; ++i) d.update(0, 0, 0, 1e-6);
  EXPECT_NEAR(static_cast<double>(d.clock - 1e9L), 1e-3, 1e-6);
}

// The cases sit on both sides of each limit: at level -500 the lamp is on at x 400, y -350 and off
// one step further in either coordinate, and the light changes between -16 and -15 and between -6
// and -5. The expected colours are fixed ones for the level and owe nothing to the images of
// bright_day.
TEST(Daytime, LightByLevel) {
  const struct {
    int level, x, y;
    double fraction;  // at the clock's noon
    double sun[3];
    double shadow[3];
    fcolor diffuse, ambient;
    bool lamp;
  } cases[] = {
      {-500, 400, -350, 0, {0, -1.5, -2}, {0, 1, 4}, {0.1625f, 0.13f, 0.3575f, 0}, {0.13f, 0.0975f, 0.3575f, 0}, true},
      {-500, 300, -550, 0, {0, -1.5, -2}, {0, 1, 4}, {0.1625f, 0.13f, 0.3575f, 0}, {0.13f, 0.0975f, 0.3575f, 0}, true},
      {-500,
       401,
       -350,
       0.5,
       {0, 1.5, -2},
       {0, -1, 4},
       {0.6175f, 0.6175f, 0.4225f, 0},
       {0.4225f, 0.4225f, 0.4875f, 0},
       false},
      {-500,
       400,
       -349,
       0.5,
       {0, 1.5, -2},
       {0, -1, 4},
       {0.6175f, 0.6175f, 0.4225f, 0},
       {0.4225f, 0.4225f, 0.4875f, 0},
       false},
      {-16, 0, 0, 0.5, {0, 1, 1.75}, {0, -1, 1}, {1, 1, 0.875f, 0}, {1, 0.9f, 0.6f, 0}, false},
      {-15, 0, 0, 0.5, {0, 1, 2.75}, {0, -1, 2}, {0.4f, 0.65f, 0.65f, 0}, {0.65f, 0.7f, 0.75f, 0}, false},
      {-6, 0, 0, 0.5, {0, 1, 2.75}, {0, -1, 2}, {0.4f, 0.65f, 0.65f, 0}, {0.65f, 0.7f, 0.75f, 0}, false},
      {-5, 0, 0, 0.5, {0, 1, 4}, {0, -1, 4}, {0.7f, 0.75f, 0.55f, 0}, {0.8f, 0.75f, 0.65f, 0}, false},
      {-1, 0, 0, 0.5, {0, 1, 4}, {0, -1, 4}, {0.7f, 0.75f, 0.55f, 0}, {0.8f, 0.75f, 0.65f, 0}, false},
  };
  for (const auto& c : cases) {
    daytime d = bright_day();
    d.clock = 43200;
    d.update(c.level, c.x, c.y, 0);
    const std::string what = std::to_string(c.level) + " at " + std::to_string(c.x) + ", " + std::to_string(c.y);
    EXPECT_DOUBLE_EQ(d.hour, 12) << what;
    // The fraction can part from the hour: in the dark part of level -500 it is 0 though the hour
    // is 12.
    EXPECT_DOUBLE_EQ(d.day_fraction, c.fraction) << what;
    expect_direction(d.sun_direction, c.sun[0], c.sun[1], c.sun[2], what);
    expect_direction(d.shadow_direction, c.shadow[0], c.shadow[1], c.shadow[2], what);
    expect_color(d.sun_diffuse, c.diffuse.r, c.diffuse.g, c.diffuse.b, c.diffuse.a, what);
    expect_color(d.sun_ambient, c.ambient.r, c.ambient.g, c.ambient.b, c.ambient.a, what);
    EXPECT_EQ(d.lamp_flag, c.lamp) << what;
    // Checked just where the lamp is on, because an update that leaves it off does not set its
    // colour. The values are half of (0.7, 0.65, 0.4), but alpha stays 1.
    if (c.lamp) expect_color(d.lamp_diffuse, 0.35f, 0.325f, 0.2f, 1, what);
  }
}

TEST(Daytime, DaylightFollowsTheFractionAndItsColumn) {
  // Four columns: midnight, morning, noon, evening; ambient 0.2 grey, so diffuse keeps 1 - |ambient|.
  daytime d;
  d.diffuse_image = make_image(4, 1, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}});
  d.ambient_image = make_image(4, 1, std::vector<rgba8>(4, {51, 51, 51, 255}));
  // The ambient length is sqrt(0.12), about 0.346, so keep is about 0.654.
  const float keep = 1 - std::sqrt(3 * 0.2f * 0.2f);
  const struct {
    double hour;
    fcolor diffuse;
  } cases[] = {{0, {keep, 0, 0, keep}},
               {5.99, {keep, 0, 0, keep}},
               {6, {0, keep, 0, keep}},
               {12, {0, 0, keep, keep}},
               {23.9, {keep, keep, 0, keep}}};
  // Each column covers six hours with no blending: 5.99 / 24 * 4 is 0.998, still column 0, while 6
  // gives exactly 1, and 23.9 gives 3.98, column 3.
  for (const auto& c : cases) {
    d.clock = c.hour * 3600;
    d.update(0, 0, 0, 0);
    const std::string what = "hour " + std::to_string(c.hour);
    expect_color(d.sun_diffuse, c.diffuse.r, c.diffuse.g, c.diffuse.b, c.diffuse.a, what);
    expect_color(d.sun_ambient, 0.2f, 0.2f, 0.2f, 1, what);
    const double f = c.hour / 24, two_pi = 2 * M_PI;
    expect_direction(d.sun_direction, -std::sin(two_pi * f), 0.2 * std::sin(two_pi * (f + 0.35)) + 0.5,
                     -std::cos(two_pi * f), what);
    expect_direction(d.shadow_direction, -std::sin(two_pi * f), 0, 2, what);
    EXPECT_FALSE(d.lamp_flag) << what;
  }
  // Noon: about (0, 0.3204, 0.9473).
  d.clock = 43200;
  // Worked by hand as a check on the formula repeated in the loop: y is 0.2 * sin(2 pi * 0.85) +
  // 0.5, about 0.338, and z is 1, then both are divided by the length 1.0556.
  d.update(0, 0, 0, 0);
  EXPECT_NEAR(d.sun_direction[1], 0.3204, 1e-4);
  EXPECT_NEAR(d.sun_direction[2], 0.9473, 1e-4);

  // Level 1000 shows the light of 0.55 whatever the clock; the hour follows the clock.
  d.clock = 3 * 3600;
  d.update(1000, 0, 0, 0);
  EXPECT_DOUBLE_EQ(d.hour, 3);
  EXPECT_DOUBLE_EQ(d.day_fraction, 0.55);
  // 0.55 * 4 is 2.2, so the noon column is used although the clock says three in the morning.
  expect_color(d.sun_diffuse, 0, 0, keep, keep, "level 1000");
  expect_direction(d.sun_direction, -std::sin(2 * M_PI * 0.55), 0.2 * std::sin(2 * M_PI * 0.9) + 0.5,
                   -std::cos(2 * M_PI * 0.55), "level 1000");
}

TEST(Daytime, TheDarkLightsTheLamp) {
  // No ambient, a diffuse of length 0.05: k = 0.2, so the lamp is 0.8 times its colour.
  daytime d;
  d.diffuse_image = make_image(1, 1, {{0, 0, 0, 255}});
  // Written as floats because 8-bit channels cannot hold 0.03 or 0.04 exactly.
  d.diffuse_image->pixels[0] = {{0.03f, 0.04f, 0, 1}};
  d.ambient_image = make_image(1, 1, {{0, 0, 0, 0}});
  d.update(0, 0, 0, 0);
  EXPECT_TRUE(d.lamp_flag);
  expect_color(d.lamp_diffuse, 0.56f, 0.52f, 0.32f, 0.8f, "lamp diffuse", 1e-6f);
  expect_color(d.lamp_ambient, 0, 0, 0, 0, "lamp ambient");
  // Each channel raised to at least 0.8 (0.4, 0.4, 0.65, 0) and 0.8 (0.5, 0.5, 0.75, 0).
  expect_color(d.sun_diffuse, 0.32f, 0.32f, 0.52f, 1, "sun diffuse");
  expect_color(d.sun_ambient, 0.4f, 0.4f, 0.6f, 0, "sun ambient");
  // The dark replaces the clock's direction too: at clock 0 the daylight formula would give a
  // negative z.
  expect_direction(d.sun_direction, 0, 1, 5, "sun");
  expect_direction(d.shadow_direction, 0, 1, 2, "shadow");

  // Bright again: the lamp goes off and keeps its last colour.
  d.diffuse_image->pixels[0] = {{1, 1, 1, 1}};
  d.update(0, 0, 0, 0);
  EXPECT_FALSE(d.lamp_flag);
  expect_color(d.lamp_diffuse, 0.56f, 0.52f, 0.32f, 0.8f, "kept lamp", 1e-6f);
}

class DaytimeInit : public testing::Test {
 protected:
  environment_folder env_;
};

TEST_F(DaytimeInit, LoadsBothImagesThenSetsTheClock) {
  env_.write_daylight({0, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}, {51, 51, 51, 255});
  daytime d;
  log_capture log;
  // No update is called here, so the hour, fraction and direction below show that init ran one
  // after setting the clock.
  EXPECT_EQ(d.init(43200), 0);
  EXPECT_EQ(log.text(), "");
  EXPECT_EQ(d.clock, 43200);
  EXPECT_DOUBLE_EQ(d.hour, 12);
  EXPECT_DOUBLE_EQ(d.day_fraction, 0.5);
  EXPECT_NEAR(d.sun_direction[1], 0.3204, 1e-4);
  EXPECT_FALSE(d.lamp_flag);
}

TEST_F(DaytimeInit, MissingImagesLeaveTheClock) {
  daytime d;
  d.clock = 7;
  {
    // This capture ends with its block, before the second one starts.
    log_capture log;
    EXPECT_EQ(d.init(43200), -1);
    const std::string text = log.text();
    EXPECT_NE(text.find("* daytime struct init fatal: couldn't load diffuse image\n"), std::string::npos) << text;
    // The ambient image is not tried.
    EXPECT_EQ(text.find("daylight_ambient"), std::string::npos) << text;
  }
  // With the diffuse image in place, the same object gets past the first load and fails at the
  // ambient one. The clock must still be 7 after both failures.
  env_.write_row("data/environment/daylight_diffuse.png", {{255, 255, 255, 255}});
  log_capture log;
  EXPECT_EQ(d.init(43200), -1);
  EXPECT_NE(log.text().find("* daytime struct init fatal: couldn't load ambient image\n"), std::string::npos);
  EXPECT_EQ(d.clock, 7);
}

class DaytimeLights : public GlWindow {};

TEST_F(DaytimeLights, SunAndLamp) {
  daytime d;
  d.diffuse_image = make_image(1, 1, {{0, 0, 0, 255}});
  d.ambient_image = make_image(1, 1, {{0, 0, 0, 255}});
  // Black images give the lamp its full strength, so its diffuse red below is 0.7 undimmed.
  d.update(0, 0, 0, 0);
  ASSERT_TRUE(d.lamp_flag);
  rstate rs;
  rs.target = {{1, 2, 3}};
  glMatrixMode(GL_MODELVIEW);
  // OpenGL transforms a light's position by the modelview matrix current when it is set; with the
  // identity the values read back are those passed in.
  glLoadIdentity();
  d.apply_lights(&rs);
  EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
  EXPECT_TRUE(glIsEnabled(GL_LIGHT1));
  GLfloat v[4];
  glGetLightfv(GL_LIGHT1, GL_POSITION, v);
  // The fourth component 1 makes the lamp a light at a point near the target, while the sun's 0
  // below makes it a direction.
  EXPECT_EQ((std::array<float, 4>{v[0], v[1], v[2], v[3]}), (std::array<float, 4>{1, 2, -1, 1}));
  glGetLightfv(GL_LIGHT1, GL_DIFFUSE, v);
  EXPECT_NEAR(v[0], 0.7f, 1e-6);
  EXPECT_NEAR(v[3], 1, 1e-6);
  GLfloat q;
  glGetLightfv(GL_LIGHT1, GL_QUADRATIC_ATTENUATION, &q);
  EXPECT_FLOAT_EQ(q, 0.025f);
  glGetLightfv(GL_LIGHT0, GL_POSITION, v);
  EXPECT_NEAR(v[1], 1 / std::sqrt(26.0), 1e-6);
  EXPECT_NEAR(v[2], 5 / std::sqrt(26.0), 1e-6);
  EXPECT_EQ(v[3], 0);
  glGetLightfv(GL_LIGHT0, GL_AMBIENT, v);
  EXPECT_NEAR(v[2], 0.75f, 1e-6);

  d.disable_lights();
  EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
  EXPECT_FALSE(glIsEnabled(GL_LIGHT1));

  // By day only the sun.
  d.diffuse_image->pixels[0] = {{1, 1, 1, 1}};
  d.update(0, 0, 0, 0);
  d.apply_lights(&rs);
  EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
  // The lamp was already disabled above, so this shows that apply_lights does not enable it by
  // day, not that it would switch it off.
  EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
  d.disable_lights();
}

}  // namespace
