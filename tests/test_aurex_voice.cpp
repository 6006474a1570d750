// Voices mixed headless into buffers: the gain ramp, pan and saturation,
// the master-volume limits, stop and fade, the parameter limits, the loop
// wrap, the filter, and the failure paths with their log lines.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "audio_fixture.h"
#include "aurex_voice.h"
#include "mix_reference.h"
#include "util/loader.h"
#include "util/wav_fixture.h"

namespace {

// Twice the 512 frames that a gain needs to climb to 8192 at 16 a frame, so at centre pan the ramp
// is over within the first buffer and the second one is at a steady level.
constexpr int buffer_frames = 1024;

// A voice playing `data` at volume 1, centre pan, rate 1.
struct playing_voice {
  aurex_voice voice{3};
  // Sets the voice up before making it ready, after which the tests change single parameters as
  // they need.
  explicit playing_voice(const ref<sample>& s, float pan = 0.5f) {
    voice.set_sample(s);
    voice.set_params(false, 1.0f, 1.0f, pan);
    voice.ready();
  }
  // Each call mixes into a fresh buffer, so the result holds this voice's output alone, while
  // position, gains and filter memory carry on from call to call.
  stereo_buffer mix(int frames = buffer_frames, float master = 1.0f, float rate = 1.0f, bool paused = false) {
    stereo_buffer b(frames);
    voice.mix_stereo_data(b.data(), frames, paused, master, rate);
    return b;
  }
};

TEST(AurexVoice, MixMatchesTheStepByStepArithmeticOnEveryPath) {
  for (bool vector : {true, false}) {
    mix_path path(vector);
    // Built again with the same number, so the vector and scalar paths run through the same
    // scenarios.
    mix_dice dice(20240607);
    for (int scenario = 0; scenario < 400; ++scenario) {
      SCOPED_TRACE(testing::Message() << mix_path::name(vector) << " scenario " << scenario);
      // Lengths of 2, 17 and 37 end or wrap within a few frames; 5000 keeps a voice going over
      // several buffers at moderate rates.
      const int length = static_cast<int>(dice.pick({37, 100, 5000, 17, 2}));
      reference_voice ref =
          dice.voice(length, length, dice.pick({1.0f, 0.6f, 1.55f, 1.87f, 1.9f, 3.7f, 0.001f, 0.25f, 16.0f}));
      aurex_voice voice(0);
      dice.set_up(voice, ref, dice.one_in(4));
      voice.ready();
      // Below 2, from 2 and from 4 the vector code forms its products differently.
      const float master = dice.pick({1.0f, 1.25f, 0.3f, 1.999f, 2.0f, 2.5f, 3.3f, 4.7f, 7.999f, 8.0f});
      const float mix_rate = dice.pick({1.0f, 1.5f, 0.5f});

      // Stops once the reference has ended, because mixing a voice past its data logs warnings and
      // adds nothing to compare.
      for (int b = 0; b < 4 && !ref.ended; ++b) {
        ref.volume = dice.pick({1.0f, 0.2f, 0.0f, 0.7f});
        ref.pan = dice.pick({0.5f, 0.0f, 1.0f, 0.3f});
        voice.set_volume(ref.volume);
        voice.set_pan(ref.pan);
        const int frames = static_cast<int>(dice.pick({1024, 1000, 7, 513, 0, 64}));
        stereo_buffer engine = dice.buffer(frames);
        // Copied before mixing, so both sides add to the same background.
        stereo_buffer expected = engine;
        voice.mix_stereo_data(engine.data(), frames, false, master, mix_rate);
        ref.mix(expected.data(), frames, master, mix_rate);
        ASSERT_EQ(engine.samples, expected.samples) << "buffer " << b << " rate " << ref.rate << " master " << master;
        // Equal output is not enough: a wrong position or gain left behind might only be heard in
        // a later buffer.
        expect_same_state(voice, ref);
      }
    }
  }
}

TEST(AurexVoice, GainRampsUpThenCentreAddsTheSampleUnchanged) {
  const std::vector<int16_t> data = ramp_data(4 * buffer_frames);
  playing_voice v(make_sample(data));
  stereo_buffer b = v.mix();
  for (int f = 0; f < buffer_frames; ++f) {
    // The position advances before the first read; the gain climbs 16 a frame to 8192.
    const int64_t gain = std::min(16 * (f + 1), 8192);
    const int64_t x = 2 * int64_t(data[f + 1]);
    // At full gain 2 * d * 8192 / 16384 is d itself, and in the first frame it is d / 512. The
    // floor matters for negative values, which round down and not toward zero.
    const int64_t want = static_cast<int64_t>(std::floor(double(x * gain) / 16384.0));
    ASSERT_EQ(b.left(f), want) << f;
    ASSERT_EQ(b.right(f), want) << f;
  }
  EXPECT_EQ(b.left(600), data[601]);
  EXPECT_FLOAT_EQ(v.voice.position, float(buffer_frames));
  stereo_buffer next = v.mix();
  // The second buffer continues at sample 1025 without repeating or skipping one, and with no ramp
  // left it is a plain copy.
  for (int f = 0; f < buffer_frames; ++f) ASSERT_EQ(next.left(f), data[buffer_frames + f + 1]) << f;
}

TEST(AurexVoice, HardPanDoublesOneSideAndSaturates) {
  std::vector<int16_t> data(3 * buffer_frames, 20000);
  // Alternating signs reach both limits: doubled, 20000 becomes 40000 and clips to 32767, and
  // -20000 clips to -32768.
  for (size_t i = 1; i < data.size(); i += 2) data[i] = -20000;
  playing_voice v(make_sample(data), 0.0f);
  // Uses up the ramp, so the checked buffer has its final gains throughout.
  v.mix();
  stereo_buffer b = v.mix();
  for (int f = 0; f < buffer_frames; ++f) {
    ASSERT_EQ(b.left(f), data[buffer_frames + f + 1] > 0 ? 32767 : -32768) << f;
    ASSERT_EQ(b.right(f), 0) << f;
  }
}

TEST(AurexVoice, MasterVolumeLimits) {
  const std::vector<int16_t> data = ramp_data(4 * buffer_frames, 3);
  // A new voice for each volume keeps the runs independent, and the second buffer is taken so that
  // the ramp plays no part.
  auto second_buffer = [&](float master) {
    playing_voice v(make_sample(data));
    v.mix(buffer_frames, master);
    return v.mix(buffer_frames, master).samples;
  };
  EXPECT_EQ(second_buffer(8.0f), second_buffer(100.0f));
  // Without this check a limit lower than 8 would pass unnoticed.
  EXPECT_NE(second_buffer(8.0f), second_buffer(7.0f));
  // A negative volume and one that is not a number both end up as silence.
  EXPECT_EQ(second_buffer(-1.0f), std::vector<int16_t>(2 * buffer_frames, 0));
  EXPECT_EQ(second_buffer(std::numeric_limits<float>::quiet_NaN()), std::vector<int16_t>(2 * buffer_frames, 0));
}

TEST(AurexVoice, StopRampsToSilenceAndFreesAtTheEnd) {
  // 3172 samples: three buffers use 3072 of them, so the fourth finds 100 left.
  const std::vector<int16_t> data(3 * buffer_frames + 100, 8000);
  playing_voice v(make_sample(data));
  v.mix();
  v.voice.stop();
  EXPECT_TRUE(v.voice.is_stopped());
  stereo_buffer b = v.mix();
  EXPECT_GT(b.left(0), 0);
  EXPECT_EQ(b.left(511), 0);  // 8192 down by 16 a frame
  // One step of 16 is still left here, which turns 8000 into 15; the next frame is silent.
  EXPECT_GT(b.left(510), 0);
  // The ramp is over, but a voice that does not loop is freed at the end of its data and so
  // remains in the stopping state.
  EXPECT_EQ(v.voice.get_state(), int(voice_state::stopping));
  v.mix();  // silent, still playing through the data
  EXPECT_EQ(v.voice.get_state(), int(voice_state::stopping));
  stereo_buffer last = v.mix();  // the data ends at frame 100 of this buffer
  EXPECT_TRUE(v.voice.is_free());
  EXPECT_EQ(last.samples, std::vector<int16_t>(2 * buffer_frames, 0));
}

TEST(AurexVoice, StoppedLoopIsFreedByTheMixAfterItsRampEnded) {
  // A loop never reaches the end of its data, so a stopped one must be freed by another rule than
  // the voice in the test before.
  playing_voice v(make_sample(std::vector<int16_t>(64, 5000), true, 0, 64));
  v.mix();
  v.voice.stop();
  // The gain reaches 0 at frame 511 of this buffer, yet the voice is still held as stopping; the
  // next mix starts silent and frees it.
  v.mix();
  EXPECT_TRUE(v.voice.is_stopped());
  stereo_buffer b = v.mix();
  EXPECT_TRUE(v.voice.is_free());
  EXPECT_EQ(b.samples, std::vector<int16_t>(2 * buffer_frames, 0));
}

TEST(AurexVoice, ParameterLimitsAndTheStoppingRule) {
  struct row {
    float rate, volume, pan;
    float want_rate, want_volume, want_pan;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The ranges are 0 to 16 for the rate and 0 to 1 for volume and pan. A value that is not a
  // number becomes 0.
  const row rows[] = {{20, -1, 2, 16, 0, 1},
                      {-3, 2, -0.5f, 0, 1, 0},
                      {0.5f, 0.25f, 0.75f, 0.5f, 0.25f, 0.75f},
                      {nan, nan, nan, 0, 0, 0}};
  for (const row& r : rows) {
    aurex_voice v(0);
    v.set_params(true, r.rate, r.volume, r.pan);
    EXPECT_EQ(v.rate, r.want_rate);
    EXPECT_EQ(v.volume, r.want_volume);
    EXPECT_EQ(v.pan, r.want_pan);
    EXPECT_TRUE(v.pausable);
    // The single setters must apply the same limits as set_params, so a second voice goes through
    // them.
    aurex_voice w(1);
    w.set_rate(r.rate);
    w.set_volume(r.volume);
    w.set_pan(r.pan);
    EXPECT_EQ(w.rate, r.want_rate);
    EXPECT_EQ(w.volume, r.want_volume);
    EXPECT_EQ(w.pan, r.want_pan);
  }
  playing_voice p(make_sample(ramp_data(100)));
  p.voice.set_filter(true, 1.0f, 0.0f);
  logged([&] { p.voice.stop(); });
  // After stop none of these calls may have an effect: the volume stays at the 0 that stop gave
  // it, and a change to it would undo the ramp to silence.
  p.voice.set_params(true, 2, 1, 0);
  p.voice.set_rate(3);
  p.voice.set_pan(1);
  p.voice.set_volume(1);
  p.voice.set_filter(true, 2.0f, 0.5f);
  EXPECT_EQ(p.voice.rate, 1.0f);
  EXPECT_EQ(p.voice.volume, 0.0f);
  EXPECT_EQ(p.voice.pan, 0.5f);
  EXPECT_FALSE(p.voice.pausable);
  EXPECT_EQ(p.voice.filter_cutoff, 1.0f);
}

TEST(AurexVoice, FadeOutRateIsLimitedWithItsWarning) {
  // A loop, so that the voice cannot run out of data during the ten seconds of the fade.
  playing_voice v(make_sample(ramp_data(5000), true, 0, 5000));
  auto lines = logged([&] { v.voice.fade_out(-0.05f); });
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(
      lines[0],
      "! aurex voice fade out warning: fade out rate -0.05 is not < -0.1; will set to this (max fade out time -10)");
  EXPECT_FLOAT_EQ(v.voice.fade_rate, -0.1f);
  // 10 s of output at -0.1 a second: 430 buffers leave a little volume, the 431st reaches 0.
  for (int i = 0; i < 430; ++i) v.mix();
  EXPECT_EQ(v.voice.get_state(), int(voice_state::fading));
  EXPECT_GT(v.voice.volume, 0.0f);
  v.mix();
  // Reaching volume 0 moves the voice from fading to stopped, so it is then freed like any other
  // stopped voice.
  EXPECT_TRUE(v.voice.is_stopped());
  EXPECT_EQ(v.voice.volume, 0.0f);

  playing_voice quick(make_sample(ramp_data(100), true, 0, 100));
  // A rate below -0.1 is quicker than the limit and is kept as given, with no line logged.
  EXPECT_TRUE(logged([&] { quick.voice.fade_out(-2.0f); }).empty());
  EXPECT_FLOAT_EQ(quick.voice.fade_rate, -2.0f);
}

TEST(AurexVoice, FilterTableAndCoefficients) {
  const std::pair<int, float> table[] = {{0, 131072}, {1, 128272}, {16, 92791}, {32, 65691}, {128, 8270}, {255, 533}};
  for (const auto& [index, value] : table) EXPECT_EQ(aurex_voice::filter_table(index), value) << index;

  struct row {
    float cutoff, resonance;
    int32_t a0, a1, a2;
  };
  // Expected integer coefficients for cutoff and resonance pairs, held as exact values so that a
  // change in rounding or table lookup is noticed.
  const row rows[] = {{1, 0, 227, 2048, -227}, {4, 1, 3614, -1340, -225}, {0.5f, 0.5f, 429, 3335, -1716}};
  for (const row& r : rows) {
    aurex_voice v(0);
    v.set_filter(true, r.cutoff, r.resonance);
    EXPECT_TRUE(v.filter_on);
    EXPECT_EQ(v.filter_a0, r.a0) << r.cutoff;
    EXPECT_EQ(v.filter_a1, r.a1) << r.cutoff;
    EXPECT_EQ(v.filter_a2, r.a2) << r.cutoff;
  }

  // Off keeps the coefficients; on again with the same values does not recompute.
  aurex_voice v(0);
  v.set_filter(true, 1, 0);
  // A marker value: any recomputation would overwrite it. It survives switching off and on, and an
  // explicit update_filter brings back 227.
  v.filter_a0 = 99;
  v.set_filter(false, 1, 0);
  EXPECT_FALSE(v.filter_on);
  v.set_filter(true, 1, 0);
  EXPECT_TRUE(v.filter_on);
  EXPECT_EQ(v.filter_a0, 99);
  v.update_filter();
  EXPECT_EQ(v.filter_a0, 227);

  // Values given while off are the ones the filter runs with once it is on.
  aurex_voice later(0);
  // As switching on with unchanged values does not recompute, coefficients for values given while
  // off must not be lost or left stale; zeros here would silence the voice.
  later.set_filter(false, 4, 1);
  later.set_filter(true, 4, 1);
  EXPECT_TRUE(later.filter_on);
  EXPECT_EQ(later.filter_a0, 3614);
  EXPECT_EQ(later.filter_a1, -1340);
  EXPECT_EQ(later.filter_a2, -225);
}

TEST(AurexVoice, CutoffOfZeroOrBelowMeansNoFilter) {
  const std::vector<int16_t> data = ramp_data(3000, 11);
  playing_voice plain(make_sample(data));
  const auto want = plain.mix().samples;
  // The value that is not a number is refused along with zero and negatives, so a test of the form
  // cutoff <= 0 alone would not catch all three.
  for (float cutoff : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    playing_voice v(make_sample(data));
    v.voice.set_filter(true, cutoff, 0.5f);
    EXPECT_FALSE(v.voice.filter_on) << cutoff;
    EXPECT_EQ(v.voice.filter_a0, 0);
    // Recomputing by hand must not switch the filter on either, and the output has to equal that
    // of a voice without a filter.
    v.voice.update_filter();
    EXPECT_FALSE(v.voice.filter_on);
    EXPECT_EQ(v.mix().samples, want) << cutoff;
  }
}

TEST(AurexVoice, FilterShapesTheOutput) {
  // A square wave at the sample rate's quarter: the low-pass smooths its edges.
  std::vector<int16_t> data(3000);
  // Two samples low, then two high: a period of four samples.
  for (size_t i = 0; i < data.size(); ++i) data[i] = (i / 2) % 2 ? 8000 : -8000;
  playing_voice plain(make_sample(data));
  plain.mix();
  const stereo_buffer raw = plain.mix();
  playing_voice filtered(make_sample(data));
  filtered.voice.set_filter(true, 4.0f, 0.0f);
  filtered.mix();
  const stereo_buffer soft = filtered.mix();
  // Adds up the steps between neighbouring frames. The raw wave jumps by 16000 at every second
  // frame; smoothing has to bring the total below half. Frame 0 is left out as it has no neighbour
  // before it.
  int64_t raw_energy = 0, soft_energy = 0;
  for (int f = 1; f < buffer_frames; ++f) {
    raw_energy += std::abs(raw.left(f) - raw.left(f - 1));
    soft_energy += std::abs(soft.left(f) - soft.left(f - 1));
  }
  EXPECT_LT(soft_energy, raw_energy / 2);
  // The filter keeps its last output for the next buffer, so this memory is not zero after
  // sounding.
  EXPECT_NE(filtered.voice.filter_y1, 0);
}

TEST(AurexVoice, LoopWrapsAtItsEnd) {
  const std::vector<int16_t> data = ramp_data(100, 101);
  playing_voice v(make_sample(data, true, 20, 60));
  v.voice.applied_volume = 1.0f;  // start at full gain: no ramp to account for
  stereo_buffer b = v.mix(200);
  // The model steps before it reads, as the voice does. Frames 0 to 58 play samples 1 to 59, frame
  // 59 jumps to 20, and from there a round takes 40 frames; sample 60 itself is never heard.
  int t = 0;
  for (int f = 0; f < 200; ++f) {
    t = t + 1 >= 60 ? 20 : t + 1;
    ASSERT_EQ(b.left(f), data[t]) << f;
  }
  EXPECT_FLOAT_EQ(v.voice.position, float(t));
  EXPECT_EQ(v.voice.get_state(), int(voice_state::ready));
}

TEST(AurexVoice, LoopRegionTheDataCannotHoldPlaysAsNotLooping) {
  struct row {
    int32_t start, end;
  };
  // An empty region, a reversed one, an end past the 100 samples and a negative start.
  const row rows[] = {{40, 40}, {60, 20}, {0, 101}, {-5, 50}};
  const std::vector<int16_t> data = ramp_data(100, 101);
  for (const row& r : rows) {
    playing_voice v(make_sample(data, true, r.start, r.end));
    v.voice.applied_volume = 1.0f;
    stereo_buffer b = v.mix(200);
    EXPECT_TRUE(v.voice.is_free()) << r.start << ".." << r.end;
    // The position moves before the read, so the last sample comes at frame 98 and frame 99 is
    // already past the data.
    EXPECT_EQ(b.left(98), data[99]);
    EXPECT_EQ(b.left(99), 0);
    // The loop flag is still reported as set; the voice merely plays as if it were not.
    EXPECT_TRUE(v.voice.is_looping());
  }
}

TEST(AurexVoice, LastFrameInterpolatesTowardFrameZero) {
  playing_voice v(make_sample({1000, 2000, 3000, 4000}));
  // Half a sample per frame puts every other output midway between two samples.
  v.voice.set_rate(0.5f);
  v.voice.applied_volume = 1.0f;
  stereo_buffer b = v.mix(10);
  // At position 3.5 there is no sample 4 to blend with, so 4000 is averaged with sample 0: (4000 +
  // 1000) / 2 = 2500. The next step reaches 4 and ends the voice.
  const int16_t want[] = {1500, 2000, 2500, 3000, 3500, 4000, 2500, 0, 0, 0};
  for (int f = 0; f < 10; ++f) EXPECT_EQ(b.left(f), want[f]) << f;
  EXPECT_TRUE(v.voice.is_free());
}

TEST(AurexVoice, ZeroFramesOnlySettlesTheAppliedValues) {
  playing_voice v(make_sample(ramp_data(100)), 0.25f);
  // With no frames the buffer is not touched, so a null pointer will do here. The applied volume
  // and pan jump to their targets without a ramp.
  v.voice.mix_stereo_data(nullptr, 0, false, 1.0f, 1.0f);
  EXPECT_EQ(v.voice.applied_volume, 1.0f);
  EXPECT_EQ(v.voice.applied_pan, 0.25f);
  EXPECT_EQ(v.voice.position, 0.0f);
  EXPECT_EQ(v.voice.get_state(), int(voice_state::ready));
}

TEST(AurexVoice, PausedMixerHoldsOnlyPausableVoices) {
  playing_voice held(make_sample(ramp_data(5000)));
  playing_voice moving(make_sample(ramp_data(5000)));
  // Only this voice is pausable; the other one keeps its setting from playing_voice and goes on
  // through the pause.
  held.voice.set_params(true, 1, 1, 0.5f);
  stereo_buffer b = held.mix(buffer_frames, 1.0f, 1.0f, true);
  EXPECT_EQ(held.voice.position, 0.0f);
  EXPECT_EQ(b.samples, std::vector<int16_t>(2 * buffer_frames, 0));
  moving.mix(buffer_frames, 1.0f, 1.0f, true);
  EXPECT_EQ(moving.voice.position, float(buffer_frames));
}

TEST(AurexVoice, RunawayMixRatesStayInsideTheData) {
  const std::vector<int16_t> data = ramp_data(300);
  // A rate that is negative or not a number must not move the position back before the data. It is
  // held at 0, not at the loop start of 10, so sample 0 is heard in each frame.
  for (float rate : {-1.0f, -1e30f, std::numeric_limits<float>::quiet_NaN()}) {
    playing_voice v(make_sample(data, true, 10, 300));
    v.voice.applied_volume = 1.0f;
    stereo_buffer b = v.mix(100, 1.0f, rate);
    EXPECT_EQ(v.voice.position, 0.0f) << rate;
    EXPECT_EQ(b.left(50), data[0]) << rate;
  }
  playing_voice fast(make_sample(data));
  // A step far beyond the data, and beyond any integer index, has to end the voice and not wrap
  // into the sample.
  fast.mix(100, 1.0f, 1e30f);
  EXPECT_TRUE(fast.voice.is_free());
}

TEST(AurexVoice, FailurePathsAndWrongStateWarnings) {
  aurex_voice never_set(0);
  auto lines = logged([&] {
    // Making a voice ready without a sample is accepted; the mix is where it is noticed, logged
    // and undone by freeing the voice.
    never_set.ready();
    stereo_buffer b(16);
    never_set.mix_stereo_data(b.data(), 16, false, 1, 1);
  });
  EXPECT_EQ(lines, std::vector<std::string>{"* aurex voice mix stereo data fatal: no base sample; voice set to free"});
  EXPECT_TRUE(never_set.is_free());

  lines = logged([&] {
    // The failed mix freed the voice, so the first ready is quiet and the second one gives the
    // single warning.
    never_set.ready();
    never_set.ready();
  });
  EXPECT_EQ(lines, std::vector<std::string>{"! aurex voice ready warning: voice wasn't free"});

  playing_voice ended(make_sample(ramp_data(10)));
  // 16 frames run past the 10 samples, which frees the voice and leaves its position at 10.
  ended.mix(16);
  ASSERT_TRUE(ended.voice.is_free());
  // The calls log one line each for stop and fade_out and two for mix, hence four. None of them
  // brings the voice back.
  lines = logged([&] {
    ended.voice.stop();
    ended.voice.fade_out(-1.0f);
    ended.mix(16);
  });
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "! aurex voice stop warning: voice wasn't ready");
  EXPECT_EQ(lines[1], "! aurex voice fade out warning: voice wasn't ready");
  // The message contains the voice's address, so the expected text is built at run time with the
  // same object.
  std::ostringstream address;
  address << static_cast<const void*>(&ended.voice);
  EXPECT_EQ(lines[2], "! aurex voice mix stereo data warning: freeing voice " + address.str() +
                          " because cur pos major is outside of sample size");
  EXPECT_EQ(lines[3], "! --- loop flag 0 major 10 sample size 10");
  EXPECT_TRUE(ended.voice.is_free());
}

class AurexVoiceInit : public temp_folder_test {};

TEST_F(AurexVoiceInit, LoadsThroughTheLoaderOrLeavesTheVoiceAsItWas) {
  std::ofstream("beep.wav", std::ios::binary) << make_wav(1, 1, 22050, 16, samples16({100, 200, 300}));
  // The loader is reached through a global, which is pointed at a local object here and must be
  // put back before that object goes away.
  loader* saved = loader_instance;
  loader l;
  // Lets the loader find beep.wav as a loose file in the temporary folder, though it was not
  // packed.
  l.set_transparent(true);
  logged([&] { l.add_glob("data.glob"); });
  loader_instance = &l;
  aurex_voice v(0);
  v.init("beep.wav");
  ASSERT_TRUE(v.sample.get());
  // The three samples arrive as they were written, although the file's rate is 22050.
  EXPECT_EQ(v.sample->data, (std::vector<int16_t>{100, 200, 300}));

  // Rate 2 and volume 0.5 are unlike the usual settings, so a failed init that reset the voice
  // would show. The old sample must survive as well.
  v.set_params(false, 2, 0.5f, 0.5f);
  auto lines = logged([&] { v.init("missing.wav"); });
  EXPECT_TRUE(has_line(lines, "* aurex voice init: can't load base sample missing.wav"));
  EXPECT_EQ(v.rate, 2.0f);
  EXPECT_TRUE(v.sample.get());
  loader_instance = saved;
}

}  // namespace
