#pragma once
// A voice's mix written out step by step, plainly, in 64-bit integers: the
// engine's mix must give the same output, sample for sample, whatever path
// (vector or scalar, alone or beside other voices) it takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

#include "audio_fixture.h"
#include "aurex_voice.h"
#include "aurex_voice_mix.h"

// Runs the mix on the vector or the scalar path while it lives; on a
// processor without AVX2 both take the scalar path.
class mix_path {
 public:
  explicit mix_path(bool vector) : saved_(aurex_vector_mix()) { set_aurex_vector_mix(vector); }
  ~mix_path() { set_aurex_vector_mix(saved_); }
  mix_path(const mix_path&) = delete;
  mix_path& operator=(const mix_path&) = delete;
  static const char* name(bool vector) { return vector ? "vector" : "scalar"; }

 private:
  bool saved_;
};

struct reference_voice {
  std::vector<int16_t> data;
  bool loop = false;
  int64_t loop_start = 0, loop_end = 0;
  float rate = 1, volume = 1, pan = 0.5f, position = 0, applied_volume = 0, applied_pan = 0.5f;
  bool filter_on = false;
  int64_t a0 = 0, a1 = 0, a2 = 0, y1 = 0, y2 = 0;
  bool ended = false;

  static int64_t clamp16(int64_t v) { return std::min<int64_t>(32767, std::max<int64_t>(-32768, v)); }
  static int64_t toward(int64_t g, int64_t target) {
    return g < target ? std::min(g + 16, target) : std::max(g - 16, target);
  }

  void mix(int16_t* buffer, int frames, float master_volume, float mix_rate) {
    const int64_t count = static_cast<int64_t>(data.size());
    const bool loops = loop && loop_start < loop_end && loop_end <= count;
    const int64_t v = master_volume > 8 ? 131072 : master_volume < 0 ? 0 : int64_t(master_volume * 16384);
    int64_t gl = int64_t(applied_volume * (1 - applied_pan) * 16384), target_l = int64_t(volume * (1 - pan) * 16384);
    int64_t gr = int64_t(applied_volume * applied_pan * 16384), target_r = int64_t(volume * pan * 16384);
    int64_t t = int64_t(position);
    int64_t frac = int64_t(position * 16384) % 16384;
    const float step = mix_rate * rate;
    const int64_t step_int = int64_t(step), step_frac = int64_t(step * 16384) % 16384;
    for (int f = 0; f < frames; ++f) {
      frac += step_frac;
      t += step_int + (frac >> 14);
      frac %= 16384;
      const int64_t p = t + 1 < count ? t + 1 : 0;
      if (loops && t >= loop_end) {
        t = loop_start + (t - loop_start) % (loop_end - loop_start);
      } else if (!loops && t >= count) {
        ended = true;
        break;
      }
      const int64_t s = (data[p] * frac + data[t] * (16384 - frac)) >> 14;
      int64_t x = (s * v) >> 13;
      if (filter_on) {
        const int64_t y = clamp16((a0 * x + a1 * y1 + a2 * y2) >> 11);
        y2 = y1;
        y1 = y;
        x = y;
      }
      gl = toward(gl, target_l);
      gr = toward(gr, target_r);
      buffer[2 * f] = static_cast<int16_t>(clamp16(buffer[2 * f] + ((x * gl) >> 14)));
      buffer[2 * f + 1] = static_cast<int16_t>(clamp16(buffer[2 * f + 1] + ((x * gr) >> 14)));
    }
    applied_volume = volume;
    applied_pan = pan;
    position = float(t) + float(frac) / 16384.0f;
  }
};

// Random choices for the mix tests, the same every run.
struct mix_dice {
  std::mt19937 rng;
  explicit mix_dice(unsigned seed) : rng(seed) {}

  float pick(std::initializer_list<float> values) { return values.begin()[rng() % values.size()]; }
  bool one_in(unsigned n) { return rng() % n == 0; }

  // `length` random frames, looping or not, over a region that starts in
  // the first `start_range` frames and ends after it starts.
  reference_voice voice(int length, int start_range, float rate) {
    reference_voice r;
    r.data.resize(static_cast<size_t>(length));
    for (int16_t& d : r.data) d = static_cast<int16_t>(static_cast<int>(rng() % 65536) - 32768);
    r.loop = rng() % 2;
    r.loop_start = static_cast<int64_t>(rng() % static_cast<unsigned>(start_range));
    r.loop_end = r.loop_start + 1 + static_cast<int64_t>(rng() % static_cast<unsigned>(length - r.loop_start));
    r.rate = rate;
    return r;
  }

  // Gives `v` the reference's sample and rate at volume 1 and centre pan,
  // and, when `filtered`, a filter of random values whose coefficients the
  // reference takes over.
  void set_up(aurex_voice& v, reference_voice& r, bool filtered) {
    v.set_sample(make_sample(r.data, r.loop, static_cast<int32_t>(r.loop_start), static_cast<int32_t>(r.loop_end)));
    v.set_params(false, r.rate, 1, 0.5f);
    if (!filtered) return;
    v.set_filter(true, pick({0.7f, 1.5f, 4.0f}), pick({0.0f, 0.5f, 0.9f}));
    r.filter_on = true;
    r.a0 = v.filter_a0;
    r.a1 = v.filter_a1;
    r.a2 = v.filter_a2;
  }

  // A buffer already holding sound, so that the adds and their saturation show.
  stereo_buffer buffer(int frames) {
    stereo_buffer b(frames);
    for (int16_t& v : b.samples) v = static_cast<int16_t>(static_cast<int>(rng() % 40000) - 20000);
    return b;
  }
};

// The voice's state after a mix is the reference's.
inline void expect_same_state(const aurex_voice& v, const reference_voice& r) {
  EXPECT_EQ(v.position, r.position);
  EXPECT_EQ(v.filter_y1, r.y1);
  EXPECT_EQ(v.filter_y2, r.y2);
  EXPECT_EQ(v.state == int32_t(voice_state::free), r.ended);
}
