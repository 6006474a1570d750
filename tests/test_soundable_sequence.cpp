// The sequence soundable: sound and wait steps over time, cycling and
// resting at the end, and the elements it leaves out.
#include <gtest/gtest.h>

#include "soundable_fixture.h"
#include "soundable_sequence.h"

namespace {

class SoundableSequence : public soundable_test {
 protected:
  void SetUp() override {
    soundable_test::SetUp();
    for (const char* name : {"a", "b", "c"}) sound(name);
  }
  // Which sample started in which update (from 1), over `count` updates of 0.25 s.
  std::vector<std::pair<int, std::string>> timeline(soundable& s, int count) {
    std::vector<std::pair<int, std::string>> out;
    for (int i = 1; i <= count; ++i) {
      s.update(&listener_, 0.25);
      for (const std::string& name : take_names()) out.push_back({i, name});
      end_sounds();
    }
    return out;
  }
  using timeline_t = std::vector<std::pair<int, std::string>>;
};

TEST_F(SoundableSequence, SoundsAndWaitsInTurnReusingTheChildren) {
  ref<soundable> s =
      build("{type = 'sequence', steps = {{type = 'once', sound_name = 'a'}, 2.0, {type = 'once', sound_name = 'b'}}}");
  // b follows a after the 2 s wait and a frame for each step; the next round
  // finds both onces played.
  EXPECT_EQ(timeline(*s, 40), (timeline_t{{1, "a"}, {11, "b"}}));
  EXPECT_FALSE(s->is_finished());

  ref<soundable> repeating = build(
      "{type = 'sequence', steps = {'1', {type = 'repeat', sound_name = 'c', delay = 0.5, init_counter = 0, "
      "max_count = 2}}}");
  // The first sound is current through the wait before it.
  EXPECT_EQ(timeline(*repeating, 6), (timeline_t{{1, "c"}, {4, "c"}}));
}

TEST_F(SoundableSequence, ASoundStepFollowedByAnotherGetsOneUpdate) {
  ref<soundable> s = build(
      "{type = 'sequence', noloop_flag = true, steps = {{type = 'once', sound_name = 'a'}, "
      "{type = 'once', sound_name = 'b', pre_delay = 0.5}, {type = 'once', sound_name = 'c'}}}");
  EXPECT_FALSE(s->is_finished());
  EXPECT_EQ(timeline(*s, 3), (timeline_t{{1, "a"}}));
  // The last step is taken: finished, while its child is still updated.
  EXPECT_TRUE(s->is_finished());
  EXPECT_EQ(timeline(*s, 3), (timeline_t{{1, "c"}}));
  EXPECT_TRUE(s->is_finished());
}

TEST_F(SoundableSequence, FinishedOnlyWithoutLoopingAndLeftOutElements) {
  EXPECT_TRUE(build("{type = 'sequence', noloop_flag = true}")->is_finished());
  ref<soundable> looping = build("{type = 'sequence'}");
  looping->update(&listener_, 0.25);
  EXPECT_FALSE(looping->is_finished());

  ref<soundable> s;
  const std::vector<std::string> lines = logged([&] {
    s = build("{type = 'sequence', steps = {true, 'soon', {type = 'bang'}, '0.5', 1, {type = 'none'}, print}}");
  });
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "* generate soundable fatal: unknown soundable type ``bang''",
                       "! soundable sequence init warning: couldn't initialize step 3, skipping",
                   }));
  soundable_sequence* q = dynamic_cast<soundable_sequence*>(s.get());
  ASSERT_TRUE(q);
  ASSERT_EQ(q->steps.size(), 3u);
  EXPECT_FALSE(q->steps[0].is_sound);
  EXPECT_EQ(q->steps[0].wait, 0.5);
  EXPECT_EQ(q->steps[1].wait, 1.0);
  EXPECT_TRUE(q->steps[2].is_sound);
  EXPECT_EQ(q->current, q->steps[2].sound);
}

}  // namespace
