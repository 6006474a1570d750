// The mixer headless: the uninitialised mixer, the pool and its 21st
// allocation, the combined rate, close, the clock, the order of mixing, and
// voices mixed together against each voice's own mix in turn.
#include <gtest/gtest.h>

#include "audio_fixture.h"
#include "aurex_mixer.h"
#include "mix_reference.h"

namespace {

// Gives a test a sounding voice in one call: first free voice, sample, then non-pausable at rate 1
// and volume 1. The call to ready comes last because it ends the voice's time as a free one;
// without it the next allocation would return the same voice. With no free voice the empty
// reference is handed back for the caller to check.
ref<aurex_voice> start_voice(aurex_mixer& m, const ref<sample>& s, float pan = 0.5f) {
  ref<aurex_voice> v = m.allocate_voice();
  if (!v.get()) return v;
  v->set_sample(s);
  v->set_params(false, 1, 1, pan);
  v->ready();
  return v;
}

// Before init, allocation, volume and clock calls are ignored without a log line, while get_voice
// does log, since with no voices even ID 0 is out of range.
TEST(AurexMixer, UninitialisedMixerDoesNothing) {
  aurex_mixer m;
  std::vector<std::string> lines = logged([&] {
    EXPECT_FALSE(m.allocate_voice().get());
    ref<aurex_voice> a, b;
    EXPECT_FALSE(m.allocate_voice_pair(a, b));
    m.set_volume(2);
    m.advance_clock(1, 44100);
  });
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(m.master_volume, 0.0f);
  // The fill of 1234 is not zero, so a mix that cleared the buffer would show up as well as one
  // that added to it. 64 frames are 128 samples.
  stereo_buffer b(64, 1234);
  m.mix(b.data(), 64);
  EXPECT_EQ(b.samples, std::vector<int16_t>(128, 1234));
  lines = logged([&] { EXPECT_FALSE(m.get_voice(0).get()); });
  EXPECT_EQ(lines, std::vector<std::string>{"* aurex mixer get voice fatal: ID 0 out of range"});
  EXPECT_EQ(m.count_ready_voices(), 0);
}

TEST(AurexMixer, PoolOfTwentyAndTheTwentyFirstAllocation) {
  aurex_mixer m;
  m.init(20);
  EXPECT_EQ(m.master_volume, 1.0f);
  EXPECT_EQ(m.clock_period, 1);
  // A voice stays free until its user calls ready, so it is handed out again.
  EXPECT_EQ(m.allocate_voice(), m.allocate_voice());
  ref<sample> s = make_sample(ramp_data(5000));
  // Each started voice stops being free, so the next allocation moves on by one and ids come out
  // as 0 to 19 in order.
  for (int i = 0; i < 20; ++i) {
    ref<aurex_voice> v = start_voice(m, s);
    ASSERT_TRUE(v.get());
    EXPECT_EQ(v->id, i);
    EXPECT_EQ(m.get_voice(i), v);
  }
  EXPECT_EQ(m.count_ready_voices(), 20);
  ref<aurex_voice> extra;
  std::vector<std::string> lines = logged([&] { extra = m.allocate_voice(); });
  EXPECT_FALSE(extra.get());
  EXPECT_EQ(lines, std::vector<std::string>{"! aurex mixer allocate voice warning: out of voices"});
  // The three refusals are logged in the order of these calls. The second init must leave the pool
  // as it is, which the size check of 20 confirms.
  lines = logged([&] {
    EXPECT_FALSE(m.get_voice(20).get());
    EXPECT_FALSE(m.get_voice(-1).get());
    m.init(5);
  });
  EXPECT_EQ(lines, (std::vector<std::string>{"* aurex mixer get voice fatal: ID 20 out of range",
                                             "* aurex mixer get voice fatal: ID -1 out of range",
                                             "* aurex mixer init fatal: already initialized"}));
  EXPECT_EQ(m.voices.size(), 20u);
}

TEST(AurexMixer, VoicePairTakesTheFirstTwoFreeVoices) {
  aurex_mixer m;
  m.init(3);
  ref<sample> s = make_sample(ramp_data(5000));
  // Takes voice 0, so the pair has to come from voices 1 and 2.
  start_voice(m, s);
  ref<aurex_voice> a, b;
  ASSERT_TRUE(m.allocate_voice_pair(a, b));
  EXPECT_EQ(a->id, 1);
  EXPECT_EQ(b->id, 2);
  // Only a is made ready, so b is still free but is the last free voice. A pair needs two, and the
  // failed call leaves its first output reference empty instead of giving out half a pair.
  a->set_sample(s);
  a->ready();
  ref<aurex_voice> c, d;
  EXPECT_FALSE(m.allocate_voice_pair(c, d));
  EXPECT_FALSE(c.get());
}

// The two rates multiply into the step: 1024 frames at 2.0 * 1.5 move the position by 3072, well
// short of the loop end at 10000, so no wrap blurs the number. The fade is then measured with the
// base rate back at 1: the sample rate of 2 makes 1024 frames count as 1024 / 88200 s, so a fade
// of -1 a second takes about 0.0116 off the volume.
TEST(AurexMixer, SampleRateScalesStepsAndStretchesFades) {
  aurex_mixer m;
  m.init(2);
  ref<aurex_voice> v = start_voice(m, make_sample(ramp_data(10000), true, 0, 10000));
  m.set_sample_rate(2.0f);
  m.set_base_rate(1.5f);
  stereo_buffer b(1024);
  m.mix(b.data(), 1024);
  EXPECT_FLOAT_EQ(v->position, 3072.0f);
  m.set_base_rate(1.0f);
  v->fade_out(-1.0f);
  m.mix(b.data(), 1024);
  EXPECT_FLOAT_EQ(v->volume, 1.0f - 1024.0f / (44100.0f * 2.0f));
}

TEST(AurexMixer, PauseHoldsPausableVoices) {
  aurex_mixer m;
  m.init(2);
  ref<sample> s = make_sample(ramp_data(5000));
  ref<aurex_voice> held = start_voice(m, s);
  // Parameters may still be changed once a voice is ready; this call only turns the pausable flag
  // on.
  held->set_params(true, 1, 1, 0.5f);
  ref<aurex_voice> moving = start_voice(m, s);
  m.set_paused(true);
  stereo_buffer b(256);
  m.mix(b.data(), 256);
  EXPECT_EQ(held->position, 0.0f);
  EXPECT_EQ(moving->position, 256.0f);
}

// Closing stops a voice in the ready state and sets its volume to 0, but a voice already fading
// keeps its state. The voices themselves stay in the pool, while allocation, volume changes and
// mixing are ignored from then on.
TEST(AurexMixer, CloseStopsOnlyReadyVoices) {
  aurex_mixer m;
  m.init(3);
  ref<sample> s = make_sample(ramp_data(5000), true, 0, 5000);
  ref<aurex_voice> plain = start_voice(m, s);
  ref<aurex_voice> fading = start_voice(m, s);
  // Puts this voice in the fading state before close, which is the case that close must pass over.
  fading->fade_out(-0.5f);
  m.close();
  EXPECT_FALSE(m.initialised);
  EXPECT_TRUE(plain->is_stopped());
  EXPECT_EQ(plain->volume, 0.0f);
  EXPECT_EQ(fading->get_state(), int(voice_state::fading));
  EXPECT_EQ(m.voices.size(), 3u);
  EXPECT_FALSE(m.allocate_voice().get());
  m.set_volume(3);
  EXPECT_EQ(m.master_volume, 1.0f);
  stereo_buffer b(64, 7);
  m.mix(b.data(), 64);
  EXPECT_EQ(b.samples, std::vector<int16_t>(128, 7));
}

// Disabling blocks allocation and volume changes but not lookup by ID, and it can be undone: no
// voice was lost, so allocation works again afterwards.
TEST(AurexMixer, DisabledMixerHandsOutNothing) {
  aurex_mixer m;
  m.init(2);
  m.set_disabled(true);
  EXPECT_FALSE(m.allocate_voice().get());
  EXPECT_TRUE(m.get_voice(1).get());
  m.set_volume(5);
  EXPECT_EQ(m.master_volume, 1.0f);
  m.set_disabled(false);
  EXPECT_TRUE(m.allocate_voice().get());
}

TEST(AurexMixer, ClockWrapsAtItsPeriod) {
  aurex_mixer m;
  m.init(1);
  // With the period still 1 from init, any whole number of frames wraps to 0.
  m.advance_clock(0.5f, 44100);
  EXPECT_EQ(m.clock, 0);
  m.set_clock_period(1000);
  m.advance_clock(0.0105f, 44100);  // 463 frames
  // The clock goes 463, 926, then 1389, which wraps at 1000 to 389.
  m.advance_clock(0.0105f, 44100);
  m.advance_clock(0.0105f, 44100);
  EXPECT_EQ(m.clock, 389);
}

TEST(AurexMixer, VoicesAddInIdOrderSoSaturationFollowsIt) {
  aurex_mixer m;
  m.init(2);
  // Hard left at volume 1 doubles each sample: +30000 and then -30000.
  start_voice(m, make_sample(std::vector<int16_t>(3000, 15000)), 0.0f)->applied_volume = 1.0f;
  // The result depends on the order. From 10000, adding 30000 first clips at 32767 and taking
  // 30000 off leaves 2767; the other way round nothing clips and the sum returns to 10000.
  ref<aurex_voice> second = start_voice(m, make_sample(std::vector<int16_t>(3000, -15000)), 0.0f);
  second->applied_volume = 1.0f;
  // The applied values are where the gain ramp starts from. Setting them to the targets on both
  // voices means frame 5 is already at the final gain.
  second->applied_pan = 0.0f;
  m.get_voice(0)->applied_pan = 0.0f;
  stereo_buffer b(16, 10000);
  m.mix(b.data(), 16);
  EXPECT_EQ(b.left(5), 32767 - 30000);
  // Hard left gives the right side no gain, so the background value stays.
  EXPECT_EQ(b.right(5), 10000);
}

// Three loud voices push the running sum past the top, three as loud of
// the other sign bring it back: each add saturates on its own, in id order,
// on every path, while the gains ramp and after they settled.
TEST(AurexMixer, ARunningSumThatClipsComesBack) {
  for (bool vector : {true, false}) {
    for (bool filtered : {false, true}) {
      SCOPED_TRACE(testing::Message() << mix_path::name(vector) << (filtered ? " filtered" : ""));
      mix_path path(vector);
      aurex_mixer m;
      m.init(6);
      m.set_volume(1.0f);
      // refs[i] mirrors the voice with id i. Its volume, pan and rate are left at their defaults
      // here, so those have to agree with the parameters given to the voice below.
      std::vector<reference_voice> refs(6);
      for (int i = 0; i < 6; ++i) {
        reference_voice& r = refs[static_cast<size_t>(i)];
        // 5000 samples outlast the three buffers of 1000 frames at rate 1, so no voice ends during
        // the test.
        r.data.assign(5000, static_cast<int16_t>(i < 3 ? 16000 : -16000));
        ref<aurex_voice> v = m.allocate_voice();
        v->set_sample(make_sample(r.data));
        v->set_params(false, 1, 1, 0.5f);
        if (filtered) {
          v->set_filter(true, 1.5f, 0.5f);
          r.filter_on = true;
          // The coefficients are copied from the voice, so this test compares the mixing alone;
          // how they are computed is checked in the voice tests.
          r.a0 = v->filter_a0;
          r.a1 = v->filter_a1;
          r.a2 = v->filter_a2;
        }
        v->ready();
      }
      // Buffer 0 covers the ramp up from silence, buffer 1 the settled gains, and buffer 2 a new
      // ramp down to volume 0.75.
      for (int b = 0; b < 3; ++b) {
        SCOPED_TRACE(testing::Message() << "buffer " << b);
        if (b == 2) {
          for (int i = 0; i < 6; ++i) {
            refs[static_cast<size_t>(i)].volume = 0.75f;
            m.voices[static_cast<size_t>(i)]->set_volume(0.75f);
          }
        }
        stereo_buffer engine(1000), expected(1000);
        m.mix(engine.data(), 1000);
        // The references run in index order, which is id order, each saturating on its own add as
        // the engine must.
        for (reference_voice& r : refs) r.mix(expected.data(), 1000, 1.0f, 1.0f);
        ASSERT_EQ(engine.samples, expected.samples);
        // Once the gains settle at a half each voice adds its own sample:
        // 16000 three times clips at 32767, then 16000 comes off three times.
        if (!filtered && b == 1) {
          // This comes to -15233. Summing all six voices first and clipping once would give 0
          // instead, so the check tells the two methods apart.
          EXPECT_EQ(engine.left(999), 32767 - 3 * 16000);
        }
      }
    }
  }
}

// Voices mixed together (some filtered, some ending or wrapping inside a
// buffer, more than the filters run side by side, more than one batch) give
// what each voice's step-by-step mix gives, one after the other in id order.
TEST(AurexMixer, MixMatchesEachVoiceInTurnOnEveryPath) {
  for (bool vector : {true, false}) {
    mix_path path(vector);
    // Built anew with the same number for each path, so that both paths meet the same scenes.
    // Adding or moving a draw changes all scenes after it.
    mix_dice dice(4711);
    for (int scene = 0; scene < 40; ++scene) {
      SCOPED_TRACE(testing::Message() << mix_path::name(vector) << " scene " << scene);
      const int count = static_cast<int>(dice.pick({1, 2, 9, 20, 30, 53}));
      aurex_mixer m;
      // The pool holds exactly as many voices as the scene uses, and each is made ready before the
      // next allocation, so refs[i] and voices[i] stay a pair.
      m.init(count);
      const float master = dice.pick({1.0f, 1.25f, 0.4f, 2.5f, 8.0f}), mix_rate = dice.pick({1.0f, 1.5f, 0.75f});
      m.set_volume(master);
      m.set_sample_rate(mix_rate);
      std::vector<reference_voice> refs;
      for (int i = 0; i < count; ++i) {
        // Buffers run up to 1024 frames, so the short lengths end or wrap inside one while 5000
        // can last through several.
        const int length = static_cast<int>(dice.pick({17, 300, 1500, 5000}));
        refs.push_back(dice.voice(length, length / 2, dice.pick({1.0f, 0.6f, 1.55f, 3.0f, 0.0f})));
        ref<aurex_voice> v = m.allocate_voice();
        dice.set_up(*v, refs.back(), !dice.one_in(4));
        // Now and then coefficients too large for 32-bit sums.
        if (refs.back().filter_on && dice.one_in(5)) refs.back().a0 = v->filter_a0 = 700000;
        v->ready();
      }
      for (int b = 0; b < 4; ++b) {
        // New targets before each buffer make the gains ramp from wherever the last buffer left
        // them, so an error in the carried-over values shows up in the next one.
        for (int i = 0; i < count; ++i) {
          reference_voice& r = refs[static_cast<size_t>(i)];
          r.volume = dice.pick({1.0f, 0.2f, 0.0f, 0.7f});
          r.pan = dice.pick({0.5f, 0.0f, 1.0f, 0.3f});
          m.voices[static_cast<size_t>(i)]->set_volume(r.volume);
          m.voices[static_cast<size_t>(i)]->set_pan(r.pan);
        }
        const int frames = static_cast<int>(dice.pick({1024, 1000, 130, 7, 0}));
        stereo_buffer engine = dice.buffer(frames);
        // Mixing adds to what the buffer holds, so both sides must start from the same contents.
        stereo_buffer expected = engine;
        m.mix(engine.data(), frames);
        // A reference that has ended is skipped, since its voice adds nothing more to the mix.
        for (reference_voice& r : refs)
          if (!r.ended) r.mix(expected.data(), frames, master, mix_rate);
        // An assertion rather than an expectation: later buffers build on the state left by this
        // one, so going on after a mismatch would only repeat it.
        ASSERT_EQ(engine.samples, expected.samples) << "buffer " << b << " of " << count << " voices";
        for (int i = 0; i < count; ++i) {
          SCOPED_TRACE(testing::Message() << "voice " << i);
          expect_same_state(*m.voices[static_cast<size_t>(i)], refs[static_cast<size_t>(i)]);
        }
      }
    }
  }
}

}  // namespace
