// Soundable groups: the accept/refuse timeline, stopping the oldest voice,
// finished voices leaving, and the registry with its refusals.
#include <gtest/gtest.h>

#include "audio_fixture.h"
#include "aurex_mixer.h"
#include "soundable_group.h"

namespace {

// Each test gets its own mixer of 8 voices and a newly opened registry. The registry is a global,
// so closing it afterwards keeps groups from reaching the next test and leaves it null for the
// test that needs none.
class SoundableGroup : public testing::Test {
 protected:
  void SetUp() override {
    mixer_.init(8);
    soundable_group::registry_init();
  }
  void TearDown() override { soundable_group::registry_close(); }

  // Starts a voice directly on the mixer, without asking a group. The tests decide themselves when
  // to record it with add_voice.
  ref<aurex_voice> play() {
    ref<aurex_voice> v = mixer_.allocate_voice();
    v->set_sample(sound_);
    v->ready();
    return v;
  }
  // One buffer through the mixer, so stopped voices ramp down and short ones end.
  void mix() {
    stereo_buffer b(1024);
    mixer_.mix(b.data(), 1024);
  }

  aurex_mixer mixer_;
  // The sample loops over its whole length, so a voice doesn't run out by itself in the middle of
  // a test.
  ref<sample> sound_ = make_sample(ramp_data(100000), true, 0, 100000);
};

// The gap and the maximum work in different places. can_play looks at the time since the last
// start and says yes even with the maximum reached; update then stops the oldest voice. The times
// are binary fractions, so two steps of 0.0625 reach the gap of 0.125 exactly, which is enough.
TEST_F(SoundableGroup, GapAndMaximumTimeline) {
  soundable_group::registry_add("steps", 1, 0.125f);
  ref<soundable_group> g = soundable_group::registry_get("steps");
  ASSERT_TRUE(g.get());
  EXPECT_FALSE(g->can_play());  // a new group waits one gap first
  g->update(0.0625);
  EXPECT_FALSE(g->can_play());
  g->update(0.0625);
  ASSERT_TRUE(g->can_play());
  ref<aurex_voice> first = play();
  g->add_voice(first);
  EXPECT_FALSE(g->can_play());
  g->update(0.125);
  ASSERT_TRUE(g->can_play());
  ref<aurex_voice> second = play();
  g->add_voice(second);
  // Two recorded, one allowed: the oldest, started before the clock, stops.
  g->update(0.0);
  EXPECT_TRUE(first->is_stopped());
  EXPECT_FALSE(second->is_stopped());
  ASSERT_EQ(g->entries.size(), 1u);
  EXPECT_EQ(g->entries[0].voice, second);
}

// Both voices are over the maximum of 0, but only a start earlier than the clock makes a voice a
// candidate. With a step of 0 both starts equal the clock and nothing is stopped.
TEST_F(SoundableGroup, VoicesStartedAtTheClockAreNotStoppedByAZeroStep) {
  soundable_group::registry_add("zero", 0, 0.0f);
  ref<soundable_group> g = soundable_group::registry_get("zero");
  ref<aurex_voice> a = play(), b = play();
  g->add_voice(a);
  g->add_voice(b);
  g->update(0.0);
  EXPECT_FALSE(a->is_stopped());
  EXPECT_EQ(g->entries.size(), 2u);
  // Max 0: one oldest voice a frame, the first among equal starts.
  g->update(0.01);
  EXPECT_TRUE(a->is_stopped());
  EXPECT_FALSE(b->is_stopped());
  g->update(0.01);
  EXPECT_TRUE(b->is_stopped());
  EXPECT_TRUE(g->entries.empty());
}

TEST_F(SoundableGroup, FinishedVoicesLeaveAndNegativeMaximumNeverStops) {
  soundable_group::registry_add("many", -1, 0.0f);
  ref<soundable_group> g = soundable_group::registry_get("many");
  ref<aurex_voice> a = play(), b = play(), c = play();
  for (auto* v : {&a, &b, &c}) g->add_voice(*v);
  // An empty reference, as left by a play that got no voice, is not recorded.
  g->add_voice(ref<aurex_voice>());
  EXPECT_EQ(g->entries.size(), 3u);
  b->stop();
  mix();
  mix();  // the looping voice is freed after its ramp to silence
  ASSERT_TRUE(b->is_free());
  // Update drops the entries whose voice is free and keeps the order of the rest. With a negative
  // maximum it stops none of them.
  g->update(1.0);
  ASSERT_EQ(g->entries.size(), 2u);
  EXPECT_EQ(g->entries[0].voice, a);
  EXPECT_EQ(g->entries[1].voice, c);
  EXPECT_FALSE(a->is_stopped());
  EXPECT_FALSE(c->is_stopped());
}

// Entries hold only the voice, and whether it is free is looked at in update. Here the voice is
// free and taken again between two updates, so the group goes on counting it although it now plays
// another sound.
TEST_F(SoundableGroup, ReusedVoiceStaysRecorded) {
  soundable_group::registry_add("reuse", 1, 0.0f);
  ref<soundable_group> g = soundable_group::registry_get("reuse");
  ref<aurex_voice> a = play();
  g->add_voice(a);
  a->stop();
  mix();
  mix();
  ASSERT_TRUE(a->is_free());
  ref<aurex_voice> again = play();  // the same voice, handed out to another sound
  ASSERT_EQ(again, a);
  g->update(0.1);
  EXPECT_EQ(g->entries.size(), 1u);
}

// Adding a name again puts a new group in its place, with an empty list and its clock at 0.
// References to the old group stay valid but no longer get updates.
TEST_F(SoundableGroup, RegistryReplacesByNameAndLooksUpWithoutAdding) {
  soundable_group::registry_add("bell", 1, 0.0f);
  ref<soundable_group> old = soundable_group::registry_get("bell");
  ref<aurex_voice> a = play(), b = play();
  old->add_voice(a);
  old->add_voice(b);
  soundable_group::registry_add("bell", 4, 0.5f);
  ref<soundable_group> fresh = soundable_group::registry_get("bell");
  EXPECT_NE(fresh, old);
  EXPECT_EQ(fresh->max_voices, 4);
  EXPECT_EQ(fresh->min_gap, 0.5);
  EXPECT_TRUE(fresh->entries.empty());

  EXPECT_FALSE(soundable_group::registry_get("never added").get());
  // One entry shows both that the second add replaced the first and that looking up an unknown
  // name didn't insert it.
  EXPECT_EQ(soundable_groups->size(), 1u);
  update_soundable_groups(0.25);
  EXPECT_EQ(fresh->clock, 0.25);
  EXPECT_EQ(old->clock, 0.0);  // forgotten: its voices play on
  EXPECT_FALSE(a->is_stopped());

  // Opening the registry again empties it.
  soundable_group::registry_init();
  EXPECT_TRUE(soundable_groups->empty());
}

// A plain TEST, so no fixture opens the registry. Each call must then log its own line and return
// without touching the null registry.
TEST(SoundableGroupRegistry, RefusesWithoutARegistry) {
  ASSERT_EQ(soundable_groups, nullptr);
  std::vector<std::string> lines = logged([] {
    soundable_group::registry_add("x", 1, 0.1f);
    EXPECT_FALSE(soundable_group::registry_get("x").get());
    update_soundable_groups(0.1);
  });
  EXPECT_EQ(lines, (std::vector<std::string>{"* add soundable group fatal: soundable groups not initialized",
                                             "* get soundable group fatal: groups not initialized",
                                             "* update soundable group fatal: soundable groups not initialized"}));
}

}  // namespace
