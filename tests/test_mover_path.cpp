/*
 * Drives a path mover over small text maps and checks where the body stands after each frame. Each
 * test builds an area, makes a mover from a Lua table and steps a particle through frame(), so
 * that every update sees the pose the last one left. The cases cover walking and turning, a
 * missing path, a barrier the mover may pass, and speeds that cannot carry the body.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mover.h"
#include "nav_fixture.h"
#include "particle.h"

namespace {

using position = vecco<double, 3>;

class MoverPath : public nav_test_env {
 protected:
  ref<mover> path_mover(const ref<area>& a, const std::string& keys) {
    // The keys are pasted into a Lua table constructor, so they must be valid fields; the chunk
    // leaves its table on the stack for generate_mover.
    luaL_dostring(L, ("return {type = 'path', " + keys + "}").c_str());
    ref<mover> m = generate_mover(a.get(), L);
    lua_pop(L, 1);
    return m;
  }
  // One frame as the sprite runs it: the mover, then the previous pose kept.
  static void frame(const ref<mover>& m, particle& body, double dt) {
    m->update(&body, dt);
    body.prev_p = body.p;
    body.prev_face_angle = body.face_angle;
  }
  static std::string at(const particle& body) { return shown({body.p}); }

  const std::vector<std::string> open_8x8 = std::vector<std::string>(8, "........");
};

TEST_F(MoverPath, WalksThePathAtItsSpeedOnePointAFrameAtMost) {
  ref<area> a = make_area("walk", open_8x8);
  ref<mover> m = path_mover(a, "speed = 2, x = 4.5, y = 1.5");
  particle body;
  body.p = body.prev_p = {{1.2, 1.9, 0.4}};
  log_capture log;
  frame(m, body, 0);  // the installing call searches nothing
  EXPECT_EQ(at(body), "(1.2,1.9,0.4)");
  // From the start tile's centre, wherever in it the body stood.
  const struct {
    double dt;
    const char* p;
  } frames[] = {{0.25, "(2,1.5,0)"},
                {0.25, "(2.5,1.5,0)"},
                {0.125, "(2.75,1.5,0)"},
                // A long frame passes one point only, its overshoot dropped.
                {5, "(3.5,1.5,0)"},
                {0.375, "(4.25,1.5,0)"},
                {0.125, "(4.5,1.5,0)"},
                {1, "(4.5,1.5,0)"}};
  // At speed 2 a frame of 0.25 covers 0.5, taking x from the centre 1.5 to 2. The frame of 5 could
  // cover 10 units but ends on the next point, 3.5, and the following 0.375 adds 0.75 from there.
  for (const auto& f : frames) {
    frame(m, body, f.dt);
    EXPECT_EQ(at(body), f.p);
  }
  EXPECT_EQ(log.text(), "");
  EXPECT_DOUBLE_EQ(body.face_angle, 0);

  // Turning: 8 dt closes the gap at once when it exceeds it, else the
  // fraction of it; without motion, or with turning disabled, none.
  for (const auto& [keys, dt, face] : {std::tuple<const char*, double, double>{"speed = 2, y = 4.5", 0.25, M_PI / 2},
                                       {"speed = 2, y = 4.5, turn_rate = 1", 0.25, M_PI / 8},
                                       {"speed = 2, y = 4.5, disable_turning = true", 0.25, 0},
                                       {"speed = 2, x = 1.5, y = 1.5", 0.25, 0}}) {
    particle walker;
    walker.p = walker.prev_p = {{1.5, 1.5, 0}};
    // The gap is pi / 2, about 1.57: the default gives 8 * 0.25 = 2 and closes it, while turn_rate
    // = 1 turns by a quarter of it, pi / 8.
    frame(path_mover(a, keys), walker, dt);
    EXPECT_NEAR(walker.face_angle, face, 1e-12) << keys;
  }
}

TEST_F(MoverPath, WithoutAPathTheBodyIsPutOnTheDestinationOnce) {
  // The open last row gives no way round here, as the expected log shows; the door map in the next
  // test has one row more and does allow a detour.
  ref<area> a = make_area(
      "walled", {"..#.....", "..#.....", "..#.....", "..#.....", "..#.....", "..#.....", "..#.....", "........"});
  ref<mover> m = path_mover(a, "speed = 2, x = 5.5, y = 2.5, z = -0.5");
  particle body;
  body.p = body.prev_p = {{0.5, 2.5, 0}};
  log_capture log;
  frame(m, body, 0.25);
  EXPECT_EQ(log.take(),
            "! mover path build path warning: path is 0\n"
            "- mover path apply warning: no path, so warping to destination position\n");
  EXPECT_EQ(at(body), "(5.5,2.5,-0.5)");
  // Moving the body by hand shows that the second frame neither warps it back nor logs again.
  body.p = {{1, 1, 0}};
  frame(m, body, 0.25);
  EXPECT_EQ(log.text(), "");
  EXPECT_EQ(at(body), "(1,1,0)");
}

TEST_F(MoverPath, ItsBarriersOpenTheWay) {
  // The way round the door runs down column 0 or 1 to row 7.
  ref<area> a = make_area("door", {"..#.....", "........", "..#.....", "..#.....", "..#.....", "..#.....", "..#.....",
                                   "........", "........"});
  for (int level = 0; level < 3; ++level) a->blocksurf->inc_barrier(2, 1, level, "mover_path_test_door", "door");
  for (const auto& [reqs, third] :
       {std::pair<const char*, const char*>{"reqs = {'door'}", "(3.5,1.5,0)"}, {"reqs = {}", "(0.5,4.5,0)"}}) {
    ref<mover> m = path_mover(a, std::string("speed = 1, x = 4.5, y = 1.5, ") + reqs);
    particle body;
    body.p = body.prev_p = {{0.5, 1.5, 0}};
    // Three steps of 1 tell the routes apart: through the door x grows from 0.5 to 3.5, round it y
    // grows from 1.5 to 4.5.
    for (int i = 0; i < 3; ++i) frame(m, body, 1);
    EXPECT_EQ(at(body), third) << reqs;
  }
}

TEST_F(MoverPath, WithoutAPositiveSpeedTheBodyWaitsOnItsPoint) {
  ref<area> a = make_area("still", open_8x8);
  // In Lua 0/0 is NaN and 1/0 is infinity; both act like a missing or negative speed, and the body
  // only goes to its tile's centre.
  for (const char* keys : {"x = 4.5", "x = 4.5, speed = -3", "x = 4.5, speed = 0/0", "x = 4.5, speed = 1/0"}) {
    ref<mover> m = path_mover(a, keys);
    particle body;
    body.p = body.prev_p = {{1.2, 0.7, 0}};
    for (int i = 0; i < 3; ++i) frame(m, body, 0.5);
    EXPECT_EQ(at(body), "(1.5,0.5,0)") << keys;
    EXPECT_TRUE(std::isfinite(body.face_angle)) << keys;
  }
}

}  // namespace
