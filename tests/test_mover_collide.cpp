#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mover.h"
#include "nav_fixture.h"
#include "particle.h"

namespace {

using position = vecco<double, 3>;

class MoverCollide : public nav_test_env {
 protected:
  ref<mover> collide(area* owner) {
    luaL_dostring(L, "return {type = 'collide'}");
    ref<mover> m = generate_mover(owner, L);
    lua_pop(L, 1);
    return m;
  }
  // Where the mover puts a body that was at `from` and has been moved to `to`.
  position replay(const ref<area>& a, position from, position to) {
    particle body;
    body.prev_p = from;
    body.p = to;
    collide(a.get())->update(&body, 0.02);
    return body.p;
  }
};

// A 12 x 12 area: '^' stands 1.5 above the rest, '#' is a blocking wall.
std::vector<std::string> map_with(std::vector<std::pair<std::pair<int, int>, char>> tiles) {
  std::vector<std::string> rows(12, std::string(12, '.'));
  for (auto [tile, c] : tiles) rows[tile.second][tile.first] = c;
  return rows;
}

TEST_F(MoverCollide, StopsShortOfWhatItMayNotEnter) {
  const struct {
    const char* what;
    std::vector<std::pair<std::pair<int, int>, char>> tiles;
    position from, to, expected;
  } cases[] = {
      {"free ground: the whole motion", {}, {{5.5, 5.5, 0}}, {{6.3, 5.7, 0}}, {{6.3, 5.7, 0}}},
      {"higher ground ahead: stopped at 0.9, y goes on",
       {{{6, 5}, '^'}},
       {{5.5, 5.5, 0}},
       {{6.3, 5.7, 0}},
       {{5.9, 5.7, 0}}},
      {"a wall in -y", {{{5, 4}, '#'}}, {{5.5, 5.5, 0}}, {{5.6, 4.7, 0}}, {{5.6, 5.1, 0}}},
      // Standing still counts as moving towards lower x and y.
      {"standing within 0.1 of a wall is pushed out",
       {{{4, 5}, '#'}},
       {{5.05, 5.5, 0}},
       {{5.05, 5.5, 0}},
       {{5.1, 5.5, 0}}},
      {"a fallen body is stood on its ground", {}, {{5.5, 5.5, -0.8}}, {{5.5, 5.5, 3}}, {{5.5, 5.5, 0}}},
      {"not through the corner of a blocked diagonal",
       {{{6, 6}, '#'}},
       {{5.5, 5.5, 0}},
       {{5.98, 5.98, 0}},
       {{5.9, 5.9, 0}}},
      {"past a blocked diagonal beside the corner",
       {{{6, 6}, '#'}},
       {{5.5, 5.5, 0}},
       {{5.98, 5.7, 0}},
       {{5.98, 5.7, 0}}},
      // Three sub-steps of 0.5: the second finds the wall of tile 7 next to it.
      {"a long step meets a wall two tiles on", {{{7, 5}, '#'}}, {{5.8, 5.5, 0}}, {{7.3, 5.5, 0}}, {{6.9, 5.5, 0}}},
      {"below column 0 is blocked", {}, {{0.5, 5.5, 0}}, {{-0.3, 5.5, 0}}, {{0.1, 5.5, 0}}},
      {"beyond tile 48 is blocked", {}, {{48.5, 5.5, 0}}, {{49.3, 5.5, 0}}, {{48.9, 5.5, 0}}},
      // Thrown far: held at the area's last tile, without sub-stepping all the way.
      {"a huge throw ends at the edge", {}, {{5.5, 5.5, 0}}, {{1e15, 5.5, 0}}, {{48.9, 5.5, 0}}},
      {"and slides no further along it", {}, {{5.5, 5.5, 0}}, {{1e3, 1e15, 0}}, {{5.5, 48.9, 0}}},
  };
  for (const auto& c : cases) {
    // Tiles beyond a 12 x 12 area's own have the ground's altitude 0.
    ref<area> a = make_area("collide", map_with(c.tiles));
    const position p = replay(a, c.from, c.to);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], c.expected[i], 1e-9) << c.what << " " << i;
  }
}

TEST_F(MoverCollide, AStepOfExactly1_125IsWalkableAndMoreIsNot) {
  for (double height : {-1.125, 1.125, -1.126, 1.126}) {
    ref<area> a = make_area("step", map_with({}));
    a->set_altitude("ground", 6, 5, height);
    a->refresh_terrasurfs();
    const position p = replay(a, {{5.5, 5.5, 0}}, {{6.3, 5.5, 0}});
    const bool walkable = std::fabs(height) <= 1.125;
    EXPECT_DOUBLE_EQ(p[0], walkable ? 6.3 : 5.9) << height;
    EXPECT_DOUBLE_EQ(p[2], walkable ? height : 0) << height;
  }
}

TEST_F(MoverCollide, WithoutAnAreaOrANumberNothingMoves) {
  particle body;
  body.prev_p = {{1.5, 1.5, 0}};
  body.p = {{2.5, 1.5, 7}};
  collide(nullptr)->update(&body, 0.02);
  EXPECT_EQ(body.p[2], 7);
  ref<area> a = make_area("nan", map_with({}));
  body.p[0] = std::nan("");
  collide(a.get())->update(&body, 0.02);
  EXPECT_TRUE(std::isnan(body.p[0]));
  EXPECT_EQ(body.p[2], 7);
}

}  // namespace
