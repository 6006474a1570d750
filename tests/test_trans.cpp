/*
 * Builds screen transitions from Lua tables through generate_trans and checks them in two ways.
 * The first fixture draws nothing: it steps update() with chosen times and watches the public
 * fields, is_done() and pauses_world(). The second draws into a small GL window, reads back colour
 * and stencil, and checks that the GL state is handed back. Both create game::RN if it does not
 * exist yet, before any transition is built.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <typeinfo>

#include "game_rn.h"
#include "log_capture.h"
#include "lua_test_state.h"
#include "scene_window.h"
#include "trans.h"
#include "trans_blackout.h"
#include "trans_rip.h"
#include "trans_slide.h"
#include "trans_warp.h"
#include "util/viewport.h"
#include "world.h"

namespace {

// Builds a transition from a Lua table expression; the table stays on the stack.
class TransTable : public testing::Test {
 protected:
  void SetUp() override {
    if (!game::RN) game::init_RN();
    saved_width_ = view_width;
    saved_height_ = view_height;
    // The rip grid is derived from these two globals, so they must be set before a transition is
    // built. They outlive the test, hence the saved values that TearDown puts back.
    view_width = 800;
    view_height = 600;
  }
  void TearDown() override {
    view_width = saved_width_;
    view_height = saved_height_;
  }
  ref<trans> build(const std::string& table, std::string* logged = nullptr) {
    lua_.push(table);
    const int top = lua_gettop(lua_.L);
    log_capture log;
    ref<trans> t = generate_trans(lua_.L);
    // The height was taken after the push, so generate_trans must leave the table in place and
    // nothing above it, also when it refuses the table. Clearing the stack afterwards lets each
    // build start from an empty one.
    EXPECT_EQ(lua_gettop(lua_.L), top) << table;
    lua_settop(lua_.L, 0);
    if (logged) *logged = log.text();
    return t;
  }
  template <typename T>
  T& as(const ref<trans>& t) {
    // A cast to a reference throws std::bad_cast on the wrong kind, so the test fails there
    // instead of reading fields of another type. The result refers into the object t holds and is
    // valid only as long as that object lives.
    return dynamic_cast<T&>(*t);
  }
  lua_test_state lua_;
  int saved_width_ = 0, saved_height_ = 0;
};

TEST_F(TransTable, FactoryBuildsEachKindAndRefusesTheRest) {
  const struct {
    const char* table;
    const std::type_info* kind;
  } kinds[] = {{"{type = 'none'}", &typeid(trans)},
               {"{type = 'slide'}", &typeid(trans_slide)},
               {"{type = 'rip', shape = 'vertical'}", &typeid(trans_rip)},
               {"{type = 'warp'}", &typeid(trans_warp)},
               {"{type = 'blackout'}", &typeid(trans_blackout)}};
  for (const auto& k : kinds) {
    std::string logged;
    ref<trans> t = build(k.table, &logged);
    ASSERT_TRUE(t) << k.table;
    // Compares the exact dynamic type, which a dynamic_cast would not: for 'none' the object must
    // be a plain trans, not something derived from it.
    EXPECT_EQ(typeid(*t), *k.kind) << k.table;
    EXPECT_EQ(logged, "") << k.table;
  }
  const struct {
    const char* value;
    const char* line;
  } refused[] = {{"'slide'", "* generate trans fatal: not a table\n"},
                 {"nil", "* generate trans fatal: not a table\n"},
                 {"{}", "* generate trans fatal: unknown type ``''\n"},
                 {"{type = 'Slide'}", "* generate trans fatal: unknown type ``Slide''\n"}};
  // A refusal is an empty ref plus one log line. Type names are case-sensitive, and a table
  // without a type is reported with an empty name.
  for (const auto& r : refused) {
    std::string logged;
    EXPECT_FALSE(build(r.value, &logged)) << r.value;
    EXPECT_EQ(logged, r.line) << r.value;
  }
}

TEST_F(TransTable, NoneIsDoneAtOnce) {
  ref<trans> t = build("{type = 'none'}");
  // No update has run yet: this kind is done from the start, though it still reports that it
  // pauses the world.
  EXPECT_TRUE(t->is_done());
  EXPECT_TRUE(t->pauses_world());
}

TEST_F(TransTable, SlideWaitsForItsAreaThenCountsDown) {
  ref<trans> t = build("{type = 'slide', prev_area_name = 'meadow', time = 1}");
  trans_slide& slide = as<trans_slide>(t);
  EXPECT_EQ(slide.time, 1);
  EXPECT_EQ(slide.time_left, 1);
  // No area is open: it keeps looking, logging each time, and holds the world.
  for (int i = 0; i < 3; ++i) {
    // A new capture for each round shows that every failed lookup logs its own line, not just the
    // first.
    log_capture log;
    t->update(0.25);
    EXPECT_EQ(log.text(), "* trans_slide update fatal: couldn't find area ``meadow''\n");
    EXPECT_FALSE(t->is_done());
    EXPECT_TRUE(t->pauses_world());
  }
  // Once the area is open it is found and kept alive; with time 1 and
  // updates of 0.25 s the slide is done in its fourth.
  ref<area> meadow(new area);
  meadow->init(nullptr, "meadow", {{8, 8}});
  {
    world w;
    // The slide finds its area through this global. It points at a local world, so it is set back
    // to null before that world goes out of scope.
    cur_world = &w;
    {
      log_capture quiet;
      w.open_area(meadow);
    }
    // The three failed updates above must not have used up any time. Had their 0.75 s counted, the
    // slide would be done at i == 1 instead of after 4 * 0.25 = 1 s.
    for (int i = 1; i <= 4; ++i) {
      log_capture log;
      t->update(0.25);
      EXPECT_EQ(log.text(), "");
      EXPECT_EQ(t->is_done(), i == 4) << i;
    }
    EXPECT_EQ(slide.prev_area, meadow);
    cur_world = nullptr;
  }
  // The world is gone and the test gives up its own reference here, so the area now depends on the
  // one held by the slide.
  meadow.release();
  EXPECT_TRUE(slide.prev_area);
  EXPECT_FALSE(t->pauses_world());
  EXPECT_EQ(as<trans_slide>(build("{type = 'slide'}")).time, 10);
}

TEST_F(TransTable, WarpGrowsAndShrinks) {
  ref<trans> grow = build("{type = 'warp'}");
  trans_warp& g = as<trans_warp>(grow);
  EXPECT_EQ(g.value, 0);
  EXPECT_EQ(g.ring_count(), 0);
  for (int i = 0; i < 14; ++i) {
    grow->update(0.1);
    EXPECT_FALSE(grow->is_done()) << i;
    EXPECT_TRUE(grow->pauses_world());
  }
  // Growth is 1 per second up to 1.5. Fifteen steps of 0.1 need not add up to exactly 1.5 in
  // floating point, so a sixteenth makes sure the limit is reached, and the value must then be
  // exactly 1.5.
  grow->update(0.1);
  grow->update(0.1);
  EXPECT_EQ(g.value, 1.5);
  EXPECT_TRUE(grow->is_done());
  EXPECT_FALSE(grow->pauses_world());
  EXPECT_EQ(g.ring_count(), 25);

  ref<trans> shrink = build("{type = 'warp', direction = true}");
  trans_warp& s = as<trans_warp>(shrink);
  EXPECT_EQ(s.value, 1.5);
  EXPECT_EQ(s.ring_count(), 12);
  // Shrinking runs twice as fast as growing: 0.5 s takes off 1.0, from 1.5 to 0.5, and the next
  // 0.25 s takes off the rest.
  shrink->update(0.5);
  EXPECT_EQ(s.value, 0.5);
  EXPECT_FALSE(shrink->is_done());
  shrink->update(0.25);
  EXPECT_EQ(s.value, 0);
  EXPECT_TRUE(shrink->is_done());
  // Only a boolean sets the direction.
  EXPECT_FALSE(as<trans_warp>(build("{type = 'warp', direction = 1}")).direction);
}

TEST_F(TransTable, BlackoutNeverEnds) {
  ref<trans> t = build("{type = 'blackout', blackout_color = 'ff000080'}");
  const fcolor c = as<trans_blackout>(t).color;
  EXPECT_EQ(c.r, 1);
  EXPECT_EQ(c.g, 0);
  // The last two hex digits are the alpha: 80 is 128 of 255. Without them, or without a colour at
  // all, the cover is opaque.
  EXPECT_NEAR(c.a, 128 / 255.0, 1e-6);
  for (int i = 0; i < 100; ++i) t->update(1);
  EXPECT_FALSE(t->is_done());
  EXPECT_FALSE(t->pauses_world());
  const fcolor d = as<trans_blackout>(build("{type = 'blackout'}")).color;
  EXPECT_EQ((std::array<float, 4>{d.r, d.g, d.b, d.a}), (std::array<float, 4>{0, 0, 0, 1}));
}

TEST_F(TransTable, RipGridsAndOrder) {
  // 800 x 600: horizontal cells 200 x 100, vertical 100 x 200.
  const struct {
    const char* table;
    // Corners outnumber cells by one in each direction: 4 x 6 cells need 5 * 7 = 35 vertices, 8 x
    // 3 cells need 9 * 4 = 36.
    int columns, rows, vertices;
    // Column and row of the first two cells to pass. Unflipped, horizontal starts at the bottom of
    // the first column and goes up, (0, 5) then (0, 4); vertical starts at the right end of the
    // top row and goes left.
    int first_cell_i, first_cell_j, second_i, second_j;
    const char* warning;
  } cases[] = {
      {"{type = 'rip', shape = 'horizontal'}", 4, 6, 35, 0, 5, 0, 4, ""},
      {"{type = 'rip', shape = 'vertical'}", 8, 3, 36, 7, 0, 6, 0, ""},
      {"{type = 'rip'}", 4, 6, 35, 0, 5, 0, 4, "! trans_rip init warning: unknown shape ``'', initing to horizontal\n"},
      {"{type = 'rip', shape = 'diagonal'}", 4, 6, 35, 0, 5, 0, 4,
       "! trans_rip init warning: unknown shape ``diagonal'', initing to horizontal\n"},
      // Flipped: the last cells of the unflipped order come first.
      {"{type = 'rip', shape = 'horizontal', flip = true}", 4, 6, 35, 3, 5, 3, 4, ""},
      {"{type = 'rip', shape = 'vertical', flip = true}", 8, 3, 36, 0, 2, 1, 2, ""},
  };
  for (const auto& c : cases) {
    std::string logged;
    ref<trans> t = build(c.table, &logged);
    trans_rip& rip = as<trans_rip>(t);
    EXPECT_EQ(logged, c.warning) << c.table;
    EXPECT_EQ(rip.columns, c.columns) << c.table;
    EXPECT_EQ(rip.rows, c.rows) << c.table;
    // These sizes are asserted because the code below indexes both vectors with numbers computed
    // from the expected grid.
    ASSERT_EQ(rip.vertices.size(), static_cast<size_t>(c.vertices)) << c.table;
    ASSERT_EQ(rip.cells.size(), 24u) << c.table;
    const int w = 800 / c.columns, h = 600 / c.rows, n = c.columns + 1;
    // A cell is four vertex indices going round its outline, with n vertices to a row. For n = 5,
    // cell (0, 5) starts at 25 and is {25, 26, 31, 30}.
    auto cell = [n](int i, int j) {
      const int at = j * n + i;
      return std::array<int, 4>{at, at + 1, at + n + 1, at + n};
    };
    EXPECT_EQ(rip.cells[0], cell(c.first_cell_i, c.first_cell_j)) << c.table;
    EXPECT_EQ(rip.cells[1], cell(c.second_i, c.second_j)) << c.table;
    // The outline stays on the grid; inner corners move by at most 25 pixels.
    for (int j = 0; j <= c.rows; ++j)
      for (int i = 0; i <= c.columns; ++i) {
        const vecco<double, 3>& v = rip.vertices[static_cast<size_t>(j * n + i)];
        const double dx = v[0] - i * w, dy = v[1] - j * h;
        if (i == 0 || i == c.columns)
          EXPECT_EQ(dx, 0);
        else
          EXPECT_LE(std::abs(dx), 25);
        if (j == 0 || j == c.rows)
          EXPECT_EQ(dy, 0);
        else
          EXPECT_LE(std::abs(dy), 25);
        EXPECT_EQ(v[2], -0.5);
      }
  }
  // Every cell once.
  ref<trans> t = build("{type = 'rip', shape = 'horizontal'}");
  // There are 24 grid cells, so 24 different entries leave no room for a repeated or a skipped
  // one. Both iterators come from the same object, as as() returns a reference.
  std::set<std::array<int, 4>> distinct(as<trans_rip>(t).cells.begin(), as<trans_rip>(t).cells.end());
  EXPECT_EQ(distinct.size(), 24u);
}

TEST_F(TransTable, RipDirectionAndPause) {
  const struct {
    const char* table;
    bool direction, pauses;
  } cases[] = {{"{type = 'rip', shape = 'vertical'}", false, false},
               {"{type = 'rip', shape = 'vertical', direction = 0.5}", false, false},
               {"{type = 'rip', shape = 'vertical', direction = 1}", true, false},
               {"{type = 'rip', shape = 'vertical', direction = -2.5}", true, false},
               {"{type = 'rip', shape = 'vertical', pause_flag = true}", false, true}};
  // The number acts as if cut to an integer before the test for zero: 0.5 counts as 0 and gives
  // false, -2.5 as -2 and gives true. The warp, in contrast, takes a boolean.
  for (const auto& c : cases) {
    ref<trans> t = build(c.table);
    EXPECT_EQ(as<trans_rip>(t).direction, c.direction) << c.table;
    EXPECT_EQ(t->pauses_world(), c.pauses) << c.table;
  }
}

TEST_F(TransTable, RipPassesOneCellPerUpdateThenHolds) {
  ref<trans> t = build("{type = 'rip', shape = 'horizontal'}");
  trans_rip& rip = as<trans_rip>(t);
  // An update of 0.05 s is five times the 0.01 s step, yet it passes a single cell, so a long
  // frame does not skip ahead.
  for (int i = 1; i <= 24; ++i) {
    t->update(0.05);
    EXPECT_EQ(rip.count, i);
    EXPECT_EQ(rip.state, 0);
  }
  // With all cells passed, one more update only switches to the hold. The 0.0625 s steps that
  // follow are exact in binary, so four of them use up the 0.25 s with no rounding.
  t->update(0.05);
  EXPECT_EQ(rip.state, 1);
  EXPECT_EQ(rip.hold_timer, 0.25);
  for (int i = 0; i < 3; ++i) {
    t->update(0.0625);
    EXPECT_FALSE(t->is_done());
  }
  t->update(0.0625);
  EXPECT_TRUE(t->is_done());

  // Short updates: the timer carries over and a cell passes every 0.01 s of them.
  ref<trans> slow = build("{type = 'rip', shape = 'horizontal'}");
  // The three updates add up to 0.012 s, which is 0.002 past the first step. The timer then holds
  // the 0.008 s left until the next cell.
  for (int i = 0; i < 3; ++i) slow->update(0.004);
  EXPECT_EQ(as<trans_rip>(slow).count, 1);
  EXPECT_NEAR(as<trans_rip>(slow).step_timer, 0.008, 1e-12);
}

// Draws in a 64 x 64 viewport.
class TransDraw : public SceneWindow {
 protected:
  void SetUp() override {
    SceneWindow::SetUp();
    if (!game::RN) game::init_RN();
  }
  ref<trans> build(const std::string& table) {
    lua_.push(table);
    log_capture quiet;
    ref<trans> t = generate_trans(lua_.L);
    lua_settop(lua_.L, 0);
    return t;
  }
  // The state every kind gives back.
  static void expect_restored() {
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    GLboolean depth_mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_mask);
    EXPECT_TRUE(depth_mask);
    GLint mode = 0, depth = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
    // A depth of 1 is the bare stack, so a projection matrix pushed while drawing has been popped
    // again.
    EXPECT_EQ(depth, 1);
    // Lighting comes back switched on. It is turned off here so that a test that draws again does
    // not start with it.
    glDisable(GL_LIGHTING);
  }
  lua_test_state lua_;
};

TEST_F(TransDraw, BlackoutCoversTheViewport) {
  ref<trans> t = build("{type = 'blackout', blackout_color = 'ff0000'}");
  t->draw(nullptr, false);
  // Runs down the diagonal from one corner through the middle to the opposite corner.
  for (int x : {0, 31, 63}) EXPECT_EQ(rgb(x, 63 - x), (std::array<int, 3>{255, 0, 0})) << x;
  expect_restored();
}

TEST_F(TransDraw, WarpFadesToPaleBlue) {
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ref<trans> t = build("{type = 'warp'}");
  // At 0: no rings, a closing cover of alpha 0.
  t->draw(nullptr, false);
  EXPECT_EQ(rgb(32, 32), (std::array<int, 3>{255, 255, 255}));
  expect_restored();
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  // Half way the centre shows the first ring's colour at alpha 0.5.
  t->update(0.75);
  // The value is 0.75 of 1.5, hence alpha 0.5. The first draw left the window white, so red should
  // be (64 + 255) / 2 = 159.5.
  t->draw(nullptr, false);
  const std::array<int, 3> centre = rgb(32, 32);
  EXPECT_NEAR(centre[0], (64 + 255) / 2.0, 3);
  EXPECT_NEAR(centre[2], (229 + 255) / 2.0, 3);
  // Done: the cover is opaque.
  t->update(1);
  // The window is not cleared between draws; an opaque cover must hide the rings of the previous
  // one right into the corners.
  t->draw(nullptr, false);
  for (int x : {1, 32, 62}) {
    const std::array<int, 3> p = rgb(x, x);
    EXPECT_NEAR(p[0], 87.5, 1) << x;
    EXPECT_NEAR(p[1], 194, 1) << x;
    EXPECT_NEAR(p[2], 233, 1) << x;
  }
  expect_restored();
}

TEST_F(TransDraw, RipClearsTheStencilOfTheCellsToCome) {
  for (bool direction : {false, true}) {
    ref<trans> t = build(direction ? "{type = 'rip', shape = 'horizontal', direction = 1}"
                                   : "{type = 'rip', shape = 'horizontal'}");
    // The cells refer to vertices by index, so moving the vertices in place keeps the cell order.
    // Twelve updates then pass two columns of six cells.
    trans_rip& rip = dynamic_cast<trans_rip&>(*t);
    // A straight 16 x 10 grid, so that cells are easy to find.
    for (int j = 0; j <= 6; ++j)
      for (int i = 0; i <= 4; ++i) rip.vertices[static_cast<size_t>(j * 5 + i)] = {{i * 16.0, j * 10.0, -0.5}};
    // Twelve cells passed: the first two columns.
    for (int i = 0; i < 12; ++i) t->update(0.05);
    // Stencil 1 everywhere shows which cells the draw sets to 0: the waiting ones normally, the
    // passed ones with direction set. The blue shows up any colour write.
    glClearStencil(1);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // The clear value is GL state that stays set, so it goes back to 0 for later clears.
    glClearStencil(0);
    t->draw(nullptr, false);
    // Rows count from the top of the screen; GL reads from the bottom.
    const int passed = direction ? 0 : 1, waiting = direction ? 1 : 0;
    // These heights fall in rows 0, 3 and 5 of the grid; the x positions are the centres of its
    // four columns.
    for (int y : {5, 30, 55}) {
      EXPECT_EQ(stencil(8, 63 - y), passed) << direction << " y " << y;
      EXPECT_EQ(stencil(24, 63 - y), passed) << direction << " y " << y;
      EXPECT_EQ(stencil(40, 63 - y), waiting) << direction << " y " << y;
      EXPECT_EQ(stencil(56, 63 - y), waiting) << direction << " y " << y;
    }
    // Colour writes were off; below the grid (rows end at 60) nothing changed.
    EXPECT_EQ(rgb(40, 30), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(stencil(40, 1), 1);
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    GLboolean colour[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, colour);
    EXPECT_TRUE(colour[0] && colour[3]);
    expect_restored();
  }
}

}  // namespace
