/*
 * Checks when a sound renderable starts a play, which mixer voice it uses and which sample and
 * settings that voice gets. Nothing sounds on its own: update() starts plays on the global mixer,
 * and a test must mix frames by hand before a voice ends and returns to the pool. The first
 * fixture covers delays, repeats, voice sharing, swing and failures. The second runs on a scripted
 * world and checks that a terrain step takes its sample from the ground under the body.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "area_fixture.h"
#include "audio_fixture.h"
#include "aurex_mixer.h"
#include "log_capture.h"
#include "lua_test_state.h"
#include "particle.h"
#include "renderable_sound.h"
#include "util/filesys.h"
#include "util/loader.h"
#include "util/wav_fixture.h"
#include "world.h"

namespace {

// Sound renderables with sound effects on: a mixer of three voices that the
// test mixes by hand, and a loader over a working folder holding a short
// sample and a longer one.
class RenderableSound : public temp_folder_test {
 protected:
  void SetUp() override {
    std::string tick, hum;
    // At 44100 per second the tick's 100 samples last about 2 ms and the hum's 5000 about 113 ms,
    // long enough for a test to catch it halfway.
    for (int i = 0; i < 100; ++i) put_le(tick, static_cast<uint16_t>(1000 + i), 2);
    for (int i = 0; i < 5000; ++i) put_le(hum, static_cast<uint16_t>(2000), 2);
    put("data/tick.wav", make_wav(1, 1, 44100, 16, tick));
    put("data/hum.wav", make_wav(1, 1, 44100, 16, hum));
    log_capture quiet;
    loader_.set_transparent(true);
    loader_.add_glob("data.glob");
    // The loader and mixer are reached through globals, so the old pointers are saved and put back
    // in TearDown(). The fixture's own objects are destroyed after that, and the globals must not
    // point at them any longer.
    old_loader_ = loader_instance;
    loader_instance = &loader_;
    mixer_.init(3);
    old_mixer_ = mixer_instance;
    mixer_instance = &mixer_;
  }
  void TearDown() override {
    mixer_instance = old_mixer_;
    loader_instance = old_loader_;
  }
  void put(const std::string& name, const std::string& bytes) {
    mkdir_for_file(name);
    // The stream is a temporary, so the file is closed and complete when put() returns.
    std::ofstream(name, std::ios::binary) << bytes;
  }
  ref<renderable> build(const std::string& table) {
    lua_.push(table);
    ref<renderable> r = generate_renderable(lua_.L);
    // The table is still on the stack after the renderable is made, so one pop leaves the stack as
    // it was.
    lua_pop(lua_.L, 1);
    return r;
  }
  static renderable_sound& as_sound(const ref<renderable>& r) { return static_cast<renderable_sound&>(*r); }
  // Plays every voice through to its end.
  void mix_out() {
    // Far more frames than the hum's 5000, which leaves room for voices played at a lower rate.
    stereo_buffer out(20000);
    mixer_.mix(out.data(), out.frames());
  }
  int playing() { return mixer_.count_ready_voices(); }

  lua_test_state lua_;
  loader loader_;
  loader* old_loader_ = nullptr;
  aurex_mixer mixer_;
  aurex_mixer* old_mixer_ = nullptr;
  particle body_;
};

TEST_F(RenderableSound, APlayWaitsForTheDelayThenHappensOnce) {
  ref<renderable> r = build("{type = 'sound', base_sample = 'data/tick.wav', delay = 1}");
  for (int i = 1; i <= 4; ++i) {
    // The update that uses up the delay does not play; the next one does. Quarters are exact in
    // binary, so four of them reach 0 with no remainder.
    r->update(&body_, 0.25);  // the fourth takes the delay to exactly 0
    EXPECT_EQ(playing(), 0) << i;
  }
  r->update(&body_, 0.25);
  EXPECT_EQ(playing(), 1);
  ref<aurex_voice> v = as_sound(r).voice;
  EXPECT_EQ(v->sample, loader_.load_sample("data/tick.wav"));
  EXPECT_EQ(v->pan, 0);  // the default is the left channel
  EXPECT_EQ(v->volume, 1);
  EXPECT_FALSE(v->pausable);
  mix_out();
  // Without repeat_flag the sound is done after one play, however much time passes.
  for (int i = 0; i < 10; ++i) r->update(&body_, 1);
  EXPECT_EQ(playing(), 0);
}

TEST_F(RenderableSound, RepeatsAreOwedByTheCounterOneAtATime) {
  struct {
    const char* keys;
    std::vector<double> steps;
    std::vector<int> plays;  // cumulative, after each step
  } cases[] = {
      {"repeat_time = 0.5", {1, 0, 0}, {1, 2, 2}},  // a surplus carries over
      {"repeat_counter = 1", {0.01}, {1}},
      {"repeat_rate = 4, delay = 0.5", {0.25, 0.25, 0.25, 0.25}, {0, 0, 1, 2}},
  };
  // In the first case one second at 0.5 per play owes two plays; the first update makes one, the
  // second makes the other with no time passing, and the third owes none. The second case starts
  // with one play owed. In the third, two steps use up the delay, then each 0.25 at a rate of 4
  // earns one play.
  for (const auto& c : cases) {
    ref<renderable> r =
        build(std::string("{type = 'sound', base_sample = 'data/tick.wav', repeat_flag = true, ") + c.keys + "}");
    int plays = 0;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      r->update(&body_, c.steps[i]);
      if (playing()) ++plays;
      // Ends the play of this step, so that the next step's count sees only a new one.
      mix_out();
      EXPECT_EQ(plays, c.plays[i]) << c.keys << " step " << i;
    }
  }
}

TEST_F(RenderableSound, ARepeatStillSoundingRestartsItsOwnVoice) {
  ref<renderable> r =
      build("{type = 'sound', base_sample = 'data/hum.wav', repeat_flag = true, repeat_time = 0.01, volume = 0.5}");
  r->update(&body_, 0.01);
  ref<aurex_voice> first = as_sound(r).voice;
  stereo_buffer out(1000);
  // 1000 of the hum's 5000 frames are mixed, so the voice is still busy when the next repeat falls
  // due.
  mixer_.mix(out.data(), out.frames());
  EXPECT_GT(first->position, 0);
  log_capture log;
  r->update(&body_, 0.01);
  EXPECT_EQ(log.text(), "! aurex voice ready warning: voice wasn't free\n");
  EXPECT_EQ(as_sound(r).voice, first);
  EXPECT_EQ(first->position, 0);  // started over
  // The sound reuses the voice it holds instead of taking a second one from the pool.
  EXPECT_EQ(playing(), 1);
}

TEST_F(RenderableSound, AHeldVoiceHandedToAnotherSoundIsTakenOver) {
  ref<renderable> a = build("{type = 'sound', base_sample = 'data/tick.wav', repeat_flag = true}");
  a->update(&body_, 1);
  ref<aurex_voice> held = as_sound(a).voice;
  mix_out();  // it ended and went back to the pool
  ref<renderable> b = build("{type = 'sound', base_sample = 'data/hum.wav'}");
  b->update(&body_, 0);
  // The rest of the test only means something if the pool gave b the very voice that a still
  // refers to.
  ASSERT_EQ(as_sound(b).voice, held);
  log_capture log;
  // The hum is cut off: a starts its tick on the voice without asking the pool, and the warning
  // shows that b was still using it.
  a->update(&body_, 1);
  EXPECT_EQ(as_sound(a).voice, held);
  EXPECT_EQ(held->sample, loader_.load_sample("data/tick.wav"));
  EXPECT_EQ(log.text(), "! aurex voice ready warning: voice wasn't free\n");
}

TEST_F(RenderableSound, WithNoVoiceFreeThePlayIsSkipped) {
  std::vector<ref<renderable>> hums;
  // Three long sounds take up the mixer's three voices.
  for (int i = 0; i < 3; ++i) {
    hums.push_back(build("{type = 'sound', base_sample = 'data/hum.wav'}"));
    hums.back()->update(&body_, 0);
  }
  ref<renderable> r = build("{type = 'sound', base_sample = 'data/tick.wav', repeat_flag = true}");
  log_capture log;
  r->update(&body_, 1);
  EXPECT_EQ(log.text(), "! aurex mixer allocate voice warning: out of voices\n");
  EXPECT_FALSE(as_sound(r).voice);
  mix_out();
  // The skipped play left the sound usable: once the voices are mixed out, a later repeat gets
  // one.
  r->update(&body_, 1);
  EXPECT_TRUE(as_sound(r).voice);
  EXPECT_EQ(playing(), 1);
  // Without a mixer (sound effects off) nothing plays and nothing is logged.
  mixer_instance = nullptr;
  ref<renderable> silent = build("{type = 'sound', base_sample = 'data/tick.wav'}");
  // Empties the log, which still holds the earlier warning.
  log.take();
  silent->update(&body_, 0);
  EXPECT_EQ(log.text(), "");
}

TEST_F(RenderableSound, SwingVariesEachPlayWithinTheVoicesLimits) {
  ref<renderable> r = build(
      "{type = 'sound', base_sample = 'data/tick.wav', repeat_flag = true, repeat_time = 0.1, swing_flag = true, "
      "swing_volume_range = 2, swing_rate_range = 0.5, pan = 0.5, swing_pan_range = 0.25}");
  rngen same;
  // Mirrors the sound's own generator. A play draws three numbers in the order rate, volume, pan,
  // so the lines below must draw in that order too or they fall out of step.
  same.seed(1000);  // every sound swings through this sequence
  bool clamped = false;
  for (int i = 0; i < 20; ++i) {
    r->update(&body_, 0.1);
    ref<aurex_voice> v = as_sound(r).voice;
    // 2 * u - 1 maps a draw from 0..1 to -1..1, so the rate stays within 0.5 to 1.5 and the pan
    // within 0.25 to 0.75. The volume ranges from -1 to 3 and is cut to 0..1.
    const double rate = 1 + (2 * same.uniform() - 1) * 0.5;
    const double volume = 1 + (2 * same.uniform() - 1) * 2;
    const double pan = 0.5 + (2 * same.uniform() - 1) * 0.25;
    EXPECT_FLOAT_EQ(v->rate, static_cast<float>(rate));
    EXPECT_FLOAT_EQ(v->volume, static_cast<float>(volume < 0 ? 0 : volume > 1 ? 1 : volume));
    EXPECT_FLOAT_EQ(v->pan, static_cast<float>(pan));
    clamped = clamped || volume < 0 || volume > 1;
    mix_out();
  }
  // Makes sure that the sequence reached the volume limits at least once; otherwise the clamping
  // would go untested.
  EXPECT_TRUE(clamped);
}

TEST_F(RenderableSound, WhatCannotPlayStaysSilent) {
  log_capture log;
  ref<renderable> broken = build("{type = 'sound', base_sample = 'data/none.wav', repeat_flag = true}");
  // Searched for rather than compared whole, which allows for further lines from the loader.
  EXPECT_NE(log.text().find("* renderable sound lua init fatal: couldn't load sample ``data/none.wav''\n"),
            std::string::npos)
      << log.text();
  EXPECT_FALSE(as_sound(broken).repeat_flag);  // nothing more was read
  ref<renderable> none = build("{type = 'sound'}");
  for (int i = 0; i < 3; ++i) {
    broken->update(&body_, 1);
    none->update(&body_, 1);
  }
  EXPECT_EQ(playing(), 0);
  EXPECT_EQ(get_renderable_radius(*none), 0);
}

TEST_F(RenderableSound, AReleasedSoundLeavesItsVoicePlaying) {
  ref<renderable> r = build("{type = 'sound', base_sample = 'data/hum.wav'}");
  r->update(&body_, 0);
  ref<aurex_voice> v = as_sound(r).voice;
  r = ref<renderable>();
  // The mixer goes on with the voice after the renderable is gone; v is held here only to look at
  // it.
  EXPECT_TRUE(v->is_ready());
}

TEST_F(RenderableSound, ATerrainStepNeedsABodyAndACurrentArea) {
  ref<renderable> r = build("{type = 'sound', base_sample = 'data/tick.wav', terrain_step_flag = true}");
  log_capture log;
  r->update(nullptr, 0);
  EXPECT_EQ(log.take(), "* renderable sound play fatal: no body particle\n");
  EXPECT_TRUE(as_sound(r).played);  // that play counts as done
  ref<renderable> repeating =
      build("{type = 'sound', base_sample = 'data/tick.wav', terrain_step_flag = true, repeat_flag = true}");
  // The silence below is due to the absent world, so a world left over from elsewhere would spoil
  // the check.
  ASSERT_EQ(cur_world, nullptr);
  repeating->update(&body_, 1);  // no world, so no ground under the body
  EXPECT_EQ(log.text(), "");
  EXPECT_EQ(playing(), 0);
}

// Terrain steps over the current area "vale" of 6 x 4 tiles: grass on top
// everywhere but at (4, 1), where stone rises above it, and at (2, 2) and
// (5, 3), where mud without a step sample and a bog whose sample is missing do.
class RenderableTerrainStep : public world_script_env {
 protected:
  // The lower altitude is the upper one: grass at 0 covers the others at 1, and a tile set to -1
  // rises above the grass. The mixer is set up last, and TearDown() takes it away again before the
  // world goes.
  void SetUp() override {
    world_script_env::SetUp();
    for (const char* name : {"data/grass.wav", "data/stone.wav"})
      write(name, make_wav(1, 1, 44100, 16, std::string(200, '\1')));
    quietly(
        "open_area('vale', 6, 4)"
        " add_terrain('vale', 'grass', {init_altitude = 0, step_sample = 'data/grass.wav'})"
        " add_terrain('vale', 'stone', {init_altitude = 1, step_sample = 'data/stone.wav'})"
        " add_terrain('vale', 'mud', {init_altitude = 1})"
        " add_terrain('vale', 'bog', {init_altitude = 1, step_sample = 'data/none.wav'})"
        " last_terrain_added('vale')"
        " set_cur_area('vale')"
        " set_terrain_altitude('stone', 4, 1, -1)"
        " set_terrain_altitude('mud', 2, 2, -1)"
        " set_terrain_altitude('bog', 5, 3, -1)");
    mixer_.init(2);
    old_mixer_ = mixer_instance;
    mixer_instance = &mixer_;
  }
  void TearDown() override {
    mixer_instance = old_mixer_;
    world_script_env::TearDown();
  }
  // Steps the sound onto the position and tells the sample that played, if any.
  ref<sample> step(renderable& r, double x, double y) {
    body_.p = {{x, y, 0}};
    stereo_buffer out(1000);
    // Ends the previous step's sample of 100 frames first, so a voice counted after the update
    // belongs to this step.
    mixer_.mix(out.data(), out.frames());
    // One second is enough for the default repeat to owe a play on each step.
    r.update(&body_, 1);
    return mixer_.count_ready_voices() ? static_cast<renderable_sound&>(r).voice->sample : ref<sample>();
  }

  aurex_mixer mixer_;
  aurex_mixer* old_mixer_ = nullptr;
  particle body_;
};

TEST_F(RenderableTerrainStep, EachStepPlaysTheSampleOfTheTopTerrainUnderTheBody) {
  ASSERT_EQ(cur_world->cur_area->get_top_terrain_name(4, 1), "stone");
  // With a nil beneath it the table is not at the bottom of the stack, so it has to be found from
  // the top.
  lua_pushnil(L);
  luaL_dostring(L, "return {type = 'sound', terrain_step_flag = true, repeat_flag = true}");
  ref<renderable> r = generate_renderable(L);
  lua_settop(L, 0);
  const ref<sample> grass = loader_.load_sample("data/grass.wav"), stone = loader_.load_sample("data/stone.wav");
  // A position falls on the tile of its whole part: (1.5, 1.5) is tile (1, 1) with grass, and
  // (4.9, 1.2) is tile (4, 1) with stone.
  EXPECT_EQ(step(*r, 1.5, 1.5), grass);
  EXPECT_EQ(step(*r, 4.9, 1.2), stone);
  // Ground without a sample leaves the last one in use, here the stone from the step before.
  EXPECT_EQ(step(*r, 2.5, 2.5), stone);  // the mud has no sample of its own
  EXPECT_FALSE(step(*r, -1.5, 0));       // off the area: no terrain
  // Too large for an integer tile index, and treated as off the area like the position above.
  EXPECT_FALSE(step(*r, 1e300, 0));
  {
    log_capture quiet;
    EXPECT_FALSE(step(*r, 5.5, 3.5));  // a sample that cannot be loaded leaves none
  }
  // The same mud as before is silent now, because the bog's failed load left no sample to carry on
  // with. Grass then brings a new one.
  EXPECT_FALSE(step(*r, 2.5, 2.5));
  EXPECT_EQ(step(*r, 0.5, 0.5), grass);
}

}  // namespace
