// The repeat soundable: its first wait, the count limit, the mutations.
#include <gtest/gtest.h>

#include "soundable_fixture.h"
#include "soundable_repeat.h"

namespace {

using SoundableRepeat = soundable_test;

// Each update takes its step off the counter and plays once that falls below 0. After a play at
// update 1 the wait of 0.5 goes to 0.25, 0 and -0.25, so the next play comes in update 4, then 7.
TEST_F(SoundableRepeat, ThreePlaysThenFinished) {
  sound("drip");
  ref<soundable> s = build("{type = 'repeat', sound_name = 'drip', delay = 0.5, init_counter = 0, max_count = 3}");
  EXPECT_EQ(sounding_updates(*s, 0.25, 12), (std::vector<int>{1, 4, 7}));
  EXPECT_TRUE(s->is_finished());

  // A maximum of 1.7 counts as 1.
  ref<soundable> playing =
      build("{type = 'repeat', sound_name = 'drip', delay = 0.5, init_counter = 0, max_count = 1.7}");
  playing->update(&listener_, 0.25);
  EXPECT_FALSE(playing->is_finished());  // its last sample still sounds
  end_sounds();
  EXPECT_TRUE(playing->is_finished());

  ref<soundable> endless = build("{type = 'repeat', sound_name = 'drip', delay = 0.5, init_counter = 0}");
  // Without max_count the plays go on, in updates 1, 4, 7 and 10 of these 12.
  EXPECT_EQ(sounding_updates(*endless, 0.25, 12).size(), 4u);
  EXPECT_FALSE(endless->is_finished());
}

TEST_F(SoundableRepeat, TheFirstWaitIsARandomPartOfOneDelay) {
  sound("drip");
  ref<soundable> s = build("{type = 'repeat', sound_name = 'drip', delay = 4, delay_swing = 0.5}");
  soundable_repeat* r = dynamic_cast<soundable_repeat*>(s.get());
  ASSERT_TRUE(r);
  // The same draws from the seed the factory gave.
  game::seed_RN(9);
  rngen seeds;
  seeds.seed(9);
  soundable twin;
  twin.random.seed(static_cast<uint64_t>(seeds.int_below(10000000)));
  ref<soundable> again = build("{type = 'repeat', sound_name = 'drip', delay = 4, delay_swing = 0.5}");
  // The order matters: the factory draws the swung delay first and the random part of it second.
  const double d = twin.swing(4, 0.5);
  const double u = twin.random.uniform();
  const double counter = dynamic_cast<soundable_repeat*>(again.get())->counter;
  // The product is taken in single precision, so the exact comparison needs the same casts.
  EXPECT_EQ(counter, static_cast<double>(static_cast<float>(u) * static_cast<float>(d)));
  // The delay is at most 4.5, so the first wait lies well within these limits.
  EXPECT_GE(r->counter, 0);
  EXPECT_LE(r->counter, 5);
  // A given first wait still takes the draws.
  game::seed_RN(9);
  ref<soundable> given = build("{type = 'repeat', delay = 4, delay_swing = 0.5, init_counter = 0.5}");
  soundable_repeat* g = dynamic_cast<soundable_repeat*>(given.get());
  EXPECT_EQ(g->counter, 0.5);
  // Equal next numbers show that both streams stand at the same place, so giving init_counter
  // doesn't change the sounds that follow.
  EXPECT_EQ(g->random.uniform(), twin.random.uniform());
}

// The factors apply after each play, so the first one has the plain values and play k, from 0, has
// rate 1.1^k and volume 0.5^k. The delay of 2 is halved before its first use: the first wait is 1
// s, 8 steps down to 0 and one more to pass it, from update 1 to 10.
TEST_F(SoundableRepeat, MutationsCompound) {
  sound("drip");
  ref<soundable> s = build(
      "{type = 'repeat', sound_name = 'drip', delay = 2, init_counter = 0, delay_mutate = 0.5, "
      "rate_mutate = 1.1, volume_mutate = 0.5}");
  std::vector<heard> plays;
  std::vector<int> updates;
  for (int i = 1; i <= 40; ++i) {
    s->update(&listener_, 0.125);
    for (const heard& h : take_heard()) {
      plays.push_back(h);
      updates.push_back(i);
    }
    end_sounds();
  }
  // Waits of 1, 0.5, 0.25, 0.125 and 0.0625 s after the plays; the
  // overshoot below 0 is dropped each time.
  ASSERT_GE(plays.size(), 6u);
  // The last wait of 0.0625 is shorter than a step, so update 21 follows directly on 20.
  EXPECT_EQ(std::vector<int>(updates.begin(), updates.begin() + 6), (std::vector<int>{1, 10, 15, 18, 20, 21}));
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(plays[k].rate, static_cast<float>(std::pow(1.1, static_cast<double>(k)))) << k;
    EXPECT_FLOAT_EQ(plays[k].volume, static_cast<float>(std::pow(0.5, static_cast<double>(k)))) << k;
  }
}

}  // namespace
