/*
 * Creates triggers from Lua tables and asks check() whether a sprite at a given place sets them
 * off. The area is called town, and creation looks for the Lua table world.town.triggers, so the
 * fixture sets up both first. Triggers and sprites are kept in vectors until the end of the test,
 * and TearDown detaches them from the area before anything is destroyed.
 */
#include <gtest/gtest.h>

#include "area.h"
#include "log_capture.h"
#include "lua_test_state.h"
#include "trigger.h"

namespace {

using vec3 = vecco<double, 3>;

class Trigger : public testing::Test {
 protected:
  void SetUp() override {
    a_.init(lua_.L, "town", {{49, 49}});
    lua_.run("world = {town = {triggers = {}}}");
  }
  // A trigger from the Lua table text, closed again when the test ends.
  ref<trigger> make(const std::string& table, const std::string& name = "gate") {
    // The trigger reads its settings from the top of the stack, so the table is popped only after
    // creation.
    lua_.push(table);
    ref<trigger> t = trigger::create(&a_, name, lua_.L);
    lua_pop(lua_.L, 1);
    made_.push_back(t);
    return t;
  }
  void TearDown() override {
    for (const ref<trigger>& t : made_) t->parent = nullptr;
    for (const ref<sprite>& s : sprites_) s->parent = nullptr;
  }
  const sprite& at(vec3 p, const std::string& name = "crab") {
    // The vector holds references, not sprites, so the result of an earlier call stays valid when
    // the vector grows.
    sprites_.push_back(sprite::create(&a_, name, p));
    return *sprites_.back();
  }

  lua_test_state lua_;
  area a_;
  std::vector<ref<trigger>> made_;
  std::vector<ref<sprite>> sprites_;
};

TEST_F(Trigger, ReadsItsKeysByType) {
  ref<trigger> box = make(
      "{type = 'box', event_type = 'ring', player_only = true, ulc_x = 2, ulc_y = 3,"
      " brc_x = 5, brc_y = 6, center_x = 9}");
  EXPECT_EQ(box->parent, &a_);
  EXPECT_EQ(box->name, "gate");
  // The type is stored as a number: 0 for none, 1 for box, 2 for tile.
  EXPECT_EQ(box->type, 1);
  EXPECT_EQ(box->event_type, "ring");
  EXPECT_TRUE(box->player_only);
  EXPECT_EQ(box->ulc[1], 3);
  EXPECT_EQ(box->brc[0], 5);
  // Keys of the other shapes are not read.
  EXPECT_EQ(box->center[0], 0);
  ref<trigger> tile =
      make("{type = 'tile', center_x = 4.2, center_y = 7.9, center_z = -1, ulc_x = 1, player_only = 1}");
  EXPECT_EQ(tile->type, 2);
  EXPECT_EQ(tile->center[1], 7.9);
  EXPECT_EQ(tile->ulc[0], 0);
  // Only a boolean counts.
  EXPECT_FALSE(tile->player_only);
  EXPECT_EQ(make("{type = 'none'}")->type, 0);
}

TEST_F(Trigger, AnUnknownTypeNeverFires) {
  for (const char* table : {"{}", "{type = 'Box'}", "{type = 4}"}) {
    log_capture log;
    ref<trigger> t = make(table);
    EXPECT_EQ(t->type, 0) << table;
    EXPECT_FALSE(t->check(at({{0, 0, 0}})));
    // The warning quotes the type as text: the number 4 appears as 4, a missing type as an empty
    // string.
    const std::string type = std::string(table) == "{}" ? "" : std::string(table) == "{type = 4}" ? "4" : "Box";
    EXPECT_EQ(log.text(), "! trigger init warning: unknown type ``" + type + "''\n");
  }
}

TEST_F(Trigger, BoxFiresOnItsEdgesAtAnyHeight) {
  ref<trigger> t = make("{type = 'box', ulc_x = 2, ulc_y = 3, brc_x = 5, brc_y = 6}");
  // The corners are not swapped into order: no x is both at least 5 and at most 2, so this box
  // stays silent.
  ref<trigger> inverted = make("{type = 'box', ulc_x = 5, ulc_y = 3, brc_x = 2, brc_y = 6}");
  struct probe {
    vec3 p;
    bool fires;
  } cases[] = {
      {{{2, 6, -40}}, true},   {{{5, 3, 10}}, true},    {{{3.5, 4.5, 0}}, true}, {{{1.99, 4, 0}}, false},
      {{{5.01, 4, 0}}, false}, {{{3, 2.99, 0}}, false}, {{{3, 6.01, 0}}, false},
  };
  for (const probe& c : cases) {
    EXPECT_EQ(t->check(at(c.p)), c.fires) << c.p[0] << " " << c.p[1];
    EXPECT_FALSE(inverted->check(at(c.p)));
  }
}

TEST_F(Trigger, TileFiresOnItsSquareWithinHalfAUnit) {
  // The centre is rounded down to its square, 4 <= x < 5 and 7 <= y < 8. Height may differ by 0.5
  // inclusive, so -0.5 and -1.5 fire around -1 while -1.6 does not.
  ref<trigger> t = make("{type = 'tile', center_x = 4.2, center_y = 7.9, center_z = -1}");
  struct probe {
    vec3 p;
    bool fires;
  } cases[] = {
      {{{4.0, 7.0, -0.5}}, true},  {{{4.99, 7.5, -1.5}}, true}, {{{5.0, 7.5, -1}}, false},
      {{{4.5, 7.5, -1.6}}, false}, {{{4.5, 8.0, -1}}, false},   {{{3.99, 7.5, -1}}, false},
  };
  for (const probe& c : cases) EXPECT_EQ(t->check(at(c.p)), c.fires) << c.p[0] << " " << c.p[1] << " " << c.p[2];
  // Below zero the square is still the floor's.
  ref<trigger> negative = make("{type = 'tile', center_x = -0.5, center_y = 0.5}");
  // The floor of -0.5 is -1, so the square runs from -1 up to 0. Cutting towards zero would give 0
  // and let the point at 0.1 fire.
  EXPECT_TRUE(negative->check(at({{-0.9, 0.1, 0}})));
  EXPECT_FALSE(negative->check(at({{0.1, 0.1, 0}})));
}

TEST_F(Trigger, PlayerOnlyMeansTheSpriteNamedPlayer) {
  ref<trigger> t = make("{type = 'box', player_only = true, brc_x = 10, brc_y = 10}");
  EXPECT_TRUE(t->check(at({{1, 1, 0}}, "player")));
  EXPECT_FALSE(t->check(at({{1, 1, 0}}, "Player")));
  // A sprite without a body never fires one.
  sprite bodiless;
  // The name alone would satisfy player_only, so the refusal comes from the missing body.
  bodiless.name = "player";
  EXPECT_FALSE(t->check(bodiless));
}

TEST_F(Trigger, GetsAnEmptyScriptTableOfItsName) {
  lua_.run("before = 0 for k in pairs(_G) do before = before + 1 end");
  make("{type = 'none'}", "gate");
  lua_.run("after = 0 for k in pairs(_G) do after = after + 1 end");
  // The first count already includes the variable before, so the one extra global is after itself.
  // Creating the trigger must add its table under triggers and leave no global behind.
  lua_.push(
      "type(world.town.triggers.gate) == 'table' and next(world.town.triggers.gate) == nil and after == before + 1");
  EXPECT_TRUE(lua_toboolean(lua_.L, -1));
  lua_pop(lua_.L, 1);
}

TEST_F(Trigger, WithoutItsScriptTableItWarnsAndStillReadsItsType) {
  struct missing {
    const char* script;
    const char* line;
  } cases[] = {
      {"world = {town = {}}", "! trigger init warning: no table world.town.triggers for trigger ``gate''\n"},
      {"world = nil", "! trigger init warning: no table world.town.triggers for trigger ``gate''\n"},
  };
  for (const missing& c : cases) {
    lua_.run(c.script);
    log_capture log;
    const int top = lua_gettop(lua_.L);
    ref<trigger> t = make("{type = 'box', brc_x = 1, brc_y = 1, event_type = 'ring'}");
    // The path that gives up on the script table has to leave the Lua stack balanced too.
    EXPECT_EQ(lua_gettop(lua_.L), top) << c.script;
    EXPECT_EQ(t->type, 1) << c.script;
    EXPECT_EQ(t->brc[0], 1) << c.script;
    // Searches for the line instead of comparing the whole text, so other messages may stand next
    // to it.
    EXPECT_NE(log.text().find(c.line), std::string::npos) << log.text();
  }
}

TEST_F(Trigger, CloseOnceAndWarnWhenDestroyedOpen) {
  log_capture log;
  {
    ref<trigger> t = make("{type = 'none'}");
    // Drops the fixture's reference, so that the trigger is destroyed at the end of this block and
    // not after TearDown.
    made_.clear();
    t->close();
    t->close();
    // Only the second close() logs; the first one is silent.
    EXPECT_EQ(log.take(), "* trigger close fatal: trigger ``gate'' isn't open\n");
  }
  {
    ref<trigger> t = make("{type = 'none'}");
    made_.clear();
  }
  // This is all that was logged since the last take(), so the closed trigger above was destroyed
  // without a warning.
  EXPECT_EQ(log.take(), "! trigger dtor warning: trigger ``gate'' still open\n");
}

}  // namespace
