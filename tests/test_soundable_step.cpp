// Step soundables: the five pitched variants of a profile, the surface
// under the source (terrain, block type, barrier), the step interval with
// and without the altitude steps.
#include <gtest/gtest.h>

#include "area.h"
#include "blocklabel.h"
#include "folders.h"
#include "soundable_fixture.h"
#include "soundable_step.h"
#include "terrain.h"
#include "world.h"

namespace {

// One small area holds each kind of ground on cells of its own, so a test picks a surface just by
// where it puts the source. Cells that the road, the bog, the house and the boat leave uncovered
// are grass.
class SoundableStep : public soundable_test {
 protected:
  void SetUp() override {
    soundable_test::SetUp();
    for (const char* name : {"step/soft", "step/tap", "step/knock", "step/creak", "step/plank"}) sound(name);
    // The third argument is the rate and the fifth the volume: creak's 2 and 0.5 are heard below
    // as rate 2 and volume 0.125, a quarter of the 0.5.
    soundable_step::add_profile_layer("grass", "soft", 1, 0, 1, 0);
    soundable_step::add_profile_layer("stone", "tap", 1, 0, 1, 0);
    soundable_step::add_profile_layer("wood", "knock", 1, 0, 1, 0);
    soundable_step::add_profile_layer("wood", "creak", 2, 0, 0.5, 0);
    soundable_step::add_profile_layer("planks", "plank", 1, 0, 1, 0);

    open_vale(8);
    add_terrain("meadow", "{step_sample = 'grass', init_altitude = 0}");
    ref<terrain> road = add_terrain("road", "{step_sample = 'stone', init_altitude = 1}");
    // Smaller altitudes are higher, and the highest terrain is the surface: at -0.25 the road
    // covers the meadow's 0, and at its initial 1 it stays hidden below it.
    for (int y = 0; y < 8; ++y) road->set_altitude(1, y, -0.25);  // the road is column 1
    add_terrain("bog", "{init_altitude = 1}")->set_altitude(6, 6, -1);
    vale_->refresh_terrasurfs();
    run("add_blockgrid('vale', 'house', {air = {walkthrough_flag = true}, "
        "floor = {floor_flag = true, step_sample = 'wood'}, bare = {floor_flag = true}})");
    // One floor block at (4, 4) and one of a type without a step sample at (5, 4).
    ref<blockgrid> house = vale_->find_blockgrid("house");
    house->stack_at(4, 4) = {blockgrid::block{house->find_type("floor")}};
    house->stack_at(5, 4) = {blockgrid::block{house->find_type("bare")}};
    for (int x : {4, 5}) vale_->blocksurf->refresh_point(vale_->blockgrids, x, 4);
    boat_ = sprite::create(vale_.get(), "boat", {{0, 0, 0}});
    vale_->add_sprite(boat_);
    boat_->set_step_soundable_profile("planks");
    run("inc_barrier('vale', 3, 6, 0, 'boat', 'deck')");
  }
  void TearDown() override {
    boat_.release();
    soundable_test::TearDown();
  }
  ref<terrain> add_terrain(const std::string& name, const std::string& settings) {
    // The added return makes the chunk leave the settings table on top of the Lua stack, where
    // terrain::create reads it; the pop then takes it off.
    luaL_dostring(L, ("return " + settings).c_str());
    ref<terrain> t = terrain::create(vale_.get(), name, 8, 8, L);
    lua_pop(L, 1);
    vale_->add_terrain(t);
    return t;
  }

  ref<sprite> boat_;
};

TEST_F(SoundableStep, EveryLayerUnderFivePitches) {
  const std::vector<step_soundable_layer>& high = step_soundable_profiles["wood_high"];
  ASSERT_EQ(high.size(), 2u);
  EXPECT_EQ(high[0].name, "knock");
  EXPECT_EQ(high[0].rate, 1.5625);
  EXPECT_EQ(high[0].volume, 0.25);
  EXPECT_EQ(high[1].name, "creak");  // the second layer comes after the first
  EXPECT_EQ(high[1].rate, 2 * 1.5625);
  EXPECT_EQ(high[1].volume, 0.125);
  // The product is written out because the comparison is exact: in doubles 0.8 * 0.8 is not 0.64.
  EXPECT_EQ(step_soundable_profiles["wood_low"][0].rate, 0.8 * 0.8);
  EXPECT_EQ(step_soundable_profiles["wood_midlow"][0].rate, 0.8);
  EXPECT_EQ(step_soundable_profiles["wood"][0].rate, 1.0);
  EXPECT_EQ(step_soundable_profiles["wood_midhigh"][0].rate, 1.25);
  // Four profile names times five pitches; wood's second layer joined existing entries.
  EXPECT_EQ(step_soundable_profiles.size(), 20u);
}

TEST_F(SoundableStep, TheSurfaceUnderTheSource) {
  struct row {
    double x, y, z;
    const char* surface;
  };
  // A position counts for the cell it falls in, so (1.9, 7.9) is still road. A top surface without
  // a sample is silent: the meadow below it does not answer instead.
  const row rows[] = {
      {0.5, 0.5, 0, "grass"}, {1.5, 3.5, -0.25, "stone"},  {1.9, 7.9, -0.25, "stone"}, {4.5, 4.5, -0.5, "wood"},
      {5.5, 4.5, -0.5, ""},   {3.5, 6.5, -0.25, "planks"}, {6.5, 6.5, 1, ""},  // a terrain without a step sample
  };
  soundable s;
  for (const row& r : rows) {
    s.position[0] = r.x;
    s.position[1] = r.y;
    s.position[2] = r.z;
    EXPECT_EQ(s.surface_name(), r.surface) << r.x << ", " << r.y << ", " << r.z;
  }
  // Without its sprite a barrier is silent, and without a current area everything is.
  s.position[0] = 3.5;
  s.position[1] = 6.5;
  s.position[2] = -0.25;
  boat_->deleted = true;
  EXPECT_EQ(s.surface_name(), "");
  // Back on grass, so the empty name can only come from the missing area.
  s.position[0] = 0.5;
  s.position[1] = 0.5;
  cur_world->cur_area.release();
  EXPECT_EQ(s.surface_name(), "");
}

TEST_F(SoundableStep, AGridWithoutTypesHasNoSound) {
  // The surface still carries the label of a type the grid does not have.
  const int label = blocklabel::get_label_id(blocklabel::kind_block_type, "bare_grid/gone", false);
  run("add_blockgrid('vale', 'bare_grid', {})");
  // Cells are stored row by row, so 7 + 7 * 8 is cell (7, 7), where the source is put.
  vale_->blocksurf->cells[7 + 7 * 8].labels = {label};
  soundable_step::add_profile_layer("", "tap", 1, 0, 1, 0);
  soundable s;
  s.position[0] = 7.5;
  s.position[1] = 7.5;
  s.position[2] = -0.25;
  EXPECT_EQ(s.surface_name(), "");
}

TEST_F(SoundableStep, StepsAtItsIntervalWithoutDrift) {
  ref<soundable> s = build("{type = 'step', delay = 0.3}");
  s->position[1] = 0.5;
  s->position[0] = 0.5;
  std::vector<int> expected;
  // 0.3 holds six updates of 0.05, so the steps fall on 1, 7, 13 and so on to 37; rounding errors
  // that added up would shift the later ones.
  for (int i = 1; i <= 40; i += 6) expected.push_back(i);
  EXPECT_EQ(sounding_updates(*s, 0.05, 40), expected);
  EXPECT_FALSE(s->is_finished());

  ref<soundable> every = build("{type = 'step'}");
  every->position[0] = 0.5;
  EXPECT_EQ(sounding_updates(*every, 0.05, 3), (std::vector<int>{1, 2, 3}));
}

TEST_F(SoundableStep, AStepPlaysEveryLayerOfTheGround) {
  ref<soundable> s = build("{type = 'step', delay = 1}");
  ref<particle> body(new particle);
  body->p = {{4.5, 4.5, -0.5}};
  body->prev_p = body->p;
  s->set_particle(body);
  // The listener stands at the body, so distance takes nothing off the volumes checked below.
  listener_.x = 4.5;
  listener_.y = 4.5;
  listener_.z = -0.5;
  s->update(&listener_, 0.05);
  std::vector<heard> h = take_heard();
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[0].name, "step/knock");
  EXPECT_FLOAT_EQ(h[0].volume, 0.25f);
  EXPECT_EQ(h[1].name, "step/creak");
  EXPECT_FLOAT_EQ(h[1].rate, 2.0f);
  EXPECT_FLOAT_EQ(h[1].volume, 0.125f);
  EXPECT_EQ(s->last_voice, mixer_.voices[static_cast<size_t>(h.size() - 1)]);
  // A ground without a profile plays nothing.
  end_sounds();
  body->p = {{5.5, 4.5, -0.5}};
  body->prev_p = body->p;
  s->update(&listener_, 1);
  EXPECT_TRUE(take_heard().empty());
}

TEST_F(SoundableStep, HalfLevelsCrossedStepAtOnce) {
  // The delay outlasts all the updates of this test, so after the first step only a crossing can
  // sound.
  ref<soundable> s = build("{type = 'step', delay = 10, altistep_flag = true}");
  ref<particle> body(new particle);
  s->set_particle(body);
  // Levels lie at multiples of 0.5: -0.4 to -0.6 passes -0.5, -0.9 to -1.1 passes -1 and 0.2 to
  // -0.2 passes 0, while the two silent rows stay between neighbouring levels.
  struct row {
    double from, to;
    bool steps;
  };
  // The first update steps anyway; each row is a later one.
  const row rows[] = {
      {-0.4, -0.6, true}, {-0.6, -0.9, false}, {-0.9, -1.1, true}, {0.2, -0.2, true}, {-0.2, -0.1, false}};
  body->p = {{0.5, 0.5, 0}};
  body->prev_p = body->p;
  s->update(&listener_, 0.05);
  take_heard();
  end_sounds();
  // The fourth row is the last that steps. One frame of 0.05 follows it, which is why the counter
  // holds 10 - 0.05 after the loop.
  for (const row& r : rows) {
    body->prev_p = {{0.5, 0.5, r.from}};
    body->p = {{0.5, 0.5, r.to}};
    s->update(&listener_, 0.05);
    EXPECT_EQ(!take_heard().empty(), r.steps) << r.from << " to " << r.to;
    end_sounds();
  }
  // A step on a crossing restarts the interval.
  EXPECT_DOUBLE_EQ(dynamic_cast<soundable_step*>(s.get())->counter, 10 - 0.05);

  // Without the flag crossings are ordinary frames.
  ref<soundable> flat = build("{type = 'step', delay = 10}");
  flat->set_particle(body);
  // This uses up the step a new soundable makes at once; the next update repeats the first row's
  // crossing.
  flat->update(&listener_, 0.05);
  end_sounds();
  body->prev_p = {{0.5, 0.5, -0.4}};
  body->p = {{0.5, 0.5, -0.6}};
  flat->update(&listener_, 0.05);
  EXPECT_TRUE(take_heard().empty());
}

}  // namespace
