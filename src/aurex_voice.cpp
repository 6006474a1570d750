#include "aurex_voice.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "util/loader.h"
#include "util/log.h"

namespace {

constexpr int32_t free_value = static_cast<int32_t>(voice_state::free);
constexpr int32_t ready_value = static_cast<int32_t>(voice_state::ready);
constexpr int32_t fading_value = static_cast<int32_t>(voice_state::fading);
constexpr int32_t stopping_value = static_cast<int32_t>(voice_state::stopping);

constexpr float device_rate = 44100.0f;
constexpr float min_fade_rate = -0.1f;
// Gains and volumes carry 14 fraction bits, filter coefficients 11.
constexpr int64_t unit = 16384;
constexpr int64_t fraction_mask = unit - 1;
constexpr int32_t ramp_step = 16;
// The combined rate a mix accepts; beyond it the step would overflow.
constexpr float max_mix_rate = 65536.0f;

// Above the bound gives the bound; anything else that is not at least 0
// (a NaN too) gives 0.
float limit(float v, float high) { return v > high ? high : (v >= 0 ? v : 0.0f); }

inline int32_t clamp16(int64_t v) { return v > 32767 ? 32767 : (v < -32768 ? -32768 : static_cast<int32_t>(v)); }

// trunc(v) for a filter coefficient; a value no int32 holds would be undefined.
int32_t to_fixed(double v) {
  if (!(std::fabs(v) < 2147483647.0)) return 0;
  return static_cast<int32_t>(v);
}

// One gain moved 16 toward its target without passing it.
inline int32_t ramp(int32_t g, int32_t target) {
  if (g < target) return g + ramp_step < target ? g + ramp_step : target;
  if (g > target) return g - ramp_step > target ? g - ramp_step : target;
  return g;
}

struct filter_gain_table {
  float values[256];
  filter_gain_table() {
    for (int i = 0; i < 256; ++i)
      values[i] = static_cast<float>(std::floor(131072.0 * std::pow(10.0, -0.1875 * i / 20.0)));
  }
};

const filter_gain_table& gain_table() {
  static const filter_gain_table table;
  return table;
}

}  // namespace

aurex_voice::aurex_voice(int voice_id) : id(voice_id) { reset_fields(); }

float aurex_voice::filter_table(int index) { return gain_table().values[index < 0 ? 0 : (index > 255 ? 255 : index)]; }

void aurex_voice::reset_fields() {
  rate = 1.0f;
  volume = 1.0f;
  pan = 0.5f;
  pausable = false;
  sample.release();
  position = 0.0f;
  applied_volume = 0.0f;
  applied_pan = 0.5f;
  filter_on = false;
  filter_cutoff = 0.0f;
  filter_resonance = 0.0f;
  filter_a0 = filter_a1 = filter_a2 = 0;
  filter_y1 = filter_y2 = 0;
}

void aurex_voice::reset() {
  std::lock_guard<std::mutex> lock(param_mutex);
  reset_fields();
}

void aurex_voice::set_sample(const ref<::sample>& s) {
  reset();
  std::lock_guard<std::mutex> lock(param_mutex);
  sample = s;
}

void aurex_voice::init(const std::string& name) {
  ref<::sample> loaded = loader_instance ? loader_instance->load_sample(name) : ref<::sample>();
  if (!loaded.get()) {
    log_line('*', "aurex voice init: can't load base sample ", name);
    return;
  }
  set_sample(loaded);
}

void aurex_voice::set_params(bool pausable_flag, float new_rate, float new_volume, float new_pan) {
  if (is_stopping()) return;
  std::lock_guard<std::mutex> lock(param_mutex);
  rate = limit(new_rate, 16.0f);
  volume = limit(new_volume, 1.0f);
  pan = limit(new_pan, 1.0f);
  pausable = pausable_flag;
}

void aurex_voice::set_rate(float new_rate) {
  if (is_stopping()) return;
  std::lock_guard<std::mutex> lock(param_mutex);
  rate = limit(new_rate, 16.0f);
}

void aurex_voice::set_volume(float new_volume) {
  if (is_stopping()) return;
  std::lock_guard<std::mutex> lock(param_mutex);
  volume = limit(new_volume, 1.0f);
}

void aurex_voice::set_pan(float new_pan) {
  if (is_stopping()) return;
  std::lock_guard<std::mutex> lock(param_mutex);
  pan = limit(new_pan, 1.0f);
}

void aurex_voice::set_filter(bool on, float cutoff, float resonance) {
  if (is_stopping()) return;
  std::lock_guard<std::mutex> lock(param_mutex);
  const bool changed = cutoff != filter_cutoff || resonance != filter_resonance;
  filter_cutoff = cutoff;
  filter_resonance = resonance;
  filter_on = on;
  // Values stored while the filter is off get their coefficients too: turning
  // it on later with the same values must not run stale ones.
  if (changed) compute_filter();
  // A cutoff of 0 or below (or not a number) has no filter: it would divide by zero.
  if (!(filter_cutoff > 0)) filter_on = false;
}

void aurex_voice::update_filter() {
  compute_filter();
  if (!(filter_cutoff > 0)) filter_on = false;
}

void aurex_voice::compute_filter() {
  const float c = filter_cutoff;
  if (!(c > 0)) return;
  const double scaled = static_cast<double>(filter_resonance) * 255.0;
  const int i = scaled >= 255 ? 255 : (scaled > 0 ? static_cast<int>(scaled) : 0);
  float h = gain_table().values[i] * (1.0f / 32768.0f);
  const float l = static_cast<float>((1.0 - static_cast<double>(h)) * static_cast<double>(c));
  const float k = l <= 2 ? l : 2.0f;
  h = (h - k) / c;
  const float g = 1.0f / (c * c);
  const float m = h + 1.0f + g;
  filter_a0 = to_fixed((1.0f / m) * 2048.0f);
  filter_a1 = to_fixed((2.0f * g + h) / m * 2048.0f);
  filter_a2 = to_fixed(-g / m * 2048.0f);
}

void aurex_voice::ready() {
  std::lock_guard<std::mutex> lock(param_mutex);
  if (state != free_value) log_line('!', "aurex voice ready warning: voice wasn't free");
  state = ready_value;
}

void aurex_voice::stop() {
  std::lock_guard<std::mutex> lock(param_mutex);
  if (state != ready_value) log_line('!', "aurex voice stop warning: voice wasn't ready");
  volume = 0.0f;
  state = stopping_value;
}

void aurex_voice::fade_out(float fade) {
  std::lock_guard<std::mutex> lock(param_mutex);
  if (state != ready_value) log_line('!', "aurex voice fade out warning: voice wasn't ready");
  if (!(fade < min_fade_rate)) {
    log_line('!', "aurex voice fade out warning: fade out rate ", fade, " is not < ", min_fade_rate,
             "; will set to this (max fade out time ", 1.0f / min_fade_rate, ")");
    fade = min_fade_rate;
  }
  fade_rate = fade;
  state = fading_value;
}

bool aurex_voice::state_is(voice_state s) {
  std::lock_guard<std::mutex> lock(voice_state_mutex);
  return state == static_cast<int32_t>(s);
}

bool aurex_voice::is_free() { return state_is(voice_state::free); }
bool aurex_voice::is_ready() { return state_is(voice_state::ready); }
bool aurex_voice::is_stopped() { return state_is(voice_state::stopping); }

int aurex_voice::get_state() {
  std::lock_guard<std::mutex> lock(voice_state_mutex);
  return state;
}

void aurex_voice::set_state(int new_state) {
  std::lock_guard<std::mutex> lock(voice_state_mutex);
  state = new_state;
}

bool aurex_voice::is_looping() {
  std::lock_guard<std::mutex> lock(param_mutex);
  return sample.get() && sample->loop;
}

namespace {

// The most a vector run steps per frame (a rate of 1024): eight steps stay
// inside the 32-bit lanes.
constexpr int64_t max_vector_step = int64_t(1) << 24;

#if defined(__x86_64__)
bool has_avx2() {
  static const bool supported = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return supported;
}

// Eight frames at a time of a plain run without filter, with the same integer
// arithmetic as the scalar frame: each frame is fetched with its right
// neighbour as one 32-bit pair, and madd weighs the two by the fraction.
// Needs a master volume below 2 so that every product fits in 32 bits. The
// shuffle port limits this loop, so left and right are split and joined by
// madd and one byte shuffle rather than by unpacks and permutes.
__attribute__((target("avx2"))) void mix_plain_blocks_avx2(const int16_t* data, int64_t count, int64_t& position,
                                                           int64_t step, int64_t blocks, int32_t master,
                                                           int32_t& gain_l, int32_t target_l, int32_t& gain_r,
                                                           int32_t target_r, int16_t*& output) {
  // Locals: the vector stores may alias anything, which would reload these every block.
  int64_t pos = position;
  int16_t* out = output;
  const __m256i frame_numbers = _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 8);
  const __m256i steps = _mm256_mullo_epi32(frame_numbers, _mm256_set1_epi32(static_cast<int32_t>(step)));
  const __m256i mask = _mm256_set1_epi32(static_cast<int32_t>(fraction_mask));
  const __m256i whole = _mm256_set1_epi32(static_cast<int32_t>(unit));
  const __m256i volume = _mm256_set1_epi32(master);
  const __m256i left_word = _mm256_set1_epi32(0x00000001);
  const __m256i right_word = _mm256_set1_epi32(0x00010000);
  const __m256i interleave = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15,  //
                                              0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
  // A gain moves toward its target and stays there: rising gains are capped
  // by the target, falling ones floored by it. `next_*` holds each lane's
  // gain before the cap, for the block ahead.
  const bool rising_l = gain_l < target_l, rising_r = gain_r < target_r;
  const int32_t dl = rising_l ? ramp_step : -ramp_step, dr = rising_r ? ramp_step : -ramp_step;
  const __m256i goal_l = _mm256_set1_epi32(target_l), goal_r = _mm256_set1_epi32(target_r);
  const __m256i block_l = _mm256_set1_epi32(8 * dl), block_r = _mm256_set1_epi32(8 * dr);
  __m256i next_l =
      _mm256_add_epi32(_mm256_set1_epi32(gain_l), _mm256_mullo_epi32(frame_numbers, _mm256_set1_epi32(dl)));
  __m256i next_r =
      _mm256_add_epi32(_mm256_set1_epi32(gain_r), _mm256_mullo_epi32(frame_numbers, _mm256_set1_epi32(dr)));
  // Eight frames of a step below 1.875 lie within 16 frames of the first:
  // two loads and a permute fetch them, cheaper than a gather.
  const bool narrow = fraction_mask + 8 * step < 16 * unit;
  __m256i g_l = goal_l, g_r = goal_r;
  for (int64_t b = 0; b < blocks; ++b) {
    const int64_t base = pos >> 14;
    const __m256i rel = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(pos & fraction_mask)), steps);
    const __m256i offset = _mm256_srli_epi32(rel, 14);
    const __m256i frac = _mm256_and_si256(rel, mask);
    __m256i pairs;
    if (narrow && base + 16 < count) {
      // Dword j of `even` holds frames 2j, 2j+1 from the base, of `odd` frames 2j+1, 2j+2.
      const __m256i even = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + base));
      const __m256i odd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + base + 1));
      const __m256i half = _mm256_srli_epi32(offset, 1);
      const __m256i is_odd = _mm256_srai_epi32(_mm256_slli_epi32(offset, 31), 31);
      pairs =
          _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(even, half), _mm256_permutevar8x32_epi32(odd, half), is_odd);
    } else {
      const __m256i t = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(base)), offset);
      pairs = _mm256_i32gather_epi32(reinterpret_cast<const int*>(data), t, 2);
    }
    const __m256i weights = _mm256_or_si256(_mm256_sub_epi32(whole, frac), _mm256_slli_epi32(frac, 16));
    const __m256i s = _mm256_srai_epi32(_mm256_madd_epi16(pairs, weights), 14);
    const __m256i x = _mm256_srai_epi32(_mm256_mullo_epi32(s, volume), 13);

    g_l = rising_l ? _mm256_min_epi32(next_l, goal_l) : _mm256_max_epi32(next_l, goal_l);
    g_r = rising_r ? _mm256_min_epi32(next_r, goal_r) : _mm256_max_epi32(next_r, goal_r);
    next_l = _mm256_add_epi32(g_l, block_l);
    next_r = _mm256_add_epi32(g_r, block_r);
    const __m256i c_l = _mm256_srai_epi32(_mm256_mullo_epi32(x, g_l), 14);
    const __m256i c_r = _mm256_srai_epi32(_mm256_mullo_epi32(x, g_r), 14);

    // madd with (1, 0) and (0, 1) takes the left and the right sample of each frame to 32 bits.
    const __m256i current = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out));
    const __m256i sum_l = _mm256_add_epi32(_mm256_madd_epi16(current, left_word), c_l);
    const __m256i sum_r = _mm256_add_epi32(_mm256_madd_epi16(current, right_word), c_r);
    // The pack saturates to 16 bits, giving L0-L3 R0-R3 in each half; the shuffle interleaves them.
    const __m256i packed = _mm256_shuffle_epi8(_mm256_packs_epi32(sum_l, sum_r), interleave);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), packed);

    out += 16;
    pos += 8 * step;
  }
  if (blocks > 0) {
    // The gains after the last frame of the last block.
    alignas(32) int32_t last_l[8], last_r[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(last_l), g_l);
    _mm256_store_si256(reinterpret_cast<__m256i*>(last_r), g_r);
    gain_l = last_l[7];
    gain_r = last_r[7];
  }
  position = pos;
  output = out;
}
#endif

// One buffer's mix of one voice: the sample, the settings fixed for the
// buffer, and the position, gains and filter state that move frame by frame.
struct voice_mix {
  const int16_t* data;
  int64_t count;
  bool loops;  // a loop region the data holds; any other plays as not looping
  int64_t loop_start, loop_end;
  int64_t step;    // advance per frame, 14 fraction bits
  int64_t master;  // 14 fraction bits, 0..131072
  bool filter;
  int64_t a0, a1, a2;
  int32_t y1, y2;
  int64_t pos;  // frame << 14 | fraction
  int32_t gl, target_l, gr, target_r;
  int16_t* out;  // the next frame to add into

  // Frame t, interpolated toward frame p, into the next output frame.
  void add_frame(int64_t t, int64_t p, int64_t frac) {
    // (data[p] * frac + data[t] * (16384 - frac)) >> 14, with one product.
    const int64_t s = data[t] + (((int64_t(data[p]) - data[t]) * frac) >> 14);
    int64_t x = (s * master) >> 13;
    if (filter) {
      const int32_t y = clamp16((a0 * x + a1 * y1 + a2 * y2) >> 11);
      y2 = y1;
      y1 = y;
      x = y;
    }
    gl = ramp(gl, target_l);
    gr = ramp(gr, target_r);
    out[0] = static_cast<int16_t>(clamp16(out[0] + ((x * gl) >> 14)));
    out[1] = static_cast<int16_t>(clamp16(out[1] + ((x * gr) >> 14)));
    out += 2;
  }

  // How many of the next frames (at most `limit`) advance onto a frame whose
  // right neighbour is inside the data, with no loop wrap or end on the way.
  int64_t plain_frames(int64_t limit) const {
    const int64_t end = loops ? loop_end : count;
    const int64_t last = end - 1 < count - 2 ? end - 1 : count - 2;
    if (last < 0 || (pos + step) >> 14 > last) return 0;
    if (step == 0) return limit;
    const int64_t n = ((((last + 1) << 14) - 1) - pos) / step;
    return n < limit ? n : limit;
  }

  void plain_run(int64_t n) {
#if defined(__x86_64__)
    if (!filter && master < 32768 && step <= max_vector_step && count < (int64_t(1) << 30) && n >= 8 && has_avx2()) {
      const int64_t blocks = n / 8;
      mix_plain_blocks_avx2(data, count, pos, step, blocks, static_cast<int32_t>(master), gl, target_l, gr, target_r,
                            out);
      n -= 8 * blocks;
    }
#endif
    for (; n > 0; --n) {
      pos += step;
      add_frame(pos >> 14, (pos >> 14) + 1, pos & fraction_mask);
    }
  }

  // One frame the general way: the neighbour wraps to frame 0 at the end of
  // the data, the loop wraps, or the sample ends (false).
  bool general_frame() {
    pos += step;
    int64_t t = pos >> 14;
    const int64_t frac = pos & fraction_mask;
    // The partner is taken before the loop wrap.
    const int64_t p = t + 1 < count ? t + 1 : 0;
    if (loops) {
      if (t >= loop_end) {
        t = loop_start + (t - loop_start) % (loop_end - loop_start);
        pos = (t << 14) | frac;
      }
    } else if (t >= count) {
      return false;
    }
    add_frame(t, p, frac);
    return true;
  }
};

}  // namespace

void aurex_voice::mix_stereo_data(int16_t* buffer, int frames, bool paused, float master_volume, float mix_rate) {
  const int32_t current = state.load(std::memory_order_relaxed);
  if (current != ready_value && current != fading_value && current != stopping_value) return;
  std::unique_lock<std::mutex> lock(param_mutex);

  const ::sample* smp = sample.get();
  if (!smp) {
    state = free_value;
    lock.unlock();
    log_line('*', "aurex voice mix stereo data fatal: no base sample; voice set to free");
    return;
  }
  if (pausable && paused) return;
  if (frames < 0) frames = 0;
  // A negative or runaway rate would walk outside the data.
  mix_rate = mix_rate > max_mix_rate ? max_mix_rate : (mix_rate >= 0 ? mix_rate : 0.0f);

  if (state == fading_value) {
    volume = volume + (static_cast<float>(frames) / (device_rate * mix_rate)) * fade_rate;
    if (!(volume > 0)) {
      volume = 0.0f;
      state = stopping_value;
    }
  }

  voice_mix m;
  m.data = smp->data.data();
  m.count = static_cast<int64_t>(smp->data.size());
  m.loop_start = static_cast<uint32_t>(smp->loop_start);
  m.loop_end = static_cast<uint32_t>(smp->loop_end);
  // The wrap needs a region inside the data that ends after it starts.
  m.loops = smp->loop && m.loop_start < m.loop_end && m.loop_end <= m.count;

  int64_t t = static_cast<int64_t>(position);
  if (t >= m.count && !m.loops) {
    log_line('!', "aurex voice mix stereo data warning: freeing voice ", static_cast<const void*>(this),
             " because cur pos major is outside of sample size");
    log_line('!', "--- loop flag ", static_cast<int>(m.loops), " major ", t, " sample size ", m.count);
    state = free_value;
    return;
  }
  if (m.loops && state == stopping_value && applied_volume == 0.0f) {
    state = free_value;
    return;
  }

  m.master = master_volume > 8 ? 131072 : (master_volume >= 0 ? static_cast<int64_t>(master_volume * 16384) : 0);
  m.gl = static_cast<int32_t>(applied_volume * (1 - applied_pan) * 16384);
  m.target_l = static_cast<int32_t>(volume * (1 - pan) * 16384);
  m.gr = static_cast<int32_t>(applied_volume * applied_pan * 16384);
  m.target_r = static_cast<int32_t>(volume * pan * 16384);
  const float step = mix_rate * rate;
  m.step = (static_cast<int64_t>(step) << 14) | (static_cast<int64_t>(step * 16384) & fraction_mask);
  m.pos = (t << 14) | (static_cast<int64_t>(position * 16384) & fraction_mask);
  m.filter = filter_on;
  m.a0 = filter_a0;
  m.a1 = filter_a1;
  m.a2 = filter_a2;
  m.y1 = filter_y1;
  m.y2 = filter_y2;
  m.out = buffer;

  bool ended = false;
  for (int64_t left = frames; left > 0;) {
    if (const int64_t n = m.plain_frames(left); n > 0) {
      m.plain_run(n);
      left -= n;
    } else if (m.general_frame()) {
      --left;
    } else {
      ended = true;
      break;
    }
  }

  filter_y1 = m.y1;
  filter_y2 = m.y2;
  applied_volume = volume;
  applied_pan = pan;
  position = static_cast<float>(m.pos >> 14) + static_cast<float>(m.pos & fraction_mask) / 16384.0f;
  if (ended) state = free_value;
}
