// The once soundable: its delay, its draws and when it is finished.
#include <gtest/gtest.h>

#include "soundable_fixture.h"
#include "soundable_once.h"

namespace {

using SoundableOnce = soundable_test;

// A step that exactly uses up the delay doesn't play yet. With 0.1 at 0.05 a step, updates 1 and 2
// bring it to 0 and update 3 plays. A negative delay acts like none.
TEST_F(SoundableOnce, PlaysOnceAfterItsDelay) {
  sound("gong");
  struct row {
    const char* table;
    double dt;
    // Numbers of the updates in which a sample started, counted from 1.
    std::vector<int> updates;
  };
  const row rows[] = {
      {"{type = 'once', sound_name = 'gong'}", 0.05, {1}},
      {"{type = 'once', sound_name = 'gong', pre_delay = 0.1}", 0.05, {3}},
      {"{type = 'once', sound_name = 'gong', pre_delay = 1}", 0.25, {5}},
      {"{type = 'once', sound_name = 'gong', pre_delay = -1}", 0.25, {1}},
  };
  for (const row& r : rows) {
    ref<soundable> s = build(r.table);
    EXPECT_EQ(sounding_updates(*s, r.dt, 10), r.updates) << r.table;
  }
}

TEST_F(SoundableOnce, FinishedWhenItsSampleHasEnded) {
  sound("gong");
  ref<soundable> s = build("{type = 'once', sound_name = 'gong', pre_delay = 0.1}");
  s->update(&listener_, 0.1);
  EXPECT_FALSE(s->is_finished());
  s->update(&listener_, 0.1);
  EXPECT_FALSE(s->is_finished());  // playing
  end_sounds();
  EXPECT_TRUE(s->is_finished());
  // A sample that never got a voice counts as ended.
  mixer_instance = nullptr;
  ref<soundable> unheard = build("{type = 'once', sound_name = 'gong'}");
  unheard->update(&listener_, 0.1);
  EXPECT_TRUE(unheard->is_finished());
}

TEST_F(SoundableOnce, VariantRateAndVolumeComeFromItsOwnStream) {
  // All three variants are provided, since the seed decides which one is asked for.
  for (const char* name : {"chirp_1", "chirp_2", "chirp_3"}) sound(name);
  ref<soundable> s = build(
      "{type = 'once', sound_name = 'chirp', set_count = 3.9, rate = 2, rate_swing = 0.5, volume = 0.5, "
      "volume_swing = 1}");
  // The same draws in the same order: variant, rate, volume.
  soundable twin;
  // The stream has to be copied before the update, which draws from the original.
  twin.random = s->random;
  // The count of 3.9 is cut to 3, not rounded to 4.
  const std::string name = twin.variant_name("chirp", 3);
  const double rate = twin.swing(2, 0.5), volume = twin.swing(0.5, 1);
  s->update(&listener_, 0.05);
  const std::vector<heard> h = take_heard();
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].name, name);
  EXPECT_FLOAT_EQ(h[0].rate, static_cast<float>(rate));
  EXPECT_FLOAT_EQ(h[0].volume, static_cast<float>(volume));
  // The soundable has no source set and is heard at the origin, where the listener stands, so pan
  // and volume come through without attenuation.
  EXPECT_FLOAT_EQ(h[0].pan, 0.5f);
}

}  // namespace
