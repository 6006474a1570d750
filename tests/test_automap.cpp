// The automaps of an area: the whole-region fill that scripts ask for, and
// the explore mode's incremental one that follows the player.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "area.h"
#include "area_fixture.h"
#include "automap.h"
#include "automap2.h"
#include "terrain.h"

namespace {

class Automap : public area_test_env {
 protected:
  // A level area of w x h tiles; the listed tiles stand three units high.
  ref<area> make(int w, int h, const std::vector<std::pair<int, int>>& walls = {}) {
    ref<area> a(new area);
    a->init(L, "vale", {{w, h}});
    luaL_dostring(L, "return {init_altitude = 0}");
    ref<terrain> ground = terrain::create(a.get(), "ground", w, h, L);
    lua_pop(L, 1);
    {
      log_capture quiet;
      a->add_terrain(ground);
    }
    for (auto [x, y] : walls) ground->set_altitude(x, y, -3);
    a->refresh_terrasurfs();
    return a;
  }
  // The wall of the column x, all the way down.
  static std::vector<std::pair<int, int>> column(int x, int h) {
    std::vector<std::pair<int, int>> tiles;
    for (int y = 0; y < h; ++y) tiles.emplace_back(x, y);
    return tiles;
  }
  static char at(const std::string& rep, int w, int x, int y) { return rep[static_cast<size_t>(x + y * w)]; }
  // The columns of row y that are no longer unexplored.
  static std::pair<int, int> explored_columns(const std::string& rep, int w, int y) {
    int first = -1, last = -1;
    for (int x = 0; x < w; ++x)
      if (at(rep, w, x, y) != '?') {
        if (first < 0) first = x;
        last = x;
      }
    return {first, last};
  }
  std::string fill(const ref<area>& a, int x, int y, const std::string& rep = "") {
    automap map;
    map.init(a->size);
    if (!rep.empty()) map.init_from_rep(rep);
    map.fill_from_area(a, {{x, y}}, 0);
    return map.get_rep();
  }
};

TEST_F(Automap, TextInAndOut) {
  automap map;
  map.init({{3, 2}});
  EXPECT_EQ(map.get_rep(), "??????");
  map.init_from_rep("X.?a.X");
  EXPECT_EQ(map.get_rep(), "X.??.X");
  log_capture log;
  map.init_from_rep("X.");
  EXPECT_EQ(log.text(), "* automap init from rep fatal: wrong number of chars in rep\n");
  EXPECT_EQ(map.get_rep(), "X.??.X");
}

TEST_F(Automap, TheFillIsShownInAWindowAroundTheStart) {
  ref<area> a = make(49, 49);
  struct window_case {
    int x;
    std::pair<int, int> columns;
  } cases[] = {{20, {4, 25}}, {0, {0, 21}}, {26, {4, 25}}, {47, {31, 47}}};
  for (const window_case& c : cases) {
    const std::string rep = fill(a, c.x, 20);
    EXPECT_EQ(explored_columns(rep, 49, 20), c.columns) << c.x;
    EXPECT_EQ(at(rep, 49, c.columns.first, 20), '.');
    // The rows of the same window: 4 to 25 for row 20.
    EXPECT_EQ(at(rep, 49, c.columns.first, 3), '?');
    EXPECT_EQ(at(rep, 49, c.columns.first, 4), '.');
    EXPECT_EQ(at(rep, 49, c.columns.first, 25), '.');
    EXPECT_EQ(at(rep, 49, c.columns.first, 26), '?');
  }
  // Neither the last column nor the last row ever changes.
  const std::string rep = fill(a, 47, 47);
  EXPECT_EQ(at(rep, 49, 48, 40), '?');
  EXPECT_EQ(at(rep, 49, 40, 48), '?');
  EXPECT_EQ(at(rep, 49, 47, 47), '.');
}

TEST_F(Automap, WallsAreRevealedAndWhatLiesBehindThemIsNot) {
  ref<area> a = make(49, 49, column(10, 49));
  const std::string rep = fill(a, 5, 20);
  EXPECT_EQ(at(rep, 49, 9, 20), '.');
  EXPECT_EQ(at(rep, 49, 10, 20), 'X');
  EXPECT_EQ(at(rep, 49, 11, 20), '?');
  // A blocked start reveals itself alone.
  const std::string walled = fill(a, 10, 20);
  EXPECT_EQ(std::count(walled.begin(), walled.end(), 'X'), 1);
  EXPECT_EQ(std::count(walled.begin(), walled.end(), '.'), 0);
  EXPECT_EQ(at(walled, 49, 10, 20), 'X');
}

TEST_F(Automap, ATileOneAndAnEighthAwayIsBlocked) {
  ref<area> a = make(49, 49);
  const struct {
    double altitude;
    int32_t expected;
  } rows[] = {{-1.0, automap::open},   {-1.12, automap::open},   {-1.125, automap::blocked},
              {1.125, automap::blocked}, {-1.25, automap::blocked}, {0, automap::open}};
  for (const auto& r : rows) {
    a->terrains[0]->set_altitude(7, 8, r.altitude);
    a->refresh_terrasurfs();
    EXPECT_EQ(classify_tile(*a, 7, 8, 0), r.expected) << r.altitude;
  }
}

TEST_F(Automap, TilesOpenInTheTextStopTheFill) {
  ref<area> a = make(49, 49);
  std::string rep(49 * 49, '?');
  rep[20 + 20 * 49] = '.';
  const std::string after = fill(a, 20, 20, rep);
  EXPECT_EQ(after, rep);
  // A text of the wrong length is refused; the fill goes on from nothing.
  log_capture log;
  const std::string fresh = fill(a, 20, 20, "..");
  EXPECT_EQ(log.text(), "* automap init from rep fatal: wrong number of chars in rep\n");
  EXPECT_EQ(at(fresh, 49, 20, 20), '.');
}

TEST_F(Automap, RefusedFillsLeaveTheMapAsItWas) {
  ref<area> a = make(49, 49);
  automap map;
  map.init({{48, 49}});
  log_capture log;
  map.fill_from_area(a, {{1, 1}}, 0);
  EXPECT_EQ(log.take(), "* automap fill from area fatal: size mismatch\n");
  map.init(a->size);
  map.fill_from_area(a, {{49, 3}}, 0);
  map.fill_from_area(a, {{3, -1}}, 0);
  EXPECT_EQ(log.text(),
            "* automap fill from area fatal: initial position (49,3) out of range\n"
            "* automap fill from area fatal: initial position (3,-1) out of range\n");
  EXPECT_EQ(map.get_rep(), std::string(49 * 49, '?'));
}

TEST_F(Automap, AnAreaNarrowerOrShorterThanFiveIsRefused) {
  // The window's steps are a fifth of each side: none below 5.
  for (auto [w, h] : {std::pair<int, int>{4, 9}, {9, 4}, {1, 1}}) {
    ref<area> a = make(w, h);
    log_capture log;
    EXPECT_EQ(fill(a, 1, 1), std::string(static_cast<size_t>(w * h), '?')) << w << " x " << h;
    EXPECT_EQ(log.text(), "* automap fill from area fatal: area of " + std::to_string(w) + " x " + std::to_string(h) +
                              " tiles is smaller than 5 x 5\n");
  }
  // At 5 the steps are 1: the window of tile (1, 1) is columns and rows 0 and 1.
  EXPECT_EQ(fill(make(5, 5), 1, 1), "..???..???" + std::string(15, '?'));
}

class Automapper : public Automap {
 protected:
  std::string update_at(automap2& m, double x, double y, int times = 1) {
    m.set_position({{x, y, 0}});
    for (int i = 0; i < times; ++i) m.update(0.02);
    return m.get_rep();
  }
  static long known(const std::string& rep) {
    return static_cast<long>(rep.size()) - std::count(rep.begin(), rep.end(), '?');
  }
};

TEST_F(Automapper, RevealsAtMostThirtyTilesAFrameFromThePlayer) {
  ref<area> a = make(49, 49);
  automap2 m;
  m.init(a, "", 0);
  EXPECT_EQ(m.get_rep(), std::string(49 * 49, '?'));
  const std::string first = update_at(m, 20.5, 20.5);
  EXPECT_EQ(at(first, 49, 20, 20), '.');
  EXPECT_GT(known(first), 1);
  EXPECT_LE(known(first), 30);
  // Exactly 30 taken: each open tile revealed queued its four neighbours
  // (duplicates among them), after the start tile alone.
  EXPECT_EQ(static_cast<long>(m.pending.size()), 1 + 4 * known(first) - 30);
  EXPECT_GT(known(update_at(m, 20.5, 20.5)), known(first));
}

TEST_F(Automapper, ShowsOnlyWhatLiesWithinFifteenTilesAndKeepsWhatWasShown) {
  ref<area> a = make(49, 49);
  automap2 m;
  m.init(a, "", 0);
  const std::string dry = update_at(m, 20.5, 20.5, 1000);
  ASSERT_TRUE(m.pending.empty());
  // Columns 5 to 34 and rows 5 to 34, the whole reach of the fill there.
  EXPECT_EQ(explored_columns(dry, 49, 20), (std::pair<int, int>{5, 34}));
  EXPECT_EQ(at(dry, 49, 20, 4), '?');
  EXPECT_EQ(at(dry, 49, 20, 5), '.');
  EXPECT_EQ(at(dry, 49, 20, 34), '.');
  EXPECT_EQ(at(dry, 49, 20, 35), '?');
  // Within ten of the origin the same fill, long dry, is started again at
  // the player's visited tile and reveals nothing; the window moves on.
  const std::string moved = update_at(m, 28.5, 20.5);
  EXPECT_EQ(explored_columns(moved, 49, 20), (std::pair<int, int>{5, 42}));
  EXPECT_TRUE(m.pending.empty());
  // What was shown stays after the player leaves.
  const std::string away = update_at(m, 40.5, 40.5);
  EXPECT_EQ(at(away, 49, 5, 20), '.');
}

TEST_F(Automapper, MovingFarRestartsTheFillAtTheNewTile) {
  ref<area> a = make(49, 49);
  automap2 m;
  m.init(a, "", 0);
  update_at(m, 5.5, 5.5);
  ASSERT_FALSE(m.pending.empty());
  const std::string moved = update_at(m, 30.5, 30.5);
  EXPECT_EQ(m.origin[0], 30.5);
  EXPECT_EQ(at(moved, 49, 30, 30), '.');
  // The tiles queued around the old origin were dropped.
  for (const auto& [x, y] : m.pending) EXPECT_GT(x + y, 30) << x << "," << y;
  // Within ten of the new origin the fill goes on.
  update_at(m, 33.5, 30.5);
  EXPECT_EQ(m.origin[0], 30.5);
}

TEST_F(Automapper, TextsNegativePositionsAndWalls) {
  ref<area> a = make(49, 49, column(2, 49));
  automap2 m;
  std::string rep(49 * 49, '?');
  rep[0] = 'X';
  rep[1] = '.';
  rep[2] = 'q';
  m.init(a, rep, 0);
  EXPECT_EQ(m.get_rep().substr(0, 4), "X.??");
  automap2 wrong;
  wrong.init(a, "X.", 0);
  EXPECT_EQ(wrong.get_rep(), std::string(49 * 49, '?'));
  // x -0.7 is column 0; the wall in column 2 is shown, nothing behind it.
  automap2 m2;
  m2.init(a, "", 0);
  const std::string walled = update_at(m2, -0.7, 10.5, 100);
  EXPECT_EQ(at(walled, 49, 0, 10), '.');
  EXPECT_EQ(at(walled, 49, 2, 10), 'X');
  EXPECT_EQ(at(walled, 49, 3, 10), '?');
}

}  // namespace
