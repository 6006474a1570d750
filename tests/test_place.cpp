/*
 * Checks a place, a named list of tiles, through its flood fill, point test, centre and exact tile
 * comparison. Most tests build a place with set_tile or with_tiles, run one operation and compare
 * the list, often with its order, since tiles are appended as they are added. The fill adds only
 * inside a block of 49 by 49 tiles, so 2401 is the count for a fill that nothing stops.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <tuple>

#include "place.h"

namespace {

using vec3 = vecco<double, 3>;

// Tuples bring equality and ordering, so the tiles can be compared as a list or put in a set; the
// list order is kept.
std::vector<std::tuple<double, double, double>> as_tuples(const place& p) {
  std::vector<std::tuple<double, double, double>> list;
  for (const vec3& t : p.tiles) list.emplace_back(t[0], t[1], t[2]);
  return list;
}

place with_tiles(std::initializer_list<vec3> tiles) {
  place p;
  p.init("hall");
  for (const vec3& t : tiles) p.set_tile(t, true);
  return p;
}

TEST(Place, FillFromAnEmptyPlaceCoversTheBlockDepthFirst) {
  place p;
  p.fill_tiles({{10, 10, 0}}, true);
  ASSERT_EQ(p.tiles.size(), 2401u);
  std::set<std::tuple<double, double, double>> distinct;
  for (const auto& t : as_tuples(p)) {
    distinct.insert(t);
    EXPECT_GE(std::get<0>(t), 0);
    EXPECT_LT(std::get<0>(t), 49);
    EXPECT_GE(std::get<1>(t), 0);
    EXPECT_LT(std::get<1>(t), 49);
    EXPECT_EQ(std::get<2>(t), 0);
  }
  EXPECT_EQ(distinct.size(), 2401u);
  // The start, then always the neighbour pushed last: +y first, down to the
  // block's edge, then +x along it.
  for (int i = 0; i <= 38; ++i) EXPECT_EQ(as_tuples(p)[i], std::make_tuple(10.0, 10.0 + i, 0.0)) << i;
  // Entries 0 to 38 climb from y = 10 to y = 48, the block's last row, so entry 39 is the first
  // step sideways.
  EXPECT_EQ(as_tuples(p)[39], std::make_tuple(11.0, 48.0, 0.0));
  EXPECT_EQ(as_tuples(p)[40], std::make_tuple(12.0, 48.0, 0.0));
}

TEST(Place, FillFollowsTheStartsMembership) {
  // A member start without add, a non-member start with add: nothing to do.
  place p = with_tiles({{{1, 1, 0}}, {{1, 2, 0}}});
  p.fill_tiles({{1, 1, 0}}, true);
  p.fill_tiles({{5, 5, 0}}, false);
  EXPECT_EQ(p.tiles.size(), 2u);

  // Removing takes the 4-connected members at the start's z only.
  place q = with_tiles({{{1, 1, 0}}, {{1, 2, 0}}, {{2, 2, 0}}, {{3, 3, 0}}, {{1, 1, -0.5}}, {{0, 0, 0}}});
  // The fill takes (1,1), (1,2) and (2,2). The tiles (3,3) and (0,0) touch them only at corners,
  // and the last (1,1) lies at another z.
  q.fill_tiles({{1, 1, 0}}, false);
  EXPECT_EQ(as_tuples(q), (std::vector<std::tuple<double, double, double>>{{3, 3, 0}, {1, 1, -0.5}, {0, 0, 0}}));
}

TEST(Place, ARingStopsAnAddingFill) {
  auto ring = [] {
    place p;
    for (int x = 2; x <= 6; ++x)
      for (int y = 2; y <= 6; ++y)
        if (x == 2 || x == 6 || y == 2 || y == 6) p.set_tile({{double(x), double(y), 0}}, true);
    return p;
  };
  place inside = ring();
  inside.fill_tiles({{4, 4, 0}}, true);
  // The ring has 25 - 9 = 16 tiles and encloses 9. Filling from outside thus reaches all of the
  // block but those 9, the ring's own tiles being counted already.
  EXPECT_EQ(inside.tiles.size(), 16u + 9u);
  place outside = ring();
  outside.fill_tiles({{0, 0, 0}}, true);
  EXPECT_EQ(outside.tiles.size(), 2401u - 9u);
}

TEST(Place, FillStartsWhereverTheStartLies) {
  // Outside the block: the start alone.
  place p;
  p.fill_tiles({{60, 60, 0}}, true);
  EXPECT_EQ(as_tuples(p), (std::vector<std::tuple<double, double, double>>{{60, 60, 0}}));
  // A fraction matches no whole tile, and the neighbours keep it.
  place q = with_tiles({{{3, 4, 0}}});
  q.fill_tiles({{3.5, 4, 0}}, true);
  // x runs 0.5 to 48.5.
  EXPECT_EQ(q.tiles.size(), 1u + 49u * 49u);
  EXPECT_EQ(q.tiles[1][0], 3.5);
  for (const vec3& t : q.tiles) EXPECT_TRUE(t[0] == 3 || t[0] - std::floor(t[0]) == 0.5);
}

TEST(Place, FillWithANanStartEnds) {
  // A NaN equals nothing, so every tile the search records is appended,
  // repeats included; the search itself still visits each tile once.
  place p;
  p.fill_tiles({{10, 10, std::nan("")}}, true);
  EXPECT_GE(p.tiles.size(), 2401u);
  // The upper bound allows each tile to be recorded once from each of its four sides.
  EXPECT_LE(p.tiles.size(), 4u * 2401u);
  place q;
  q.fill_tiles({{std::nan(""), 10, 0}}, true);
  // With a NaN x every neighbour has one too, and as no range comparison holds for NaN, the start
  // stays alone.
  EXPECT_EQ(q.tiles.size(), 1u);
}

TEST(Place, ContainsTheTilesSquareWithinHalfALevel) {
  place p = with_tiles({{{3, 4, -1}}});
  struct probe {
    vec3 at;
    bool inside;
  } cases[] = {
      {{{3, 4, -1}}, true},        {{{4, 5, -1}}, true},       {{{3.5, 4.5, -1.49}}, true}, {{{3.5, 4.5, -0.5}}, false},
      {{{3.5, 4.5, -1.5}}, false}, {{{2.99, 4.5, -1}}, false}, {{{4.01, 4.5, -1}}, false},  {{{3.5, 5.01, -1}}, false},
  };
  // The square includes its edges, so (4, 5) is inside the tile at (3, 4), while the height limit
  // is open: -1.49 is inside, -1.5 and -0.5 are not.
  for (const probe& c : cases) EXPECT_EQ(p.contains(c.at), c.inside) << c.at[0] << " " << c.at[1] << " " << c.at[2];
}

TEST(Place, CenterIsTheTileNearestTheMean) {
  struct center_case {
    std::initializer_list<vec3> tiles;
    vec3 center;
  } cases[] = {
      {{}, {{0, 0, 0}}},
      {{{{0, 0, 0}}, {{1, 0, 0}}}, {{0, 0, 0}}},
      {{{{0, 0, 0}}, {{2, 0, 0}}, {{4, 0, 0}}}, {{2, 0, 0}}},
      {{{{9, 9, 0}}, {{0, 0, 0}}, {{1, 1, 0}}}, {{1, 1, 0}}},
  };
  for (const center_case& c : cases) {
    // The result is one of the tiles, not the mean itself: for (9,9), (0,0) and (1,1) the mean is
    // about (3.33, 3.33) and (1,1) is nearest. On a tie the earlier tile wins, and an empty place
    // gives zero.
    const vec3 got = with_tiles(c.tiles).get_center();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(got[i], c.center[i]) << c.tiles.size();
  }
}

TEST(Place, TilesAreComparedExactly) {
  place p = with_tiles({{{3, 4, 0}}});
  p.set_tile({{3, 4, 0}}, true);
  p.set_tile({{3, 4, -0.5}}, true);
  EXPECT_EQ(p.tiles.size(), 2u);
  // Removing a tile that is not an exact match changes nothing, just as adding one twice does not.
  p.set_tile({{3.0001, 4, 0}}, false);
  EXPECT_EQ(p.tiles.size(), 2u);
  p.set_tile({{3, 4, 0}}, false);
  EXPECT_EQ(as_tuples(p), (std::vector<std::tuple<double, double, double>>{{3, 4, -0.5}}));
  p.init("yard");
  EXPECT_EQ(p.name, "yard");
  EXPECT_TRUE(p.tiles.empty());
}

}  // namespace
