/*
 * Builds movers from Lua tables and checks what they do to a particle. The factory picks the kind
 * from the type name, the kind reads its own keys, and each update(&body, dt) writes position,
 * velocity or facing into the particle, where the tests read the result. Unions run several movers
 * on one particle, so their order matters. The shared step functions are checked directly with
 * worked numbers, and a closing sweep feeds extreme settings to many kinds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <typeinfo>

#include "log_capture.h"
#include "mover_arc.h"
#include "mover_attach.h"
#include "mover_collide.h"
#include "mover_drag.h"
#include "mover_face.h"
#include "mover_fixture.h"
#include "mover_follow.h"
#include "mover_hover.h"
#include "mover_jump.h"
#include "mover_line.h"
#include "mover_orbit.h"
#include "mover_path.h"
#include "mover_spin.h"
#include "mover_union.h"
#include "mover_warp.h"

namespace {

TEST(MoverFactory, EachTypeNameBuildsItsKind) {
  lua_test_state lua;
  const struct {
    const char* type;
    const std::type_info& kind;
  } cases[] = {
      {"none", typeid(mover)},          {"line", typeid(mover_line)},       {"union", typeid(mover_union)},
      {"warp", typeid(mover_warp)},     {"face", typeid(mover_face)},       {"drag", typeid(mover_drag)},
      {"arc", typeid(mover_arc)},       {"attach", typeid(mover_attach)},   {"orbit", typeid(mover_orbit)},
      {"follow", typeid(mover_follow)}, {"hover", typeid(mover_hover)},     {"jump", typeid(mover_jump)},
      {"spin", typeid(mover_spin)},     {"collide", typeid(mover_collide)}, {"path", typeid(mover_path)},
  };
  for (const auto& c : cases) {
    log_capture log;
    ref<mover> m = make_mover(lua, std::string("{type = '") + c.type + "'}");
    ASSERT_TRUE(m) << c.type;
    // typeid compares the exact class. A dynamic_cast to mover would accept every kind here, and
    // "none" has to be the plain base class itself.
    EXPECT_EQ(typeid(*m), c.kind) << c.type;
    // A table with nothing but a type is complete: every other key has a default, and leaving it
    // out logs nothing.
    EXPECT_EQ(log.text(), "") << c.type;
  }
  EXPECT_EQ(lua_gettop(lua.L), 0);
}

// Lua converts a number to a string on request, so type = 7 is looked up as the name "7" and not
// refused as a wrong type.
TEST(MoverFactory, RefusalsLogOneFatalLineAndGiveNoMover) {
  lua_test_state lua;
  const struct {
    const char* value;
    const char* line;
  } cases[] = {
      {"{}", "* generate mover fatal: unknown type ``''\n"},
      {"{type = 'Line'}", "* generate mover fatal: unknown type ``Line''\n"},
      {"{type = 7}", "* generate mover fatal: unknown type ``7''\n"},
      {"3", "* generate mover fatal: not a table\n"},
      {"'line'", "* generate mover fatal: not a table\n"},
  };
  for (const auto& c : cases) {
    log_capture log;
    EXPECT_FALSE(make_mover(lua, c.value)) << c.value;
    EXPECT_EQ(log.text(), c.line);
  }
}

TEST(MoverFactory, TheOwnerAreaIsSetBeforeTheKindReadsItsKeys) {
  lua_test_state lua;
  // A made-up address that is only compared. It must never be followed, so this test suits only
  // kinds that merely store their owner while being built.
  area* const owner = reinterpret_cast<area*>(0x10);
  ref<mover> u = make_mover(lua, "{type = 'union', movers = {{type = 'spin'}}}", owner);
  EXPECT_EQ(u->owner, owner);
  // The union builds its children while it reads its keys and hands its owner on to them, so an
  // owner set after that step would not reach the child.
  EXPECT_EQ(static_cast<mover_union&>(*u).children.at(0)->owner, owner);
}

TEST(MoverNone, LeavesTheParticleUntouched) {
  lua_test_state lua;
  particle body;
  body.p = {{1, 2, 3}};
  body.v = {{4, 5, 6}};
  body.face_angle = 0.5;
  // The body has a velocity but still stays put: the base mover does not carry it along, moving is
  // left to the other kinds.
  run_mover(make_mover(lua, "{type = 'none'}"), body, 3, 0.1);
  EXPECT_EQ(body.p[0], 1);
  EXPECT_EQ(body.v[2], 6);
  EXPECT_EQ(body.face_angle, 0.5);
}

TEST(MoverUnion, ChildrenRunInListOrderOnWhatTheEarlierOnesWrote) {
  lua_test_state lua;
  particle body;
  // The warp pins the body; the drag then moves it on from there, every frame.
  ref<mover> m = make_mover(lua,
                            "{type = 'union', movers = {"
                            "  {type = 'warp', x = 1, y = 2, z = 3, ignore_terrain = true},"
                            "  {type = 'drag'}}}");
  body.v = {{10, 0, 0}};
  // The warp sets x to 1 and the drag adds 10 * 0.1 = 1, giving 2. The next frame starts from the
  // warp's 1 again, so x is 2 once more and not 3.
  m->update(&body, 0.1);
  EXPECT_EQ(body.p[0], 2);
  m->update(&body, 0.1);
  EXPECT_EQ(body.p[0], 2);

  // In the other order the warp has the last word.
  ref<mover> reversed = make_mover(lua,
                                   "{type = 'union', movers = {"
                                   "  {type = 'drag'},"
                                   "  {type = 'warp', x = 1, y = 2, z = 3, ignore_terrain = true}}}");
  reversed->update(&body, 0.1);
  EXPECT_EQ(body.p[0], 1);
}

TEST(MoverUnion, AFailedChildIsSkippedAndTheOthersKeepTheirOrder) {
  lua_test_state lua;
  log_capture log;
  ref<mover> m = make_mover(lua, "{type = 'union', movers = {{type = 'spin'}, 5, {type = 'jump'}}}");
  // Two lines for one bad entry: the factory says why, the union says which. The union counts from
  // 1 as Lua does, so the middle entry is mover 2.
  EXPECT_EQ(log.text(),
            "* generate mover fatal: not a table\n"
            "! mover union lua init warning: couldn't initialize mover 2, skipping\n");
  auto& u = static_cast<mover_union&>(*m);
  // The list closes up over the failed entry, so the jump moves to index 1 and no empty ref is
  // left for update to run into.
  ASSERT_EQ(u.children.size(), 2u);
  EXPECT_EQ(typeid(*u.children[0]), typeid(mover_spin));
  EXPECT_EQ(typeid(*u.children[1]), typeid(mover_jump));
}

TEST(MoverUnion, AMissingOrNonTableListIsEmpty) {
  lua_test_state lua;
  // In Lua a string has a length too, so 'abc' must be turned down for its type, not its length.
  // None of these is worth a warning, unlike a bad entry within a list.
  for (const char* table : {"{type = 'union'}", "{type = 'union', movers = {}}", "{type = 'union', movers = 'abc'}",
                            "{type = 'union', movers = 12}", "{type = 'union', movers = true}"}) {
    log_capture log;
    ref<mover> m = make_mover(lua, table);
    EXPECT_TRUE(static_cast<mover_union&>(*m).children.empty()) << table;
    EXPECT_EQ(log.text(), "") << table;
    particle body;
    body.p = {{1, 1, 1}};
    run_mover(m, body, 2, 0.1);
    EXPECT_EQ(body.p[0], 1);
  }
}

TEST(MoverUnion, AListThatHoldsItsOwnUnionStopsNesting) {
  lua_test_state lua;
  // The table lists itself, so building it would go one level deeper without end if the union did
  // not limit its nesting.
  lua.run("cycle = {type = 'union'}; cycle.movers = {{type = 'spin', spin_rate = 1}, cycle}");
  lua_getglobal(lua.L, "cycle");
  log_capture log;
  ref<mover> m = generate_mover(nullptr, lua.L);
  lua_pop(lua.L, 1);
  ASSERT_TRUE(m);
  EXPECT_NE(log.text().find("! mover union lua init warning: unions nested too deep, skipping their movers\n"),
            std::string::npos);
  EXPECT_EQ(lua_gettop(lua.L), 0);
  // Each level built its spin; stepping them all is still finite.
  particle body;
  m->update(&body, 0.01);
  EXPECT_GT(body.face_angle, 0);
}

TEST(MoverSteps, TurnSnapsInsideTheWeightAndOtherwiseClosesItsFraction) {
  const struct {
    double from, heading, weight;
    bool snap_at_equal;
    double expect;
  } cases[] = {
      {0, 0.3, 0.4, false, 0.3},                  // gap below the weight
      {0, 0.4, 0.4, false, 0.16},                 // equal: only closes 40 %
      {0, 0.4, 0.4, true, 0.4},                   // equal, where a kind snaps at most
      {0, M_PI / 2, 0.5, false, M_PI / 4},        // half the gap
      {0.2, 2 * M_PI - 0.2, 0.25, false, 0.1},    // the short way, across 0
      {-0.5, 0.5, 0.25, false, 2 * M_PI - 0.25},  // a negative heading is wrapped first
  };
  for (const auto& c : cases) {
    double face = c.from;
    // The gap is taken the short way round. From 0.2 to 2 pi - 0.2 it is -0.4, and a quarter of
    // that leads to 0.1. A start of -0.5 becomes 2 pi - 0.5, and a quarter of the gap of 1 ends at
    // 2 pi - 0.25.
    mover::turn(face, c.heading, c.weight, c.snap_at_equal);
    EXPECT_NEAR(face, c.expect, 1e-12) << c.from << " to " << c.heading << " by " << c.weight;
  }
}

TEST(MoverSteps, BlendWeighsInSinglePrecision) {
  vecco<double, 3> v{{1, 2, 3}};
  mover::blend_velocity(v, {{11, 2, -7}}, 0.1);
  // The weight passes through a float, which turns 0.1 into roughly 0.1000000015. The exact
  // comparisons hold only with that rounded weight, and the one after them proves that plain
  // double arithmetic would give a different result.
  const double w = static_cast<float>(0.1);
  EXPECT_EQ(v[0], (1 - w) * 1 + w * 11);
  EXPECT_NE(v[0], 0.9 * 1 + 0.1 * 11);
  EXPECT_EQ(v[1], 2);
  vecco<double, 3> split{{0, 0, 0}};
  // The optional fourth argument is a separate weight for the third component, so height can
  // follow at its own pace.
  mover::blend_velocity(split, {{1, 1, 1}}, 0.5, 0.25);
  EXPECT_EQ(split[0], 0.5);
  EXPECT_EQ(split[2], 0.25);

  // The base is raised to the power 40 * dt: 0.025 gives the exponent 1 and so 0.9, 0.05 gives
  // 0.5^2 = 0.25, and a zero step gives 1, which changes nothing.
  EXPECT_DOUBLE_EQ(mover::attenuation(0.9, 0.025), 0.9);
  EXPECT_DOUBLE_EQ(mover::attenuation(0.5, 0.05), 0.25);
  EXPECT_EQ(mover::attenuation(0.5, 0), 1);
  // A negative base counts as 0 rather than giving no number.
  EXPECT_EQ(mover::attenuation(-0.5, 0.016), 0);
}

// Degenerate frames and settings of every kind: none may leave a number
// that is not one in the particle.
TEST(MoverDegenerateCases, NoneLeavesANaNInTheParticle) {
  lua_test_state lua;
  // 40 dt is no whole number, so a negative base has no real power.
  const double frame = 1 / 60.0;
  const struct {
    const char* table;
    double dt;
    bool body_at_origin;  // else the body starts at (1, 2, 3) moving
  } cases[] = {
      {"{type = 'line'}", frame, true},                         // at the target
      {"{type = 'line', speed = 0, x = 5}", frame, false},      // zero speed
      {"{type = 'line', speed = 0}", frame, true},              // zero speed at the target
      {"{type = 'line', direction_flag = true}", frame, true},  // zero direction
      {"{type = 'line', velocity_attenuation_alpha = 1.5, x = 3}", frame, false},
      {"{type = 'line', gravity = 5}", frame, true},
      {"{type = 'warp'}", 0, true},
      {"{type = 'warp', velocity_flag = true}", 0, false},
      {"{type = 'spin'}", 0, false},
      {"{type = 'drag'}", frame, true},                  // zero velocity
      {"{type = 'drag', slow_rate = -1}", frame, true},  // zero velocity given a speed
      {"{type = 'drag', drag_alpha = 0}", frame, false},
      {"{type = 'jump', jump_speed = 0, gravity = 0}", frame, true},
      {"{type = 'jump'}", 0, false},
      {"{type = 'hover', layers = {{}}}", frame, true},
      {"{type = 'arc'}", frame, true},             // target at the start
      {"{type = 'arc', speed = 0}", frame, true},  // and no speed: 0 / 0
      {"{type = 'arc', speed = 0, x = 4}", frame, false},
      {"{type = 'arc', speed = -1}", frame, true},
      {"{type = 'arc', velocity_attenuation_alpha = -0.5, x = 2}", frame, false},
      {"{type = 'face'}", 0, true},
      {"{type = 'face', face_position_x = 1, face_position_y = 2, face_position_z = 3}", frame, false},
      {"{type = 'face', turn_rate = 0}", frame, false},
      {"{type = 'orbit', range_base = 0}", frame, true},  // at the centre, radius 0
      {"{type = 'orbit', theta_rate = 0, range_rate = 0, altitude_rate = 0}", frame, false},
      {"{type = 'orbit'}", 0, false},
      {"{type = 'follow'}", frame, true},
      {"{type = 'follow', resolution = 0}", frame, false},
      {"{type = 'follow', resolution = -3}", frame, false},
      {"{type = 'attach'}", 0, true},
      {"{type = 'union', movers = {{type = 'line'}, {type = 'arc', speed = 0}, {type = 'orbit'}}}", frame, true},
  };
  for (const auto& c : cases) {
    particle body;
    if (!c.body_at_origin) {
      body.p = {{1, 2, 3}};
      body.v = {{0.5, -0.5, 0.25}};
    }
    ref<mover> m = make_mover(lua, c.table);
    ASSERT_TRUE(m) << c.table;
    // The very first update gets a step of zero, so whatever a kind sets up on its first frame
    // also has to survive a division by dt.
    m->update(&body, 0);
    // Twenty frames instead of one, because a bad number may only arise later, for instance once a
    // target has been reached or a speed has died away.
    for (int i = 0; i < 20; ++i) m->update(&body, c.dt);
    EXPECT_FALSE(has_nan(body)) << c.table << " dt " << c.dt;
  }
}

}  // namespace
