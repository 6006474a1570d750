// The explore mode against a real world, scripts and window: its script
// calls, the world-step loop with its pause and time factor, the camera's
// targets, input, lens effects and the two ways of picking a sprite.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "play_explore.h"
#include "playmode_env.h"
#include "sprite_probes.h"

namespace {

constexpr double pi = 3.141592653589793;

// Makes the named area current, from a script.
int test_switch(lua_State* L) {
  cur_world->set_cur_area(luaL_checkstring(L, 1));
  return 0;
}

class lens_probe : public lenseffect {
 public:
  lens_probe(probe_calls& log, std::string name, double order) : log_(log), name_(std::move(name)), order_(order) {}
  void update(double dt) override { log_.add(name_ + " update " + std::to_string(dt)); }
  void draw() override { log_.add(name_ + " draw"); }
  double order() override { return order_; }

 private:
  probe_calls& log_;
  std::string name_;
  double order_;
};

class PlayExplore : public playmode_env {
 protected:
  void SetUp() override {
    playmode_env::SetUp();
    if (HasFatalFailure()) return;
    lua_register(L, "test_switch", test_switch);
    run("seen = {} function note(text) seen[#seen + 1] = text end");
  }
  // Makes the mode as a reset does, after the scripts have set `explore` up.
  play_explore& make(const std::string& explore_table = "explore = {}") {
    run(explore_table);
    explore_mode = new play_explore;
    explore_mode->init(L);
    return *get_explore_mode();
  }
  std::string seen() { return eval("table.concat(seen, ', ')"); }
  // A sprite whose mover logs the time step it is given.
  ref<sprite> add_walker(const ref<area>& a, const std::string& name) {
    ref<sprite> s = sprite::create(a.get(), name, {{10, 10, 0}});
    s->set_mover(ref<mover>(new probe_mover(calls_)));
    a->add_sprite(s);
    calls_.calls.clear();
    return s;
  }
  // The probe renderables note their updates too; these tests look at drawing.
  void drop_renderable_updates() {
    auto& c = calls_.calls;
    c.erase(std::remove(c.begin(), c.end(), "late update"), c.end());
  }
  probe_calls calls_;
};

using list = std::vector<std::string>;

TEST_F(PlayExplore, InitOpenAndCloseCallTheScriptsOnce) {
  play_explore& mode = make(
      "explore = {init = function() note('init') end, open = function() note('open') end,"
      " close = function() note('close') end}");
  EXPECT_EQ(eval("type(explore_dt)"), "table");
  EXPECT_EQ(mode.view_angle, pi / 2);
  log_capture log;
  mode.open();
  mode.open();
  mode.close();
  mode.close();
  EXPECT_EQ(seen(), "init, open, close");
  EXPECT_EQ(log.text(), "* play explore open fatal: already open\n* play explore close fatal: not open\n");
}

TEST_F(PlayExplore, PauseAndTimeFactorAsAScriptedSequence) {
  play_explore& mode = make(
      "explore = {time_factor = 0.5, view_altitude = 10,"
      " update = function(dt) note('update ' .. dt) end, mousemotion = function() note('motion') end}");
  ref<area> a = add_area("vale");
  add_walker(a, "player");
  probe_calls lens;
  mode.add_lenseffect("rain", ref<lenseffect>(new lens_probe(lens, "rain", 0)));

  mode.update(0.2);
  EXPECT_EQ(seen(), "update 0.1, motion");
  EXPECT_EQ(calls_.calls, (list{"mover 0.100000"}));
  // The camera eases by the whole step.
  const double altitude = 10 * (1 - std::pow(0.975, 90 * 0.2));
  EXPECT_NEAR(mode.camera.get_altitude(), altitude, 1e-12);
  EXPECT_EQ(lens.calls, (list{"rain update 0.200000"}));

  run("seen = {} explore.pause_flag = true");
  calls_.calls.clear();
  mode.update(0.2);
  EXPECT_EQ(seen(), "motion");
  EXPECT_TRUE(calls_.calls.empty());
  EXPECT_EQ(mode.camera.get_altitude(), altitude);
  EXPECT_EQ(lens.calls.size(), 2u);

  // Only a boolean pauses; without the table both keep their defaults.
  run("seen = {} explore.pause_flag = 1");
  mode.update(0.2);
  EXPECT_EQ(seen(), "update 0.1, motion");
  run("saved = explore explore = nil");
  calls_.calls.clear();
  {
    log_capture quiet;
    mode.update(0.2);
  }
  EXPECT_EQ(calls_.calls, (list{"mover 0.200000"}));
  run("explore = saved");
}

TEST_F(PlayExplore, AnAreaChangeRunsTheStepAgainWithTheSameTime) {
  play_explore& mode = make(
      "explore = {update = function(dt) note('update ' .. dt)"
      " if switch_to then test_switch(switch_to) switch_to = nil end end}");
  ref<area> a = add_area("vale");
  ref<area> b = add_area("cave", false);
  add_walker(a, "a");
  add_walker(b, "b");
  run("switch_to = 'cave'");
  {
    log_capture quiet;
    mode.update(0.04);
  }
  EXPECT_EQ(seen(), "update 0.04, update 0.04");
  EXPECT_EQ(calls_.calls, (list{"mover 0.040000", "mover 0.040000"}));
  EXPECT_EQ(cur_world->cur_area, b);
}

TEST_F(PlayExplore, TwoAreasSwitchingBackAndForthCannotHoldTheFrame) {
  play_explore& mode = make(
      "flip = false explore = {update = function(dt) note('u') flip = not flip"
      " test_switch(flip and 'cave' or 'vale') end}");
  add_area("vale");
  add_area("cave", false);
  log_capture log;
  mode.update(0.04);
  EXPECT_EQ(seen(), "u, u, u, u, u, u, u, u, u");  // the first step and eight more
  EXPECT_NE(log.text().find("! play explore update warning: the current area changed in each of 9 steps; ending "
                            "this frame's steps\n"),
            std::string::npos)
      << log.text();
}

TEST_F(PlayExplore, WithoutACurrentAreaOneStepRunsAndMayMakeOne) {
  play_explore& mode = make("explore = {update = function(dt) note('u') if pick then test_switch(pick) end end}");
  {
    log_capture log;
    mode.update(0.04);
    EXPECT_EQ(seen(), "u");
    EXPECT_NE(log.text().find("* play explore grab camera vars fatal: no cur area\n"), std::string::npos);
  }
  add_area("vale", false);
  run("seen = {} pick = 'vale'");
  {
    log_capture quiet;
    mode.update(0.04);
  }
  // The first step made an area current; the second steps it.
  EXPECT_EQ(seen(), "u, u");
}

TEST_F(PlayExplore, WithoutAWorldTheUpdateOnlyLogs) {
  play_explore& mode = make("explore = {update = function() note('u') end, mousemotion = function() note('m') end}");
  world* w = cur_world;
  cur_world = nullptr;
  log_capture log;
  mode.update(0.1);
  cur_world = w;
  EXPECT_EQ(log.text(), "* play explore update fatal: no current world\n");
  EXPECT_EQ(seen(), "");
}

TEST_F(PlayExplore, TheCameraTakesItsTargetsFromTheTable) {
  play_explore& mode = make(
      "explore = {view_altitude = 12, view_angle = 0.5, view_center_x = 20, view_center_y = 30, view_center_z = 1,"
      " tilt_angle = 0.25, is_player_inside = 'unknown'}");
  add_area("vale");
  mode.update(0.02);
  EXPECT_EQ(mode.camera.target_angle, pi / 2);
  EXPECT_EQ(mode.camera.target_altitude, 12);
  EXPECT_EQ(mode.camera.target_center[1], 30);
  EXPECT_EQ(mode.camera.target_tilt, 0.25);
  EXPECT_EQ(eval("explore.is_player_inside"), "false");

  run("explore.view_center_x = 40 explore.view_angle = 0.25");
  const vecco<double, 3> eye = mode.camera.eye_position();
  mode.warp_camera();
  EXPECT_EQ(mode.camera.center[0], 40);
  EXPECT_EQ(mode.camera.get_angle(), pi / 4);
  EXPECT_EQ(mode.camera.angular_velocity, 0);
  // The eye, and the listener with it, move at the next update.
  EXPECT_EQ(mode.listener.x, eye[0]);

  run("saved = explore explore = 5");
  log_capture log;
  mode.warp_camera();
  EXPECT_EQ(log.text(), "! play explore grab camera vars warning: ``explore'' is not a global table\n");
  EXPECT_EQ(mode.camera.center[0], 40);
  run("explore = saved");
}

TEST_F(PlayExplore, KeysAndTheMouseReachTheScripts) {
  play_explore& mode = make(
      "explore = {view_altitude = 12, view_center_x = 24, view_center_y = 24,"
      " keydown = function(k) note('down ' .. k) end, keypressed = function(k) note('up ' .. k) end,"
      " mousemotion = function(x, y, z) note('motion') end,"
      " mousebutton = function(b, down) note('button ' .. b .. ' ' .. tostring(down)) end}");
  add_area("vale");
  mode.update(0.02);
  mode.warp_camera();
  mode.update(0);
  mode.render();
  run("seen = {}");
  auto send = [&](SDL_Event e) { EXPECT_FALSE(mode.handle_event(&e)); };
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_a;
  send(e);
  e.key.repeat = 1;
  send(e);  // an auto-repeat is one more key down
  e.type = SDL_KEYUP;
  send(e);
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = 40;
  motion.motion.y = 12;
  send(motion);
  SDL_Event button{};
  button.type = SDL_MOUSEBUTTONDOWN;
  button.button.button = 3;
  send(button);
  button.type = SDL_MOUSEBUTTONUP;
  send(button);
  EXPECT_EQ(seen(), "down a, down a, up a, motion, button 3 true, button 3 false");
  EXPECT_EQ(mode.mouse_pos[0], 40);
  EXPECT_EQ(mode.mouse_pos[1], 12);
  // The point under the mouse on the plane of the camera's target.
  vecco<double, 3> expected;
  mode.render_state.unproject(expected, 40, 12, mode.render_state.target[2]);
  EXPECT_EQ(mode.mouse_world_pos[0], expected[0]);
  EXPECT_EQ(mode.mouse_world_pos[1], expected[1]);
  // Right of and above the middle of the view.
  EXPECT_GT(expected[0], 24);
  EXPECT_LT(expected[1], 24);

  // A key without a name gives the empty text.
  run("seen = {}");
  log_capture log;
  SDL_Event odd{};
  odd.type = SDL_KEYDOWN;
  odd.key.keysym.sym = 0x7ffffff0;
  send(odd);
  EXPECT_EQ(seen(), "down ");
  EXPECT_NE(log.text().find('*'), std::string::npos);
}

TEST_F(PlayExplore, LensEffectsByNameDrawnByOrderBetweenTheScenePasses) {
  play_explore& mode = make();
  ref<area> a = add_area("vale");
  // A sprite of the late layer draws in pass 3 and again in pass 8, after the effects.
  ref<sprite> late = sprite::create(a.get(), "late", {{24, 24, 0}});
  late->set_renderable(ref<renderable>(new probe_renderable(calls_, "late")));
  late->set_layer(1);
  a->add_sprite(late);
  mode.add_lenseffect("b_tint", ref<lenseffect>(new lens_probe(calls_, "b_tint", 0.3)));
  mode.add_lenseffect("a_wave", ref<lenseffect>(new lens_probe(calls_, "a_wave", 0.1)));
  mode.add_lenseffect("c_rain", ref<lenseffect>(new lens_probe(calls_, "c_rain", 0.0)));
  mode.add_lenseffect("d_rain", ref<lenseffect>(new lens_probe(calls_, "d_rain", 0.0)));
  mode.update(0.02);
  drop_renderable_updates();
  EXPECT_EQ(calls_.calls, (list{"a_wave update 0.020000", "b_tint update 0.020000", "c_rain update 0.020000",
                                "d_rain update 0.020000"}));
  calls_.calls.clear();
  mode.render();
  EXPECT_EQ(calls_.calls,
            (list{"late render 400", "c_rain draw", "d_rain draw", "a_wave draw", "b_tint draw", "late render 400"}));

  // Replacing and removing by name; an empty handle never stays.
  mode.add_lenseffect("a_wave", ref<lenseffect>(new lens_probe(calls_, "new_wave", 0.1)));
  mode.add_lenseffect("c_rain", ref<lenseffect>());
  mode.add_lenseffect("nothing", ref<lenseffect>());
  EXPECT_FALSE(mode.has_lenseffect("c_rain"));
  EXPECT_FALSE(mode.has_lenseffect("nothing"));
  EXPECT_EQ(mode.lenseffects.size(), 3u);
  calls_.calls.clear();
  mode.update(0.02);
  drop_renderable_updates();
  EXPECT_EQ(calls_.calls.front(), "new_wave update 0.020000");
}

TEST(ExploreSelection, TheNearestNamedRecordWinsAndTheWalkStaysInTheBuffer) {
  struct walk_case {
    const char* what;
    std::vector<uint32_t> buffer;
    int hits;
    int id;
  } cases[] = {
      {"none", {}, 0, -1},
      {"one", {1, 50, 60, 400}, 1, 400},
      {"the nearer", {1, 90, 95, 400, 1, 30, 40, 401, 1, 60, 61, 100}, 3, 401},
      {"equal depths: the later", {1, 30, 40, 400, 1, 30, 35, 401}, 2, 401},
      {"a sprite behind a terrain", {1, 20, 90, 100, 1, 70, 80, 402}, 2, 100},
      {"the deepest unsigned depth still counts", {1, 0xffffffffu, 0xffffffffu, 403}, 1, 403},
      {"name 0 is nothing", {1, 10, 10, 0, 1, 50, 50, 404}, 2, 404},
      {"hits beyond the records", {1, 10, 10, 405}, 9, 405},
      {"a record cut by the end", {1, 10, 10, 406, 5, 1, 1, 407}, 2, 406},
  };
  for (const walk_case& c : cases)
    EXPECT_EQ(play_explore::nearest_selection_name(c.buffer.data(), static_cast<int>(c.buffer.size()), c.hits), c.id)
        << c.what;

  // An overflow (-1): the whole buffer of full records is walked, no further.
  std::vector<uint32_t> full(1024);
  for (size_t r = 0; r < 256; ++r) {
    full[4 * r] = 1;
    full[4 * r + 1] = r == 100 ? 5 : 1000;
    full[4 * r + 3] = 400 + static_cast<uint32_t>(r);
  }
  EXPECT_EQ(play_explore::nearest_selection_name(full.data(), 1024, -1), 500);
}

class ExplorePicking : public PlayExplore {
 protected:
  void SetUp() override {
    PlayExplore::SetUp();
    if (HasFatalFailure()) return;
    play_explore& mode = make("explore = {view_altitude = 12, view_center_x = 24, view_center_y = 24}");
    area_ = add_area("vale");
    add_square(area_, "far", {{24, 300, 0}});  // out of sight
    mode.update(0.02);
    mode.warp_camera();
    mode.update(0);
    mode.render();  // the render state's matrices, for unprojecting and the selection pass
  }
  // A square centred on the world point under the pixel (x, row from the top).
  ref<sprite> square_at(const std::string& name, int x, int row, double half = 0.5) {
    vecco<double, 3> at;
    get_explore_mode()->render_state.unproject(at, x + 0.5, row + 0.5, 0);
    return add_square(area_, name, {{at[0], at[1], 0}}, half);
  }
  std::string pick_at(int x, int row, bool select) {
    play_explore& mode = *get_explore_mode();
    mode.select_picking = select;
    mode.mouse_pos = {{static_cast<double>(x), static_cast<double>(row), 0}};
    ref<sprite> s = mode.pick_sprite();
    return s ? s->name : "";
  }
  ref<area> area_;
};

TEST_F(ExplorePicking, BothMethodsFindTheSpriteUnderTheMouse) {
  square_at("left", 16, 32);
  square_at("right", 48, 20);
  for (bool select : {false, true}) {
    EXPECT_EQ(pick_at(16, 32, select), "left") << select;
    EXPECT_EQ(pick_at(48, 20, select), "right") << select;
    EXPECT_EQ(pick_at(32, 60, select), "") << select;
  }
}

TEST_F(ExplorePicking, TheColourIdIsThePixelUnderTheMouse) {
  // A square over the top rows: a click on the top row reads that row, not
  // the one above it, which is outside the window.
  square_at("corner", 3, 0, 0.5);
  play_explore& mode = *get_explore_mode();
  EXPECT_EQ(pick_at(3, 0, false), "corner");
  // The pick pass is drawn flat: sprite 1 has the colour (145, 1, 0).
  const std::array<int, 3> at = rgb(3, size - 1);
  EXPECT_EQ(at, (std::array<int, 3>{145, 1, 0}));
  EXPECT_FALSE(mode.render_state.select_flag);
}

TEST_F(ExplorePicking, AtEqualDepthsTheLaterSpriteIsPicked) {
  square_at("under", 30, 30, 2);
  square_at("over", 30, 30, 2);
  EXPECT_EQ(pick_at(30, 30, true), "over");
  EXPECT_EQ(pick_at(30, 30, false), "over");
}

TEST_F(ExplorePicking, TheScriptGetsTheNameOrTheEmptyText) {
  square_at("left", 16, 32);
  get_explore_mode()->mouse_pos = {{16, 32, 0}};
  EXPECT_EQ(eval("pick_sprite()"), "left");
  get_explore_mode()->mouse_pos = {{32, 60, 0}};
  EXPECT_EQ(eval("'[' .. pick_sprite() .. ']'"), "[]");
  // Never nil, also without a world.
  get_explore_mode()->mouse_pos = {{16, 32, 0}};
  delete cur_world;
  cur_world = nullptr;
  EXPECT_EQ(eval("'[' .. pick_sprite() .. ']'"), "[]");
}

TEST_F(ExplorePicking, NothingWithoutACurrentArea) {
  square_at("left", 16, 32);
  cur_world->cur_area.release();
  EXPECT_EQ(pick_at(16, 32, false), "");
  EXPECT_EQ(pick_at(16, 32, true), "");
}

}  // namespace
