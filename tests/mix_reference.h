#pragma once
// A voice's mix written out step by step, plainly, in 64-bit integers: the
// engine's mix must give the same output, sample for sample, whatever path
// (vector or scalar, alone or beside other voices) it takes.
#include <algorithm>
#include <cstdint>
#include <vector>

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
