/*
 * Runs Lua calls of the sprite functions against a world with two areas and compares the log text
 * and the C++ state they leave. A chunk goes through run, which hands back what was logged, while
 * eval gives an expression's value as text; the tests then look into town and field directly.
 * Scripts find areas through the global cur_world, so the fixture builds a world for each test,
 * makes it current and takes it down afterwards. A bad name is logged and gives no result instead
 * of raising a Lua error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "area.h"
#include "log_capture.h"
#include "script_test_env.h"
#include "sprite.h"
#include "trigger.h"
#include "world.h"

namespace {

// A renderable whose box is fixed, for the bounding-box query.
class boxed_renderable : public renderable {
 public:
  // Six different values, so a swapped axis or corner would show up in the query's answer.
  void get_bounds(vecco<double, 3>& lower, vecco<double, 3>& upper) override {
    lower = {{-1, -2, -3}};
    upper = {{4, 5, 6}};
  }
};

// The game API over a world with the areas "town" and "field".
class ScriptSprites : public script_test_env {
 protected:
  // The base comes first because open passes the Lua state L on to the area.
  void SetUp() override {
    script_test_env::SetUp();
    world_ = new world;
    cur_world = world_;
    town = open("town");
    field = open("field");
  }
  // The areas are closed while the world that lists them still exists. Only then is it deleted,
  // and cur_world is cleared so that the base's TearDown can't meet a dangling pointer.
  void TearDown() override {
    {
      log_capture quiet;
      for (const ref<area>& a : world_->areas) a->close();
    }
    delete world_;
    cur_world = nullptr;
    script_test_env::TearDown();
  }
  // Puts an area straight into the world's list, without making it current. The returned ref and
  // the list share one area, so what a script changes by name is seen through town and field.
  ref<area> open(const std::string& name) {
    ref<area> a(new area);
    a->init(L, name, {{49, 49}});
    world_->areas.push_back(a);
    return a;
  }
  // The sprite must exist, as the lookup's result is dereferenced unchecked. The reference
  // outlives the temporary ref only because the area still holds the sprite, so don't keep it
  // across an update that may drop the sprite.
  particle& body(const ref<area>& a, const std::string& name) { return *a->find_sprite(name)->particle; }

  // Kept apart from cur_world, which one test sets to null; TearDown deletes the world through
  // this pointer.
  world* world_ = nullptr;
  ref<area> town, field;
};

TEST_F(ScriptSprites, SeventeenGlobalsAreRegistered) {
  for (const char* name : {"add_sprite", "del_sprite", "transfer_sprite", "has_sprite", "set_face_angle", "set_mover",
                           "set_renderable", "set_pick", "set_layer", "get_sprite_particle", "set_sprite_particle",
                           "sprite_point_distance", "sprite_sprite_distance", "get_sprite_bounding_box",
                           "set_sprite_event_filter_counter", "spotlight_sprites", "scan_event_triggers"})
    EXPECT_EQ(eval("type(" + std::string(name) + ")"), "function") << name;
}

TEST_F(ScriptSprites, AddDeleteAndTransfer) {
  EXPECT_EQ(run("add_sprite('town', 'cat', 1, 1, -2)"), "");
  EXPECT_EQ(run("add_sprite('town', 'cat', 7, 7, 7)"),
            "* script add sprite fatal: area ``town'' already has sprite ``cat''\n");
  EXPECT_EQ(body(town, "cat").p[0], 1);
  EXPECT_EQ(eval("has_sprite('town', 'cat')"), "true");
  EXPECT_EQ(eval("has_sprite('field', 'cat')"), "false");

  // The height stays; the sprite moves to the end of the other area's list.
  EXPECT_EQ(run("transfer_sprite('town', 'cat', 'field', 4, 5)"), "");
  EXPECT_EQ(eval("has_sprite('town', 'cat')"), "false");
  const particle& cat = body(field, "cat");
  EXPECT_EQ(cat.p[0], 4);
  EXPECT_EQ(cat.p[1], 5);
  EXPECT_EQ(cat.p[2], -2);
  EXPECT_EQ(field->find_sprite("cat")->parent, field.get());

  // Into an area that has a live namesake: the area warns and adds it all the same.
  run("add_sprite('town', 'cat', 0, 0, 0)");
  EXPECT_EQ(run("transfer_sprite('field', 'cat', 'town', 9, 9)"),
            "! area add sprite fatal: already has a sprite cat\n");
  // Two cats are now listed, at 0 and at 9, and a lookup by name must give the newcomer.
  EXPECT_EQ(body(town, "cat").p[0], 9);
  // The first cat left for field (0), a new one was added (1) and the transfer back made 2. So a
  // transfer takes its sprite out of the old list at once, unlike a delete.
  EXPECT_EQ(town->sprites.size(), 2u);

  // Deleted at once for the scripts, dropped from the list at the next update.
  run("del_sprite('town', 'cat')");
  // One delete is enough: neither of the two entries is found any more.
  EXPECT_EQ(eval("has_sprite('town', 'cat')"), "false");
  EXPECT_EQ(town->sprites.size(), 2u);
}

// Each row expects one log line and no result. The cat in town lets some rows get as far as the
// later checks, such as a missing destination or a particle that isn't a table.
TEST_F(ScriptSprites, AFailedLookupLogsOneLineAndReturnsNothing) {
  run("add_sprite('town', 'cat')");
  const struct {
    const char* call;
    const char* line;
  } cases[] = {
      {"add_sprite('nowhere', 'cat')", "script add sprite fatal: can't find area ``nowhere''"},
      {"del_sprite('nowhere', 'cat')", "script del sprite fatal: can't find area ``nowhere''"},
      {"del_sprite('town', 'dog')", "script del sprite fatal: can't find sprite ``dog''"},
      {"transfer_sprite('nowhere', 'cat', 'field')",
       "script transfer sprite fatal: can't find source area ``nowhere''"},
      {"transfer_sprite('town', 'dog', 'field')", "script transfer sprite fatal: can't find sprite ``dog''"},
      {"transfer_sprite('town', 'cat', 'nowhere')", "script transfer sprite fatal: can't find dest area ``nowhere''"},
      {"has_sprite('nowhere', 'cat')", "script has sprite fatal: can't find area ``nowhere''"},
      {"set_face_angle('nowhere', 'cat', 1)",
       "int game::script_set_face_angle(lua_State*) fatal: can't find area ``nowhere''"},
      {"set_face_angle('town', 'dog', 1)",
       "int game::script_set_face_angle(lua_State*) fatal: can't find sprite ``dog''"},
      {"set_mover('nowhere', 'cat', {})", "script set mover fatal: can't find area ``nowhere''"},
      {"set_mover('town', 'dog', {})", "script set mover fatal: can't find sprite ``dog''"},
      {"set_renderable('nowhere', 'cat', {})", "script set renderable fatal: can't find area ``nowhere''"},
      {"set_renderable('town', 'dog', {})", "script set renderable fatal: can't find sprite ``dog''"},
      {"set_pick('nowhere', 'cat', true)", "script set pick fatal: area ``nowhere'' not found"},
      {"set_pick('town', 'dog', true)", "script set pick fatal: sprite ``dog'' not found on area ``town''"},
      {"set_layer('nowhere', 'cat', 1)", "script set layer fatal: area ``nowhere'' not found"},
      {"set_layer('town', 'dog', 1)", "script set layer fatal: sprite ``dog'' not found on area ``town''"},
      {"get_sprite_particle('nowhere', 'cat')", "script get sprite particle fatal: couldn't find area ``nowhere''"},
      {"get_sprite_particle('town', 'dog')", "script get sprite particle fatal: couldn't find sprite ``dog''"},
      {"set_sprite_particle('nowhere', 'cat', {})", "script set sprite particle fatal: couldn't find area ``nowhere''"},
      {"set_sprite_particle('town', 'dog', {})", "script set sprite particle fatal: couldn't find sprite ``dog''"},
      {"set_sprite_particle('town', 'cat', 5)",
       "script set sprite particle fatal: particle of sprite ``cat'' is not a table"},
      {"set_sprite_particle('town', 'cat')",
       "script set sprite particle fatal: particle of sprite ``cat'' is not a table"},
      {"sprite_point_distance('nowhere', 'cat')",
       "int game::script_sprite_point_distance(lua_State*) fatal: can't find area ``nowhere''"},
      {"sprite_point_distance('town', 'dog')",
       "int game::script_sprite_point_distance(lua_State*) fatal: can't find sprite ``dog''"},
      {"sprite_sprite_distance('nowhere', 'cat', 'cat')",
       "int game::script_sprite_sprite_distance(lua_State*) fatal: can't find area ``nowhere''"},
      {"sprite_sprite_distance('town', 'dog', 'cat')",
       "int game::script_sprite_sprite_distance(lua_State*) fatal: can't find sprite ``dog''"},
      {"get_sprite_bounding_box('nowhere', 'cat')",
       "script get sprite bound fatal: couldn't find sprite ``cat'' on area ``nowhere''"},
      {"get_sprite_bounding_box('town', 'dog')",
       "script get sprite bound fatal: couldn't find sprite ``dog'' on area ``town''"},
      {"set_sprite_event_filter_counter('town', 'dog', 1)",
       "script set sprite event filter counter fatal: couldn't find sprite ``dog'' on area ``town''"},
      {"spotlight_sprites('nowhere', {})", "script spotlight sprites fatal: couldn't load area ``nowhere''"},
      {"scan_event_triggers('nowhere', 'cat')", "script scan effect triggers fatal: no area ``nowhere''"},
      {"scan_event_triggers('town', 'dog')", "script scan effect triggers fatal: no sprite ``dog''"},
  };
  for (const auto& c : cases) {
    // The braces collect whatever the call returns, so a call that returns nothing leaves #result
    // at 0.
    EXPECT_EQ(run(std::string("result = {") + c.call + "}"), std::string("* ") + c.line + "\n") << c.call;
    EXPECT_EQ(eval("#result"), "0") << c.call;
  }
  // Nothing changed on the way.
  EXPECT_EQ(town->sprites.size(), 1u);
  EXPECT_EQ(body(town, "cat").p[0], 0);
}

TEST_F(ScriptSprites, WithoutAWorldEveryHandlerRefuses) {
  run("add_sprite('town', 'cat')");
  // Only the global is cleared. The world lives on in world_ and is made current again at the end,
  // so its areas are closed under the same conditions as in the other tests.
  cur_world = nullptr;
  const struct {
    const char* call;
    const char* line;
  } cases[] = {
      {"add_sprite('town', 'dog')", "script add sprite fatal: no current world"},
      {"has_sprite('town', 'cat')", "script has sprite fatal: no current world"},
      {"set_mover('town', 'cat', {type = 'spin'})", "script set mover fatal: no current world"},
      {"set_pick('town', 'cat', true)", "script set pick fatal: no current world"},
      {"get_sprite_particle('town', 'cat')", "script get sprite particle fatal: no current world"},
      {"sprite_sprite_distance('town', 'cat', 'cat')",
       "int game::script_sprite_sprite_distance(lua_State*) fatal: no current world"},
      {"get_sprite_bounding_box('town', 'cat')", "script get sprite bound fatal: no current world"},
      {"set_sprite_event_filter_counter('town', 'cat', 1)",
       "script set sprite event filter counter fatal: no current world"},
      {"scan_event_triggers('town', 'cat')", "script scan effect triggers fatal: no current world"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(std::string("result = {") + c.call + "}"), std::string("* ") + c.line + "\n") << c.call;
    EXPECT_EQ(eval("#result"), "0") << c.call;
  }
  cur_world = world_;
}

TEST_F(ScriptSprites, SetMoverInstallsAtOnceAndAnythingButAMoverTableRemovesIt) {
  run("add_sprite('town', 'cat', 1, 1, 1)");
  const ref<sprite> cat = town->find_sprite("cat");
  // The installing call runs with dt 0: the warp puts the body in place at once.
  EXPECT_EQ(run("set_mover('town', 'cat', {type = 'warp', x = 5, y = 6, z = -1, ignore_terrain = true})"), "");
  ASSERT_TRUE(cat->mover);
  EXPECT_EQ(cat->mover->owner, town.get());
  EXPECT_EQ(body(town, "cat").p[0], 5);
  // The table is read from the last argument.
  run("set_mover('town', 'cat', 'extra', {type = 'spin', spin_rate = 1})");
  // Had the string 'extra' been taken for the mover, the sprite would have none now, just as 7
  // removes it below.
  EXPECT_TRUE(cat->mover);

  // Only the unknown type logs a line, and it doesn't keep the old mover either. In the last row
  // nothing follows the sprite's name, so the last argument is 'cat' itself, which is no table.
  const struct {
    const char* call;
    const char* logged;
  } removals[] = {
      {"set_mover('town', 'cat', {type = 'glide'})", "* generate mover fatal: unknown type ``glide''\n"},
      {"set_mover('town', 'cat', 7)", ""},
      {"set_mover('town', 'cat')", ""},
  };
  for (const auto& r : removals) {
    // A new mover for each row; without it the later rows would pass on the removal done by the
    // first.
    run("set_mover('town', 'cat', {type = 'spin'})");
    ASSERT_TRUE(cat->mover);
    EXPECT_EQ(run(r.call), r.logged) << r.call;
    EXPECT_FALSE(cat->mover) << r.call;
  }
}

TEST_F(ScriptSprites, SetRenderableBuildsItAndTakesTheCullRadiusFromItsBox) {
  run("add_sprite('town', 'crate')");
  const ref<sprite> crate = town->find_sprite("crate");
  EXPECT_EQ(run("set_renderable('town', 'crate', {type = 'cube', radius_x = 1, radius_y = 2, radius_z = 2})"), "");
  ASSERT_TRUE(crate->renderable);
  // The distance from the centre to a corner of the box: half sizes 1, 2 and 2 give the square
  // root of 1 + 4 + 4, which is 3.
  EXPECT_DOUBLE_EQ(crate->radius, 3);
  run("t = get_sprite_bounding_box('town', 'crate')");
  EXPECT_EQ(eval("t.ulc_x .. ',' .. t.ulc_y .. ',' .. t.brc_x .. ',' .. t.brc_z"), "-1,-2,1,2");

  // Anything but a renderable table removes it (the sprite keeps its last cull radius).
  const struct {
    const char* call;
    const char* logged;
  } removals[] = {
      {"set_renderable('town', 'crate', {type = 'smoke'})",
       "* generate renderable fatal: unknown renderable type ``smoke''\n"},
      {"set_renderable('town', 'crate', 3)", ""},
      {"set_renderable('town', 'crate')", ""},
  };
  for (const auto& r : removals) {
    // Type 'none' still builds a renderable object, so it can fill the slot before each row
    // empties it.
    run("set_renderable('town', 'crate', {type = 'none'})");
    ASSERT_TRUE(crate->renderable);
    EXPECT_EQ(run(r.call), r.logged) << r.call;
    EXPECT_FALSE(crate->renderable) << r.call;
  }
}

TEST_F(ScriptSprites, InstalledMoversRunWithTheAreasUpdate) {
  run("add_sprite('town', 'boat', 3, 3, 0)");
  run("add_sprite('town', 'gull', 8, 3, 0)");
  run("set_mover('town', 'boat', {type = 'hover', base_altitude = -0.5, layers = {{rate = math.pi, range = 0.25}}})");
  run("set_mover('town', 'gull', {type = 'orbit', center_sprite = 'boat', range_base = 5, altitude_base = -3})");
  for (int frame = 0; frame < 50; ++frame) town->update(nullptr, 0.01);
  // 50 steps of 0.01 make half a second, so the layer has turned by math.pi * 0.5, where the sine
  // is 1, and the boat stands at -0.5 + 0.25 = -0.25. The tolerance takes up the rounding of the
  // added steps.
  EXPECT_NEAR(body(town, "boat").p[2], -0.5 + 0.25 * std::sin(M_PI * 0.5), 1e-9);
  // The gull starts at (8, 3, 0), 5 away from the boat and so already at its range; its height
  // must have begun to move towards -3.
  EXPECT_LT(body(town, "gull").p[2], 0);
  EXPECT_GT(body(town, "gull").p[1], 3) << "circling counter-clockwise round the boat";
}

TEST_F(ScriptSprites, FaceAnglePickAndLayer) {
  run("add_sprite('town', 'cat')");
  const ref<sprite> cat = town->find_sprite("cat");
  run("set_face_angle('town', 'cat', 1.5)");
  EXPECT_EQ(cat->particle->face_angle, 1.5);
  run("set_face_angle('town', 'cat')");
  // A missing angle changes nothing, whereas a missing pick flag below counts as false.
  EXPECT_EQ(cat->particle->face_angle, 1.5);
  run("set_pick('town', 'cat', 0)");
  EXPECT_EQ(cat->pickable, 1) << "0 is true to Lua";
  run("set_pick('town', 'cat')");
  EXPECT_EQ(cat->pickable, 0);
  run("set_layer('town', 'cat', 1.9)");
  // Cut towards zero: 1.9 gives 1, and -0.5 gives 0 where rounding down would give -1.
  EXPECT_EQ(cat->layer, 1);
  run("set_layer('town', 'cat', -0.5)");
  EXPECT_EQ(cat->layer, 0);
}

TEST_F(ScriptSprites, ParticleTablesGoBothWays) {
  run("add_sprite('town', 'cat', 1, 2, 3)");
  particle& cat = body(town, "cat");
  cat.v = {{4, 5, 6}};
  cat.face_angle = 0.5;
  cat.sway_f = {{0, 0, 7}};
  run("t = get_sprite_particle('town', 'cat')");
  // Each coordinate has its own decimal place, 1 + 20 + 300, so mixed up axes would change the
  // number.
  EXPECT_EQ(eval("t.p_x + t.p_y * 10 + t.p_z * 100"), "321");
  EXPECT_EQ(eval("t.v_z"), "6");
  EXPECT_EQ(eval("t.face_angle"), "0.5");
  EXPECT_EQ(eval("t.sway_f_z"), "7");
  EXPECT_EQ(eval("t.radius"), "1");

  // Every listed field is written; a missing key gives 0.
  run("set_sprite_particle('town', 'cat', {p_x = 1})");
  // Only p_x was given, so z falls from 3 to 0 and the radius from 1 to 0. A script that wants to
  // change one field has to get the table, change it and pass all of it back.
  EXPECT_EQ(cat.p[0], 1);
  EXPECT_EQ(cat.p[2], 0);
  EXPECT_EQ(cat.v[0], 0);
  EXPECT_EQ(cat.radius, 0);
  EXPECT_EQ(cat.face_angle, 0);
  EXPECT_EQ(cat.sway_f[2], 0);

  // A value that is not a table changes nothing.
  cat.p = {{8, 8, 8}};
  run("set_sprite_particle('town', 'cat', 'p_x')");
  EXPECT_EQ(cat.p[0], 8);
}

// On the flat, (0, 0) and (3, 4) are 5 apart. With true as the last argument the height difference
// of 5 counts too, which gives the square root of 9 + 16 + 25 = 50. Left out, the flag counts as
// false.
TEST_F(ScriptSprites, Distances) {
  run("add_sprite('town', 'high', 0, 0, 5)");
  run("add_sprite('town', 'low', 3, 4, 0)");
  EXPECT_EQ(eval("sprite_point_distance('town', 'high', 3, 4, 0)"), "5");
  EXPECT_EQ(eval("sprite_point_distance('town', 'high', 3, 4, 0, false)"), "5");
  EXPECT_EQ(eval("sprite_point_distance('town', 'high', 3, 4, 0, true) == math.sqrt(50)"), "true");
  EXPECT_EQ(eval("sprite_sprite_distance('town', 'high', 'low')"), "5");
  EXPECT_EQ(eval("sprite_sprite_distance('town', 'high', 'low', true) == math.sqrt(50)"), "true");
  EXPECT_EQ(eval("sprite_sprite_distance('town', 'high', 'high')"), "0");

  // A missing second sprite is reported with the script's traceback.
  const std::string logged =
      run("function far() return sprite_sprite_distance('town', 'high', 'nobody') end\n"
          "result = {far()}");
  // With position 0, rfind is a starts-with test, so the rest of the traceback isn't fixed. The
  // traceback follows the message without a newline.
  EXPECT_EQ(logged.rfind("* script sprite sprite distance fatal: couldn't find sprite ``nobody''stack traceback:", 0),
            0u)
      << logged;
  EXPECT_NE(logged.find("far"), std::string::npos) << logged;
  EXPECT_EQ(eval("#result"), "0");
}

TEST_F(ScriptSprites, BoundingBoxOfTheRenderableOrTheZeroBox) {
  run("add_sprite('town', 'cat')");
  run("t = get_sprite_bounding_box('town', 'cat')");
  EXPECT_EQ(eval("t.ulc_x .. t.ulc_y .. t.ulc_z .. t.brc_x .. t.brc_y .. t.brc_z"), "000000");
  town->find_sprite("cat")->set_renderable(ref<renderable>(new boxed_renderable));
  run("t = get_sprite_bounding_box('town', 'cat')");
  EXPECT_EQ(eval("t.ulc_x .. ',' .. t.ulc_y .. ',' .. t.ulc_z .. ',' .. t.brc_x .. ',' .. t.brc_y .. ',' .. t.brc_z"),
            "-1,-2,-3,4,5,6");
}

TEST_F(ScriptSprites, EventFilterCounter) {
  run("add_sprite('town', 'cat')");
  run("set_sprite_event_filter_counter('town', 'cat', 0.25)");
  const ref<sprite> cat = town->find_sprite("cat");
  EXPECT_TRUE(cat->event_filter_flag);
  EXPECT_EQ(cat->event_filter_counter, 0.25);
}

// The keys don't matter, as 'owl' under x shows, and Lua lets a number pass for a string, so 7
// becomes "7". A call replaces the earlier set instead of adding to it.
TEST_F(ScriptSprites, SpotlightTakesTheStringsOfTheLastArgument) {
  EXPECT_EQ(run("spotlight_sprites('town', {'cat', 'dog', 7, x = 'owl'})"), "");
  EXPECT_EQ(town->spotlight, (std::set<std::string>{"7", "cat", "dog", "owl"}));
  EXPECT_EQ(run("spotlight_sprites('town', {'cat', true})"),
            "! luahelp getstrings warning: encountered non-string element, skipping\n");
  EXPECT_EQ(town->spotlight, (std::set<std::string>{"cat"}));
  // No table at the end means an empty spotlight and no log line. The set is filled by hand before
  // each call so that the clearing can be seen.
  for (const char* call : {"spotlight_sprites('town', 'cat')", "spotlight_sprites('town')"}) {
    town->spotlight = {"x"};
    EXPECT_EQ(run(call), "") << call;
    EXPECT_TRUE(town->spotlight.empty()) << call;
  }
}

// The cat at (2.5, 2.5) is inside the box and on tile (2, 2), so it meets events b and a, while c
// sits one tile further along x. Two triggers carry b, yet it is listed once, and the result is in
// alphabetical order, not in the order the triggers were added.
TEST_F(ScriptSprites, ScanEventTriggersListsTheEventsInOrder) {
  run("add_sprite('town', 'cat', 2.5, 2.5, 0)");
  {
    log_capture quiet;
    for (const char* t : {"{type = 'box', event_type = 'b', ulc_x = 0, ulc_y = 0, brc_x = 5, brc_y = 5}",
                          "{type = 'tile', event_type = 'a', center_x = 2, center_y = 2}",
                          "{type = 'tile', event_type = 'b', center_x = 2.9, center_y = 2.1}",
                          "{type = 'tile', event_type = 'c', center_x = 3, center_y = 2}"}) {
      // Leaves the trigger's table on top of the stack for create to read. It is an assert because
      // a failed chunk would leave an error message there instead. The pop keeps the stack level
      // for the next round.
      ASSERT_EQ(luaL_dostring(L, (std::string("return ") + t).c_str()), LUA_OK);
      town->add_trigger(trigger::create(town.get(), "t", L));
      lua_pop(L, 1);
    }
  }
  run("result = scan_event_triggers('town', 'cat')");
  EXPECT_EQ(eval("#result .. result[1] .. result[2]"), "2ab");
}

}  // namespace
