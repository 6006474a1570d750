/*
 * Checks how a UI sound is read from a Lua table and how playing it takes voices, with the global
 * mixer swapped for a local one of two voices.
 */
#include <gtest/gtest.h>

#include "audio_fixture.h"
#include "aurex_mixer.h"
#include "log_capture.h"
#include "lua_test_state.h"
#include "lui/sound.h"

namespace {

TEST(UiSound, DefaultsAndAbsentDefinitions) {
  lua_test_state lua;
  lua.push("{s = {sample = 'x.wav'}, n = 5}");
  const int top = lua_gettop(lua.L);
  ref<lui::sound> s = lui::read_sound(lua.L, "s");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->rate, 1);
  EXPECT_EQ(s->volume, 0.1);
  EXPECT_EQ(s->pan, 0.5);
  EXPECT_FALSE(lui::read_sound(lua.L, "n"));
  EXPECT_FALSE(lui::read_sound(lua.L, "missing"));
  EXPECT_EQ(lua_gettop(lua.L), top);
}

TEST(UiSound, PlaysOnAVoiceOfItsOwnWithinTheVoiceLimits) {
  aurex_mixer mixer;
  mixer.init(2);
  aurex_mixer* old = mixer_instance;
  mixer_instance = &mixer;
  lui::sound s;
  s.sample = make_sample(ramp_data(100));
  // Rate 20 reaches the voice as 16 and volume -1 as 0, while the pan of 0.25 passes unchanged.
  s.rate = 20;
  s.volume = -1;
  s.pan = 0.25;
  s.play();
  s.play();
  EXPECT_EQ(mixer.count_ready_voices(), 2);
  for (ref<aurex_voice>& v : mixer.voices) {
    EXPECT_EQ(v->sample, s.sample);
    EXPECT_EQ(v->rate, 16);
    EXPECT_EQ(v->volume, 0);
    EXPECT_EQ(v->pan, 0.25f);
    EXPECT_FALSE(v->pausable);
  }
  log_capture log;
  // Both voices are taken by now, so a third play only logs the warning.
  s.play();
  EXPECT_EQ(log.text(), "! aurex mixer allocate voice warning: out of voices\n");
  mixer_instance = nullptr;
  s.play();  // no mixer: nothing
  mixer_instance = old;
}

}  // namespace
