// The play-mode globals from scripts: mode switches with the modes' own
// script calls, the explore camera, lens effects of both modes, screen
// transitions and key states, with and without the world and the modes.
#include <gtest/gtest.h>

#include <string>

#include "lenseffect_alphatint.h"
#include "lenseffect_wavy.h"
#include "play_explore.h"
#include "play_story.h"
#include "playcontroller.h"
#include "playmode_env.h"

namespace {

// Gives Lua a table for the title, explore and story modes whose open and close functions note
// their calls, so a test can read a mode switch as text. The tests then compare what scripts
// report with the mode objects themselves.
class ScriptApiPlaymodes : public playmode_env {
 protected:
  void SetUp() override {
    playmode_env::SetUp();
    // A fatal check that fails in the base set-up returns from that function alone, so without
    // this line the code below would go on with a half-built environment.
    if (HasFatalFailure()) return;
    // The tables must exist before init_playmodes, which opens the title at once. The closures
    // look up seen at the time of the call, so they go on working after the list is replaced.
    run("seen = {} function note(text) seen[#seen + 1] = text end"
        " local function table_of(name) return {open = function() note(name .. ' open') end,"
        "   close = function() note(name .. ' close') end} end"
        " title_ui = table_of('title') explore = table_of('explore') story = table_of('story')");
    log_capture quiet;
    init_playmodes(L);  // the title is current
  }
  void TearDown() override {
    cur_playmode = playmode_none;
    playmode_env::TearDown();
  }
  // Returns the calls noted since the last time and empties the list, so each check sees the calls
  // of its own step.
  std::string seen() {
    std::string text = eval("table.concat(seen, ', ')");
    run("seen = {}");
    return text;
  }
};

TEST_F(ScriptApiPlaymodes, SetPlaymodeClosesOneModeAndOpensTheNext) {
  EXPECT_EQ(seen(), "title open");
  struct step {
    const char* chunk;
    int mode;
    const char* calls;
    const char* log;
  } steps[] = {
      {"set_playmode('explore')", playmode_explore, "title close, explore open", ""},
      {"set_playmode('explore')", playmode_explore, "", ""},
      {"set_playmode('story')", playmode_story, "explore close, story open", ""},
      // An unknown name leaves the current mode as it is.
      {"set_playmode('Title')", playmode_story, "", "* script set playmode fatal: unknown play mode ``Title''\n"},
      {"set_playmode()", playmode_story, "", "* script set playmode fatal: unknown play mode ``''\n"},
      {"set_playmode('build')", playmode_build, "story close", ""},
      {"set_playmode('title')", playmode_title, "title open", ""},
  };
  for (const step& s : steps) {
    // The chunk has to run first, as the two checks below look at what it changed.
    EXPECT_EQ(run(s.chunk), s.log) << s.chunk;
    EXPECT_EQ(cur_playmode, s.mode) << s.chunk;
    EXPECT_EQ(seen(), s.calls) << s.chunk;
  }
}

TEST_F(ScriptApiPlaymodes, ExploreLensEffectsByName) {
  play_explore& mode = *get_explore_mode();
  run("add_lenseffect('eyes', {type = 'blink'}) add_lenseffect('eyes', {type = 'alphatint'})");
  // The second effect of the same name takes the place of the first, so one entry is left.
  ASSERT_EQ(mode.lenseffects.size(), 1u);
  EXPECT_TRUE(dynamic_cast<lenseffect_alphatint*>(mode.lenseffects["eyes"].get()) != nullptr);
  EXPECT_EQ(eval("has_lenseffect('eyes')"), "true");
  // Deleting a name that is not there is silent.
  EXPECT_EQ(run("del_lenseffect('nothing')"), "");
  EXPECT_EQ(eval("has_lenseffect('nothing')"), "false");
  // A table the factory cannot build removes what was there.
  EXPECT_EQ(run("add_lenseffect('eyes', {type = 'fog'})"), "* generate lenseffect fatal: unknown type ``fog''\n");
  EXPECT_EQ(eval("has_lenseffect('eyes')"), "false");
  run("add_lenseffect('eyes', {type = 'none'})");
  // A missing table counts as a failed build too, and again the entry under that name is removed.
  EXPECT_EQ(run("add_lenseffect('eyes')"), "* generate lenseffect fatal: not a table\n");
  EXPECT_TRUE(mode.lenseffects.empty());
  run("add_lenseffect('rain', {type = 'none'}) del_lenseffect('rain')");
  EXPECT_TRUE(mode.lenseffects.empty());
}

TEST_F(ScriptApiPlaymodes, TheStoryLensEffectAndSkyFlag) {
  play_story& mode = *get_story_mode();
  run("add_story_lenseffect({type = 'blink'}) add_story_lenseffect({type = 'wavy'})");
  // The story mode has a single slot without names, so the later effect replaces the earlier one.
  EXPECT_TRUE(dynamic_cast<lenseffect_wavy*>(mode.lenseffect.get()) != nullptr);
  run("del_story_lenseffect()");
  EXPECT_FALSE(mode.lenseffect);
  run("add_story_lenseffect({type = 'none'})");
  EXPECT_EQ(run("add_story_lenseffect(7)"), "* generate lenseffect fatal: not a table\n");
  // As with the named effects, a failed build empties the slot instead of keeping the old effect.
  EXPECT_FALSE(mode.lenseffect);
  run("set_story_show_sky_flag(0)");  // a number is true
  EXPECT_TRUE(mode.show_sky_flag);
  // A missing argument reads as false.
  run("set_story_show_sky_flag()");
  EXPECT_FALSE(mode.show_sky_flag);
}

TEST_F(ScriptApiPlaymodes, TheCameraFollowsShakesAndReports) {
  play_explore& mode = *get_explore_mode();
  ref<area> a = add_area("vale");
  ref<sprite> player = add_square(a, "player", {{30, 20, 0}});
  EXPECT_EQ(run("set_cur_track('player')"), "");
  EXPECT_EQ(mode.camera.tracked, player);
  EXPECT_EQ(run("set_cur_track('ghost')"), "* script set cur track fatal: couldn't find sprite ``ghost''\n");
  // The failed lookup leaves the camera on the sprite it followed before.
  EXPECT_EQ(mode.camera.tracked, player);
  run("warp_camera()");
  // Warping puts the centre on the followed sprite at once, here at the player's x of 30, without
  // an update in between.
  EXPECT_EQ(mode.camera.center[0], 30);
  run("clear_cur_track()");
  EXPECT_FALSE(mode.camera.tracked);

  // Amplitudes without frequencies keep the phases where they are.
  mode.camera.shake_phase = {{1, 2, 0}};
  run("set_camera_shaking(1, 3)");
  mode.camera.update(0.1);
  // The frequencies left out read as 0, so 0.1 seconds add nothing to the phase.
  EXPECT_EQ(mode.camera.shake_phase[0], 1);
  run("x, y, z = get_camera_center()");
  const vecco<double, 3> eye = mode.camera.eye_position();
  // Read as a number straight from the Lua state, because the text that eval gives could lose
  // digits in an exact comparison.
  lua_getglobal(L, "y");
  EXPECT_EQ(lua_tonumber(L, -1), eye[1]);
  lua_pop(L, 1);
  // The shake shifts the eye by amplitude times the sine of the phase, on each axis for itself: 1
  // * sin(1) in x and 3 * sin(2) in y.
  EXPECT_DOUBLE_EQ(eye[0], mode.camera.clamped_center[0] + std::sin(1.0));
  EXPECT_DOUBLE_EQ(eye[1], mode.camera.clamped_center[1] + 3 * std::sin(2.0));
  EXPECT_EQ(eval("select('#', get_camera_center())"), "3");
  run("set_camera_shaking(0, 0, 0, 0)");
  mode.camera.update(0.1);
  // With amplitude 0 the phases no longer matter and the eye is back on the clamped centre.
  EXPECT_EQ(mode.camera.eye_position()[0], mode.camera.clamped_center[0]);

  // Without a current area nothing is followed.
  cur_world->cur_area.release();
  EXPECT_EQ(run("set_cur_track('player')"), "* script set cur track fatal: couldn't find sprite ``player''\n");
  EXPECT_FALSE(mode.camera.tracked);
}

TEST_F(ScriptApiPlaymodes, TransitionsRunUntilDone) {
  run("set_trans({type = 'blackout'})");
  EXPECT_EQ(eval("is_trans()"), "true");
  run("set_trans({type = 'none'})");
  // The transition still counts as running, since it is the world's update that finds it done and
  // drops it.
  EXPECT_EQ(eval("is_trans()"), "true");
  cur_world->update(nullptr, 0.01);  // "none" is done at once
  EXPECT_EQ(eval("is_trans()"), "false");
  EXPECT_EQ(run("set_trans({type = 'wipe'})"), "* generate trans fatal: unknown type ``wipe''\n");
  // A type that cannot be built leaves the world without a transition.
  EXPECT_FALSE(cur_world->trans);
}

TEST_F(ScriptApiPlaymodes, WithoutAWorldOrAModeNothingIsTouched) {
  // The world is set aside, not closed, so that it can be put back unchanged for the rest of the
  // test and the teardown.
  world* w = cur_world;
  cur_world = nullptr;
  EXPECT_EQ(run("set_trans({type = 'none'})"), "* script set trans fatal: no current world\n");
  EXPECT_EQ(run("t = is_trans()"), "* script is trans fatal: no current world\n");
  EXPECT_EQ(eval("t"), "false");
  EXPECT_EQ(run("set_cur_track('player')"), "* script set cur track fatal: couldn't find sprite ``player''\n");
  {
    // What the camera logs without a world is left open here; the call just has to return.
    log_capture quiet;
    run("warp_camera()");
  }
  cur_world = w;

  // No mode may be current when the mode objects are freed. After that the explore and story calls
  // find no mode to work on.
  cur_playmode = playmode_none;
  free_playmodes();
  struct missing {
    const char* chunk;
    const char* line;
  } cases[] = {
      {"add_lenseffect('a', {type = 'none'})", "* script add lenseffect fatal: no explore mode\n"},
      {"h = has_lenseffect('a')", "* script has lenseffect fatal: no explore mode\n"},
      {"x = get_camera_center()", "* script get camera center fatal: no explore mode\n"},
      {"warp_camera()", "* script warp camera fatal: no explore mode\n"},
      {"add_story_lenseffect({type = 'none'})", "* script add story lenseffect fatal: no story mode\n"},
      {"set_story_show_sky_flag(true)", "* script set story show sky flag fatal: no story mode\n"},
  };
  for (const missing& m : cases) EXPECT_EQ(run(m.chunk), m.line) << m.chunk;
  // has_lenseffect still answers false without a mode, while get_camera_center returns nothing,
  // which leaves x at nil.
  EXPECT_EQ(eval("h"), "false");
  EXPECT_EQ(eval("x"), "nil");
}

TEST_F(ScriptApiPlaymodes, TheAutomapperFollowsThePlayerWhileExploring) {
  play_explore& mode = *get_explore_mode();
  ref<area> a = add_area("vale");
  ref<sprite> player = add_square(a, "player", {{20.5, 20.5, 0}});
  // Before an automapper is set the text is empty, which differs from a blank map of 2401 question
  // marks.
  EXPECT_EQ(eval("get_automapper_rep()"), "");
  run("set_automapper(0, '')");
  const std::string unexplored(49 * 49, '?');
  EXPECT_EQ(eval("get_automapper_rep()"), unexplored);
  // The text holds the map row by row, so tile (20, 20) is at 20 + 49 * 20 = 1000. It is fetched
  // again on each call and shows the map as it is now.
  auto tile = [&](int x, int y) { return eval("get_automapper_rep()")[static_cast<size_t>(x + 49 * y)]; };
  mode.update(0.02);
  // One update marks the tile the player stands on.
  EXPECT_EQ(tile(20, 20), '.');
  const std::string first = eval("get_automapper_rep()");

  // Paused, the map stands still; without a player it goes on where it was.
  run("explore.pause_flag = true");
  mode.update(0.02);
  EXPECT_EQ(eval("get_automapper_rep()"), first);
  run("explore.pause_flag = false");
  a->del_sprite(player);
  mode.update(0.02);
  // With the player gone the update still explores, from the last known position of 20.5, so the
  // text grows beyond the first one.
  EXPECT_NE(eval("get_automapper_rep()"), first);
  EXPECT_EQ(mode.automapper->position[0], 20.5);

  // A text restores the map; without a current area the old map stays.
  std::string rep = unexplored;
  // Index 0 is tile (0, 0), a corner that was still unexplored, so an X there can only come from
  // the restored text.
  rep[0] = 'X';
  run("set_automapper(0, '" + rep + "')");
  EXPECT_EQ(tile(0, 0), 'X');
  cur_world->cur_area.release();
  EXPECT_EQ(run("set_automapper(0, '')"), "* play explore set automapper fatal: no cur area\n");
  EXPECT_EQ(tile(0, 0), 'X');
  world* w = cur_world;
  cur_world = nullptr;
  EXPECT_EQ(run("set_automapper(0, '')"), "* script set automapper fatal: no current world\n");
  cur_world = w;
  EXPECT_EQ(tile(0, 0), 'X');
}

TEST_F(ScriptApiPlaymodes, AutomapFillsOfAnArea) {
  add_area("vale");
  run("rep = get_automap_fill('vale', 20, 20, 0, '')");
  EXPECT_EQ(eval("#rep"), "2401");
  // Lua counts characters from 1, hence the + 1 on top of the row by row index.
  EXPECT_EQ(eval("rep:sub(20 + 49 * 20 + 1, 20 + 49 * 20 + 1)"), ".");
  EXPECT_EQ(eval("rep:sub(1, 1)"), "?");
  // A text of the wrong length is refused by the map, which is filled all the same.
  EXPECT_EQ(run("again = get_automap_fill('vale', 20, 20, 0, 'X.')"),
            "* automap init from rep fatal: wrong number of chars in rep\n");
  EXPECT_EQ(eval("again == rep"), "true");
  // The area is looked up before the coordinates are needed, so the name alone is enough to reach
  // this failure.
  EXPECT_EQ(run("none = get_automap_fill('cave')"),
            "* int game::script_get_automap_fill(lua_State*) fatal: can't find area ``cave''\n");
  EXPECT_EQ(eval("none"), "nil");
}

TEST_F(ScriptApiPlaymodes, KeyStatesFromThePlayController) {
  // Reports the A key as held and the others as up, so the answers do not depend on a real
  // keyboard.
  class held : public playcontroller {
   public:
    bool is_key_down(int scancode) override { return scancode == SDL_SCANCODE_A; }
  } controller;
  playcontroller* saved = playcontroller_instance;
  playcontroller_instance = &controller;
  EXPECT_EQ(eval("get_key_state('A')"), "true");
  EXPECT_EQ(eval("get_key_state('B')"), "false");
  log_capture log;
  EXPECT_EQ(eval("get_key_state('a')"), "false");  // scancode names are upper case
  // An unknown key name is logged and counts as a key that is not down.
  EXPECT_EQ(log.text(), "* get sdl key from key name fatal: couldn't find key ``a''\n");
  // The former controller goes back before the local one ends with the test.
  playcontroller_instance = saved;
}

}  // namespace
