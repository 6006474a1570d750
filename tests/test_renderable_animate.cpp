/*
 * Drives the animate renderable through its modes with fixed time steps and compares where, or
 * whether, its base gets drawn. The fixture builds the renderable from a Lua table and then swaps
 * its base for a probe that counts updates and renders and tells where a point was placed. Modes
 * that move the base are checked by position, modes that show and hide it by a record of which
 * updates drew it. Blinker timing is also compared with a second random stream of the same seed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "log_capture.h"
#include "renderable_animate.h"
#include "renderable_test_env.h"
#include "util/rngen.h"

namespace {

// Holds one animate renderable at a time. made_ owns it, and its base owns the probe, so probe_ is
// a plain pointer. Another call of animate replaces made_, after which the reference returned
// earlier must not be used.
class RenderableAnimate : public renderable_test {
 protected:
  // The animate renderable of the table with a probe as its base.
  renderable_animate& animate(const std::string& table) {
    made_ = build(table);
    auto& a = static_cast<renderable_animate&>(*made_);
    probe_ = new pass_probe;
    // Replaces the base named in the table, so the 'none' the tests pass there only serves to get
    // the renderable built.
    a.base = ref<renderable>(probe_);
    return a;
  }
  // Whether the probe was drawn, and where.
  bool drawn() {
    // Counting renders tells a hidden base from a shown one without reading pixels, since the
    // probe's count rises only when the mode passes the draw on.
    const int before = probe_->renders;
    draw(*made_, 1);
    return probe_->renders > before;
  }
  ref<renderable> made_;
  pass_probe* probe_ = nullptr;
};

void expect_near(const vecco<double, 3>& p, double x, double y, double z, const std::string& what) {
  EXPECT_NEAR(p[0], x, 1e-5) << what;
  EXPECT_NEAR(p[1], y, 1e-5) << what;
  EXPECT_NEAR(p[2], z, 1e-5) << what;
}

TEST_F(RenderableAnimate, EachModeTransformsItsBase) {
  const double s6 = std::sin(6 * M_PI / 180), c6 = std::cos(6 * M_PI / 180);
  struct {
    const char* keys;
    int updates;  // of a quarter second each
    // The point is given in the base's own space and expected where the mode puts it. Spinner
    // rates are in half turns a second: rate 1 for 0.5 s is a quarter turn, y to z. The slider is
    // at full range at phase 0.5, so 2 plus the offset 0.5 gives 2.5. The exploder adds rate times
    // 0.25 to its scale before the rate, starting at 1, grows by 0.25, which makes 2.375 after
    // four updates.
    double point[3], expected[3];
  } cases[] = {
      {"mode = 'none'", 4, {1, 2, 3}, {1, 2, 3}},
      {"mode = 'spinner'", 1, {1, 0, 0}, {0, 1, 0}},  // a turn a second
      {"mode = 'spinner', spinner_axis_x = 1, spinner_axis_z = 0, spinner_rate = 1", 2, {0, 1, 0}, {0, 0, 1}},
      {"mode = 'slider', slider_axis = 1, slider_phase = 0.5, slider_rate = 0, slider_range = 2, slider_offset = 0.5",
       1,
       {0, 0, 0},
       {0, 2.5, 0}},
      {"mode = 'grower'", 3, {1, 0, 0}, {1.1, 0, 0}},
      {"mode = 'grower', grower_rate = 6.283185307179586, grower_phase = 0", 1, {1, 0, 0}, {1.2, 0, 0}},
      {"mode = 'hover', hover_counter = 1.5707963267948966, hover_rate = 0", 1, {0, 0, 0}, {0, 0, 0.5}},
      {"mode = 'exploder'", 4, {1, 0, 0}, {1 + 0.25 * (1 + 1.25 + 1.5 + 1.75), 0, 0}},
      {"mode = 'turner', turner_counter = 1.5707963267948966, turner_rate = 0, turner_range = 0.5",
       1,
       {1, 0, 0},
       {std::cos(0.5), std::sin(0.5), 0}},
      {"mode = 'stretcher', stretcher_rate_x = 1, stretcher_rate_z = -0.5", 4, {1, 1, 1}, {2, 1, 0.5}},
      {"mode = 'jumper'", 4, {0, 0, 0}, {0, 0, -2}},
      {"mode = 'jumper'", 8, {0, 0, 0}, {0, 0, 0}},
      {"mode = 'rocker', rocker_phase = 0.5, rocker_rate = 0", 1, {0, 0, 0}, {0, 0.25 * s6, -0.25 * c6}},
  };
  for (const auto& c : cases) {
    renderable_animate& a = animate(std::string("{type = 'animate', base = {type = 'none'}, ") + c.keys + "}");
    // Where a rate is 0, the phase or counter in the table stays fixed, so the single update
    // leaves a position that can be worked out by hand.
    for (int i = 0; i < c.updates; ++i) a.update(nullptr, 0.25);
    ASSERT_TRUE(drawn()) << c.keys;
    expect_near(probe_->placed(c.point[0], c.point[1], c.point[2]), c.expected[0], c.expected[1], c.expected[2],
                c.keys);
    EXPECT_EQ(probe_->updates, c.updates) << c.keys;  // the base is updated underneath
  }
}

TEST_F(RenderableAnimate, AnUnknownOrMissingModeDrawsTheBasePlainly) {
  for (const char* mode : {"", "wobble"}) {
    log_capture log;
    renderable_animate& a =
        animate(std::string("{type = 'animate', base = {type = 'none'}") + (*mode ? ", mode = 'wobble'" : "") + "}");
    EXPECT_EQ(log.text(),
              std::string("! sprite animate lua init warning: unknown mode ``") + mode + "'', switching to none\n");
    // The fallback is stored in the mode itself, so later updates and draws need no check for an
    // unknown mode.
    EXPECT_EQ(a.mode, renderable_animate::mode_none);
    ASSERT_TRUE(drawn());
    expect_near(probe_->placed(1, 2, 3), 1, 2, 3, mode);
  }
}

TEST_F(RenderableAnimate, ASliderAxisOutsideTheVectorIsClamped) {
  struct {
    const char* axis;
    int clamped;
    const char* line;
  } cases[] = {
      {"7", 2, "! sprite animate lua init warning: slider axis 7 is outside 0 to 2, using 2\n"},
      {"-3", 0, "! sprite animate lua init warning: slider axis -3 is outside 0 to 2, using 0\n"},
      {"2.9", 2, ""},
      {"-0.5", 0, ""},
  };
  // The axis is cut to a whole number before the range is checked: 2.9 becomes 2 and -0.5 becomes
  // 0, both without a warning. The slide of 1 must then show up on the clamped axis.
  for (const auto& c : cases) {
    log_capture log;
    renderable_animate& a = animate(std::string("{type = 'animate', base = {type = 'none'}, mode = 'slider', "
                                                "slider_phase = 0.5, slider_rate = 0, slider_axis = ") +
                                    c.axis + "}");
    EXPECT_EQ(a.slider_axis, c.clamped) << c.axis;
    EXPECT_EQ(log.text(), c.line) << c.axis;
    ASSERT_TRUE(drawn());
    const vecco<double, 3> p = probe_->placed(0, 0, 0);
    EXPECT_NEAR(p[c.clamped], 1, 1e-6) << c.axis;
  }
}

TEST_F(RenderableAnimate, TheRockerStepsOntoTheNearerFootWhenTheBodyChangesLevel) {
  particle body;
  body.prev_p = {{0, 0, 0}};
  // A change of -0.5 in z counts as a step to another level, while the 0.3 used further down does
  // not.
  body.p = {{0, 0, -0.5}};
  // The phase advances by 1 or 2 radians in the update in which the body steps.
  for (double advanced : {1.0, 2.0}) {
    // The phase advances by pi times rate times dt, so a rate of advanced / pi over one second
    // gives the wanted radians.
    renderable_animate& a = animate(
        "{type = 'animate', base = {type = 'none'}, mode = 'rocker', "
        "rocker_altistep_flag = true, rocker_rate = " +
        std::to_string(advanced / M_PI) + "}");
    a.update(&body, 1);
    // Before pi / 2 the step ends at phase pi, after it at 0. The match is exact although
    // to_string rounds the rate, because the phase is set and not merely advanced.
    EXPECT_DOUBLE_EQ(a.rocker_phase, advanced == 1 ? M_PI : 0) << advanced;
    a.update(nullptr, 0);  // without a body nothing is stepped
  }
  // On one level the phase only advances.
  body.p = {{0, 0, 0.3}};
  renderable_animate& a =
      animate("{type = 'animate', base = {type = 'none'}, mode = 'rocker', rocker_altistep_flag = true}");
  a.update(&body, 0.25);
  EXPECT_DOUBLE_EQ(a.rocker_phase, M_PI / 4);
}

// The lengths of the spells the blinker shows and hides its base for, over
// updates of 0.01 s.
TEST_F(RenderableAnimate, BlinkerSpellsLastOneToFourTimesTheirNominalTime) {
  // The limits below come from nominal times of 1.5 s shown and 0.1 s hidden, each stretched by a
  // factor from 1 to 4: 1.5 to 6 s and 0.1 to 0.4 s. A switch is only seen at an update, hence the
  // slack of just over one step.
  renderable_animate& a = animate("{type = 'animate', base = {type = 'none'}, mode = 'blinker', seed = 3}");
  bool on = true;
  int spell = 0, spells = 0;
  double length = 0;
  for (int i = 0; i < 20000; ++i) {
    a.update(nullptr, 0.01);
    length += 0.01;
    const bool now_on = drawn();
    if (now_on == on) continue;
    // The first spell is a random part of the nominal time, so it has an upper limit but no lower
    // one.
    if (spell == 0) {
      // Here on still describes the spell that has just ended; it takes the new state only after
      // the checks.
      EXPECT_LE(length, 1.5 + 1e-9);
    } else if (on) {
      EXPECT_GE(length, 1.5 - 0.011);
      EXPECT_LE(length, 6 + 0.011);
    } else {
      EXPECT_GE(length, 0.1 - 0.011);
      EXPECT_LE(length, 0.4 + 0.011);
    }
    on = now_on;
    length = 0;
    ++spell;
    ++spells;
  }
  EXPECT_GT(spells, 20);
  // Off spells show the alternate when there is one.
  renderable_animate& b = animate(
      "{type = 'animate', base = {type = 'none'}, mode = 'blinker', "
      "blinker_renderable = {type = 'cube', color = '00ff00', center_x = 2}}");
  while (!b.blinker_off) b.update(nullptr, 0.01);
  // Drawn directly because drawn() counts only the probe, and the alternate is a cube standing at
  // x = 2.
  draw(b, 1);
  EXPECT_EQ(at(2, 0), (std::array<int, 4>{0, 255, 0, 255}));
}

// With unequal times and a randomization, each spell is the one its two
// draws from the seeded stream give, the first draw scaling the nominal time.
TEST_F(RenderableAnimate, BlinkerSpellsFollowTheirDrawsInOrder) {
  renderable_animate& a = animate(
      "{type = 'animate', base = {type = 'none'}, mode = 'blinker', seed = 11, "
      "blinker_on_time = 0.8, blinker_off_time = 0.3, blinker_randomization = 1.5}");
  rngen stream;
  stream.seed(11);
  // The opening spell takes a single draw; each later one takes two. One draw more or less in the
  // blinker would shift all the spells after it.
  std::vector<double> expected{stream.uniform() * 0.8};
  bool off = false;
  while (expected.size() < 12) {
    off = !off;
    // Two declarators keep the draws in order, which two calls inside one expression would not
    // guarantee. With both at 0.5 a hidden spell is 2.5 * 0.3 * 1 = 0.75 s.
    const double u1 = stream.uniform(), u2 = stream.uniform();
    expected.push_back((1 + 3 * u1) * (off ? 0.3 : 0.8) * (1 + (u2 - 0.5) * 1.5));
  }
  // The shortest possible spell is 0.3 * 0.25 = 0.075 s, or 75 of these steps, so none can slip by
  // between two updates.
  const double dt = 0.001;
  std::vector<double> seen;
  bool on = true;
  double length = 0;
  for (int i = 0; i < 100000 && seen.size() < expected.size(); ++i) {
    a.update(nullptr, dt);
    length += dt;
    if (drawn() == on) continue;
    seen.push_back(length);
    on = !on;
    length = 0;
  }
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t k = 0; k < seen.size(); ++k) EXPECT_NEAR(seen[k], expected[k], 1.5 * dt) << "spell " << k;
}

TEST_F(RenderableAnimate, TheSwitcherKeepsTheAlternateForItsTimeAndTheBaseForTheOffTime) {
  renderable_animate& a = animate(
      "{type = 'animate', base = {type = 'none'}, mode = 'switcher', switcher_time = 1, switcher_time_off = 0.5, "
      "switcher_renderable = {type = 'cube', color = 'ff0000', center_x = 2}}");
  std::string shown;
  for (int i = 0; i < 12; ++i) {
    a.update(nullptr, 0.25);
    shown += drawn() ? 'b' : lit(at(2, 0)) ? 'a' : '-';
  }
  // The alternate lasts 1 s, four updates, and the base 0.5 s, two updates. The first run has only
  // three because the switch happens within the first update, whose quarter second already counts.
  EXPECT_EQ(shown, "aaabbaaaabba");
}

TEST_F(RenderableAnimate, TheSwitcherSpendsItsTimeOnEachSide) {
  // With no switcher_time_off given, the base is shown for switcher_time as well.
  renderable_animate& a = animate(
      "{type = 'animate', base = {type = 'none'}, mode = 'switcher', switcher_time = 1, "
      "switcher_renderable = {type = 'cube', color = 'ff0000', center_x = 2}}");
  // The default counter 0 switches to the alternate in the first update,
  // a quarter second late; from then on each side lasts four updates.
  std::string shown;
  for (int i = 0; i < 12; ++i) {
    a.update(nullptr, 0.25);
    shown += drawn() ? 'b' : lit(at(2, 0)) ? 'a' : '-';
  }
  EXPECT_EQ(shown, "aaabbbbaaaab");
}

TEST_F(RenderableAnimate, TheBouncerComesToRestOnTheFloorUntilted) {
  renderable_animate& a = animate("{type = 'animate', base = {type = 'none'}, mode = 'bouncer'}");
  rmatrix identity;
  EXPECT_FALSE(a.twist == identity);
  double speed_at_last_bounce = 0;
  int bounces = 0;
  // The limit of 20 simulated seconds makes a bouncer that never settles fail the test instead of
  // hanging it.
  for (int i = 0; i < 2000 && !a.bouncer_done; ++i) {
    const double before = a.bouncer_speed;
    a.update(nullptr, 0.01);
    EXPECT_LE(a.bouncer_height, 0);
    // Positive speed is downwards, as heights above the floor are negative, so a change from
    // positive to negative marks a bounce. Each must leave the floor slower than the one before;
    // the first has nothing to compare with.
    if (a.bouncer_speed < 0 && before > 0) {
      if (bounces) {
        EXPECT_LT(-a.bouncer_speed, speed_at_last_bounce);
      }
      speed_at_last_bounce = -a.bouncer_speed;
      ++bounces;
    }
  }
  EXPECT_TRUE(a.bouncer_done);
  EXPECT_GT(bounces, 2);
  EXPECT_EQ(a.bouncer_height, 0);
  EXPECT_TRUE(a.twist == identity);
  // Once done, even a long step must not set it moving again.
  a.update(nullptr, 0.5);
  EXPECT_EQ(a.bouncer_height, 0);

  renderable_animate& rest =
      animate("{type = 'animate', base = {type = 'none'}, mode = 'bouncer', bouncer_endstate_flag = true}");
  EXPECT_TRUE(rest.bouncer_done);
  EXPECT_EQ(rest.bouncer_height, 0);
  EXPECT_FALSE(rest.twist == identity);  // tilted by the set-up's twist
}

TEST_F(RenderableAnimate, TheFlasherShowsItsBaseForAWhileOnly) {
  renderable_animate& a = animate("{type = 'animate', base = {type = 'none'}, mode = 'flasher'}");
  std::string shown;
  for (int i = 0; i < 4; ++i) {
    a.update(nullptr, 0.05);
    shown += drawn() ? 'x' : '-';
  }
  // The base is still shown after 0.10 s and gone after 0.15 s, and it does not come back.
  EXPECT_EQ(shown, "xx--");
}

TEST_F(RenderableAnimate, TheBoxIsTheBasesWhateverTheMode) {
  ref<renderable> r = build("{type = 'animate', mode = 'exploder', base = {type = 'cube', center_x = 3}}");
  for (int i = 0; i < 10; ++i) r->update(nullptr, 0.5);
  box b(*r);
  // The cube reaches 1 to either side of x = 3. The scale the exploder has built up over 5 s does
  // not enter the box.
  EXPECT_EQ(b.lo[0], 2);
  EXPECT_EQ(b.hi[0], 4);
}

}  // namespace
