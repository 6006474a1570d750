#include "aurex_voice_mix.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>

#include "aurex_lanes.h"

namespace {

constexpr int64_t fraction_mask = mix_unit - 1;
constexpr int32_t ramp_step = 16;
// x = (s * master) >> 13 doubles the sample at master volume 1.
constexpr int master_shift = 13;
// A buffer goes through filters together in stretches of this many frames
// (a multiple of 8), and at most this many runs at a time: their rows sit
// on the audio thread's stack.
constexpr int64_t chunk_frames = 128;
constexpr int max_rows = 24;

inline int32_t clamp16(int64_t v) { return v > 32767 ? 32767 : (v < -32768 ? -32768 : static_cast<int32_t>(v)); }

// One gain moved 16 toward its target without passing it.
inline int32_t ramp(int32_t g, int32_t target) {
  if (g < target) return g + ramp_step < target ? g + ramp_step : target;
  if (g > target) return g - ramp_step > target ? g - ramp_step : target;
  return g;
}

// The frames over which a gain moves a whole step without reaching its target.
inline int64_t whole_ramp_frames(int32_t g, int32_t target) {
  if (g < target) return (int64_t(target) - g - 1) / ramp_step;
  if (g > target) return (int64_t(g) - target - 1) / ramp_step;
  return std::numeric_limits<int64_t>::max();
}

inline int32_t ramp_delta(int32_t g, int32_t target) { return g < target ? ramp_step : (g > target ? -ramp_step : 0); }

// The sample between frames t and p, `frac` of the way, scaled by the master volume.
inline int64_t scaled_sample(const int16_t* data, int64_t t, int64_t p, int64_t frac, int64_t master) {
  // (data[p] * frac + data[t] * (unit - frac)) >> 14, with one product.
  const int64_t a = data[t];
  const int64_t s = a + (((data[p] - a) * frac) >> mix_fraction_bits);
  return (s * master) >> master_shift;
}

inline int32_t filter_frame(int64_t x, int64_t a0, int64_t a1, int64_t a2, int32_t& y1, int32_t& y2) {
  const int32_t y = clamp16((a0 * x + a1 * y1 + a2 * y2) >> mix_filter_bits);
  y2 = y1;
  y1 = y;
  return y;
}

inline void add_frame(int16_t* out, int64_t x, int32_t gl, int32_t gr) {
  out[0] = static_cast<int16_t>(clamp16(out[0] + ((x * gl) >> mix_fraction_bits)));
  out[1] = static_cast<int16_t>(clamp16(out[1] + ((x * gr) >> mix_fraction_bits)));
}

// How many of the next frames (at most `limit`) advance onto a frame whose
// right neighbour is inside the data, with no loop wrap or end on the way.
int64_t plain_frames(const aurex_voice_mix& m, int64_t limit) {
  const int64_t end = m.loops ? m.loop_end : m.count;
  const int64_t last = std::min(end - 1, m.count - 2);
  if (last < 0 || (m.pos + m.step) >> mix_fraction_bits > last) return 0;
  if (m.step == 0) return limit;
  const int64_t n = ((((last + 1) << mix_fraction_bits) - 1) - m.pos) / m.step;
  return std::min(n, limit);
}

// Steps one frame the general way: the neighbour wraps to frame 0 at the
// end of the data, the loop wraps, or the sample ends (false).
bool general_step(aurex_voice_mix& m, int64_t& t, int64_t& p, int64_t& frac) {
  m.pos += m.step;
  t = m.pos >> mix_fraction_bits;
  frac = m.pos & fraction_mask;
  // The partner is taken before the loop wrap.
  p = t + 1 < m.count ? t + 1 : 0;
  if (m.loops) {
    if (t >= m.loop_end) {
      t = m.loop_start + (t - m.loop_start) % (m.loop_end - m.loop_start);
      m.pos = (t << mix_fraction_bits) | frac;
    }
  } else if (t >= m.count) {
    m.ended = true;
    return false;
  }
  return true;
}

// One frame the general way into the buffer; false when the sample ended.
bool general_frame(aurex_voice_mix& m) {
  int64_t t, p, frac;
  if (!general_step(m, t, p, frac)) return false;
  int64_t x = scaled_sample(m.data, t, p, frac, m.master);
  if (m.filter) x = filter_frame(x, m.a0, m.a1, m.a2, m.y1, m.y2);
  m.gain_l = ramp(m.gain_l, m.target_l);
  m.gain_r = ramp(m.gain_r, m.target_r);
  add_frame(m.out, x, m.gain_l, m.gain_r);
  m.out += 2;
  return true;
}

// Stores clamp16(v) for a sum that is seldom out of range: one test on the
// common path, and the fix on the rare one.
inline void store_saturated(int16_t* p, int64_t v) {
  *p = static_cast<int16_t>(v);
  if (__builtin_expect(static_cast<uint64_t>(v + 32768) > 65535, 0)) *p = v > 0 ? 32767 : -32768;
}

// `n` plain frames with the gains moving by fixed steps, two at a time, in
// locals the compiler keeps in registers.
template <bool filter, bool ramping>
void scalar_frames(aurex_voice_mix& m, int64_t n, int32_t dl, int32_t dr) {
  const int16_t* const data = m.data;
  const int64_t step = m.step, master = m.master, a0 = m.a0, a1 = m.a1, a2 = m.a2;
  int64_t pos = m.pos, gl = m.gain_l, gr = m.gain_r;
  int32_t y1 = m.y1, y2 = m.y2;
  int16_t* out = m.out;
  auto frame = [&](int64_t at, int16_t* o) {
    const int64_t t = at >> mix_fraction_bits;
    int64_t x = scaled_sample(data, t, t + 1, at & fraction_mask, master);
    if (filter) x = filter_frame(x, a0, a1, a2, y1, y2);
    if (ramping) {
      gl += dl;
      gr += dr;
    }
    const int64_t left = o[0] + ((x * gl) >> mix_fraction_bits), right = o[1] + ((x * gr) >> mix_fraction_bits);
    store_saturated(o, left);
    store_saturated(o + 1, right);
  };
  for (int16_t* const pairs_end = out + 4 * (n / 2); out != pairs_end; out += 4) {
    frame(pos + step, out);
    pos += 2 * step;
    frame(pos, out + 2);
  }
  if (n % 2) {
    pos += step;
    frame(pos, out);
    out += 2;
  }
  m.pos = pos;
  m.out = out;
  m.gain_l = static_cast<int32_t>(gl);
  m.gain_r = static_cast<int32_t>(gr);
  m.y1 = y1;
  m.y2 = y2;
}

// `n` plain frames into the buffer. Between two gains reaching their
// targets, each gain moves by a fixed step, which keeps the ramp's tests
// out of the loop.
template <bool filter>
void scalar_run(aurex_voice_mix& m, int64_t n) {
  while (n > 0) {
    int64_t run = std::min({n, whole_ramp_frames(m.gain_l, m.target_l), whole_ramp_frames(m.gain_r, m.target_r)});
    int32_t dl = ramp_delta(m.gain_l, m.target_l), dr = ramp_delta(m.gain_r, m.target_r);
    if (run == 0) {
      // A gain reaches its target on this frame.
      run = 1;
      dl = ramp(m.gain_l, m.target_l) - m.gain_l;
      dr = ramp(m.gain_r, m.target_r) - m.gain_r;
    }
    if (dl == 0 && dr == 0)
      scalar_frames<filter, false>(m, run, 0, 0);
    else
      scalar_frames<filter, true>(m, run, dl, dr);
    n -= run;
  }
}

void scalar_filter_row(aurex_voice_mix& m, int32_t* row, int64_t n) {
  for (int64_t i = 0; i < n; ++i) row[i] = filter_frame(row[i], m.a0, m.a1, m.a2, m.y1, m.y2);
}

#if defined(__x86_64__)

#define AVX2 __attribute__((target("avx2")))
#define AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

bool cpu_has_avx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}

std::atomic<bool> vector_on{cpu_has_avx2()};

// The most a vector block steps per frame (a rate of 1024): eight steps
// stay inside the 32-bit lanes. Sample indices must fit them too.
constexpr int64_t max_vector_step = int64_t(1) << 24;
constexpr int64_t max_vector_count = int64_t(1) << 30;

// A run the vector code can take: its lanes hold every value exactly.
bool vector_run(const aurex_voice_mix& m) {
  auto gain_ok = [](int32_t g) { return g >= 0 && g <= mix_unit; };
  return vector_on.load(std::memory_order_relaxed) && m.count < max_vector_count && m.step <= max_vector_step &&
         gain_ok(m.gain_l) && gain_ok(m.target_l) && gain_ok(m.gain_r) && gain_ok(m.target_r);
}

// A filter whose sums fit 32-bit lanes, with the feedback coefficients in
// 16 bits: |x| is at most 4 times the master volume's fixed point.
bool vector_filter(const aurex_voice_mix& m) {
  auto abs64 = [](int64_t v) { return v < 0 ? -v : v; };
  auto short_ok = [](int64_t v) { return v >= -32768 && v <= 32767; };
  return short_ok(m.a1) && short_ok(m.a2) &&
         abs64(m.a0) * 4 * m.master + (abs64(m.a1) + abs64(m.a2)) * 32768 <= std::numeric_limits<int32_t>::max();
}

// The read side of a plain run, eight frames a block: the frames at pos +
// step .. pos + 8 step, interpolated and scaled by the master volume, one
// frame a 32-bit lane. With `wide` the master volume may reach 8, and the
// product is formed in two parts so that no lane overflows.
template <bool wide>
struct vector_source {
  const int16_t* data;
  // The block's first position as frame and fraction; the lanes hold the
  // fraction plus 1 .. 8 steps.
  int64_t base, whole_step;
  int32_t frac, frac_step;
  __m256i rel, mask, whole, volume, volume_low;
  // What a block adds to the lanes when its eight steps carry 0 or 1 frame
  // beyond their whole frames.
  __m256i advance[2];

  AVX2_INLINE explicit vector_source(const aurex_voice_mix& m) : data(m.data) {
    base = m.pos >> mix_fraction_bits;
    frac = static_cast<int32_t>(m.pos & fraction_mask);
    whole_step = (8 * m.step) >> mix_fraction_bits;
    frac_step = static_cast<int32_t>((8 * m.step) & fraction_mask);
    const __m256i frame_numbers = _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 8);
    rel = _mm256_add_epi32(_mm256_set1_epi32(frac),
                           _mm256_mullo_epi32(frame_numbers, _mm256_set1_epi32(static_cast<int32_t>(m.step))));
    for (int carry = 0; carry < 2; ++carry)
      advance[carry] =
          _mm256_set1_epi32(static_cast<int32_t>(8 * m.step - ((whole_step + carry) << mix_fraction_bits)));
    mask = _mm256_set1_epi32(static_cast<int32_t>(fraction_mask));
    whole = _mm256_set1_epi32(static_cast<int32_t>(mix_unit));
    // Volumes below 2 fit 16 bits, so madd with (V, 0) forms s V. Wide:
    // (s V) >> 13 = (s (V >> 3) + ((s (V & 7)) >> 3)) >> 10.
    volume = _mm256_set1_epi32(static_cast<int32_t>(wide ? m.master >> 3 : m.master));
    volume_low = _mm256_set1_epi32(static_cast<int32_t>(m.master & 7));
  }

  int64_t pos() const { return (base << mix_fraction_bits) | frac; }

  // `narrow`: the block's frames lie within 16 frames of its first, all
  // inside the data, so two loads and a permute fetch them, cheaper than a
  // gather.
  template <bool narrow>
  AVX2_INLINE __m256i next() {
    const __m256i frac_lanes = _mm256_and_si256(rel, mask);
    // Each frame with its right neighbour, as one 32-bit pair.
    __m256i pairs;
    if (narrow) {
      // Dword j of `even` holds frames 2j, 2j+1 from the base, of `odd`
      // frames 2j+1, 2j+2; the offset's low bit, moved to the sign, picks.
      const __m256i even = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + base));
      const __m256i odd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + base + 1));
      const __m256i half = _mm256_srli_epi32(rel, mix_fraction_bits + 1);
      const __m256i odd_offset = _mm256_slli_epi32(rel, 31 - mix_fraction_bits);
      pairs = _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(_mm256_permutevar8x32_epi32(even, half)),
                                                   _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(odd, half)),
                                                   _mm256_castsi256_ps(odd_offset)));
    } else {
      const __m256i t =
          _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(base)), _mm256_srli_epi32(rel, mix_fraction_bits));
      pairs = _mm256_i32gather_epi32(reinterpret_cast<const int*>(data), t, 2);
    }
    frac += frac_step;
    const int32_t carry = frac >> mix_fraction_bits;
    frac &= static_cast<int32_t>(fraction_mask);
    base += whole_step + carry;
    rel = _mm256_add_epi32(rel, advance[carry]);
    // madd weighs the pair by the fraction: data[t] (unit - frac) + data[p] frac.
    const __m256i weights = _mm256_or_si256(_mm256_sub_epi32(whole, frac_lanes), _mm256_slli_epi32(frac_lanes, 16));
    const __m256i s = _mm256_srai_epi32(_mm256_madd_epi16(pairs, weights), mix_fraction_bits);
    if (!wide) return _mm256_srai_epi32(_mm256_madd_epi16(s, volume), master_shift);
    const __m256i low = _mm256_srai_epi32(_mm256_madd_epi16(s, volume_low), 3);
    return _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(s, volume), low), master_shift - 3);
  }
};

// The blocks of a plain run from its first whose frames `next<true>` may
// fetch: a step below 1.875 and 16 frames of data beyond the block's first.
int64_t narrow_blocks(const aurex_voice_mix& m, int64_t blocks) {
  if (fraction_mask + 8 * m.step >= 16 * mix_unit || m.count <= 16) return 0;
  const int64_t limit = (m.count - 16) << mix_fraction_bits;
  if (m.pos >= limit) return 0;
  if (m.step == 0) return blocks;
  return std::min(blocks, (limit - m.pos - 1) / (8 * m.step) + 1);
}

// The blocks from the first until both gains have reached their targets.
int64_t ramp_blocks(const aurex_voice_mix& m) {
  auto frames = [](int32_t g, int32_t target) { return (std::abs(int64_t(target) - g) + ramp_step - 1) / ramp_step; };
  return (std::max(frames(m.gain_l, m.target_l), frames(m.gain_r, m.target_r)) + 7) / 8;
}

// The write side, eight frames a block: each lane's value times the ramping
// left and right gains, added with saturation into the interleaved buffer.
// With `wide` the values may exceed 17 bits, and the products are formed
// in two parts.
template <bool wide>
struct vector_output {
  int16_t* out;
  bool rising_l, rising_r, any = false;
  __m256i goal_l, goal_r, block_l, block_r, next_l, next_r, g_l, g_r, low_bits, left_word, right_word, interleave;

  AVX2_INLINE explicit vector_output(const aurex_voice_mix& m)
      : out(m.out), rising_l(m.gain_l < m.target_l), rising_r(m.gain_r < m.target_r) {
    const __m256i frame_numbers = _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 8);
    // A gain moves toward its target and stays there: rising gains are
    // capped by the target, falling ones floored by it. `next_*` holds each
    // lane's gain before the cap, for the block ahead.
    const int32_t dl = rising_l ? ramp_step : -ramp_step, dr = rising_r ? ramp_step : -ramp_step;
    goal_l = _mm256_set1_epi32(m.target_l);
    goal_r = _mm256_set1_epi32(m.target_r);
    block_l = _mm256_set1_epi32(8 * dl);
    block_r = _mm256_set1_epi32(8 * dr);
    next_l = _mm256_add_epi32(_mm256_set1_epi32(m.gain_l), _mm256_mullo_epi32(frame_numbers, _mm256_set1_epi32(dl)));
    next_r = _mm256_add_epi32(_mm256_set1_epi32(m.gain_r), _mm256_mullo_epi32(frame_numbers, _mm256_set1_epi32(dr)));
    g_l = goal_l;
    g_r = goal_r;
    low_bits = _mm256_set1_epi32(7);
    left_word = _mm256_set1_epi32(0x00000001);
    right_word = _mm256_set1_epi32(0x00010000);
    interleave = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15,  //
                                  0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
  }

  // (x * g) >> 14; wide: (((x >> 3) * g) + (((x & 7) * g) >> 3)) >> 11.
  AVX2_INLINE __m256i scale(__m256i x, __m256i g) const {
    if (!wide) return _mm256_srai_epi32(_mm256_mullo_epi32(x, g), mix_fraction_bits);
    const __m256i high = _mm256_mullo_epi32(_mm256_srai_epi32(x, 3), g);
    const __m256i low = _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_and_si256(x, low_bits), g), 3);
    return _mm256_srai_epi32(_mm256_add_epi32(high, low), mix_fraction_bits - 3);
  }

  // `ramping` false: both gains have reached their targets.
  template <bool ramping>
  AVX2_INLINE void add(__m256i x) {
    if (ramping) {
      g_l = rising_l ? _mm256_min_epi32(next_l, goal_l) : _mm256_max_epi32(next_l, goal_l);
      g_r = rising_r ? _mm256_min_epi32(next_r, goal_r) : _mm256_max_epi32(next_r, goal_r);
      next_l = _mm256_add_epi32(g_l, block_l);
      next_r = _mm256_add_epi32(g_r, block_r);
    }
    const __m256i c_l = scale(x, g_l), c_r = scale(x, g_r);
    // madd with (1, 0) and (0, 1) takes the left and the right sample of each frame to 32 bits.
    const __m256i current = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out));
    const __m256i sum_l = _mm256_add_epi32(_mm256_madd_epi16(current, left_word), c_l);
    const __m256i sum_r = _mm256_add_epi32(_mm256_madd_epi16(current, right_word), c_r);
    // The pack saturates to 16 bits, giving L0-L3 R0-R3 in each half; the shuffle interleaves them.
    const __m256i packed = _mm256_shuffle_epi8(_mm256_packs_epi32(sum_l, sum_r), interleave);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), packed);
    out += 16;
    any = true;
  }

  // From the block after the ramp's end on, the gains are the targets.
  AVX2_INLINE void settle() {
    g_l = goal_l;
    g_r = goal_r;
  }

  // The gains after the last frame of the last block.
  AVX2_INLINE void finish(aurex_voice_mix& m) const {
    m.out = out;
    if (!any) return;
    m.gain_l = _mm256_extract_epi32(g_l, 7);
    m.gain_r = _mm256_extract_epi32(g_r, 7);
  }
};

// Blocks `from` to `to` of a fused run, those before `narrow_end` fetched narrow.
template <bool ramping, typename source_t, typename output_t>
AVX2_INLINE void fused_stretch(source_t& source, output_t& output, int64_t from, int64_t to, int64_t narrow_end) {
  const int64_t split = std::max(from, std::min(to, narrow_end));
  for (int64_t b = from; b < split; ++b) output.template add<ramping>(source.template next<true>());
  for (int64_t b = split; b < to; ++b) output.template add<ramping>(source.template next<false>());
}

template <bool wide_source, bool wide_output>
AVX2 void vector_blocks(aurex_voice_mix& m, int64_t blocks) {
  vector_source<wide_source> source(m);
  vector_output<wide_output> output(m);
  const int64_t ramp = std::min(blocks, ramp_blocks(m)), narrow = narrow_blocks(m, blocks);
  fused_stretch<true>(source, output, 0, ramp, narrow);
  if (ramp < blocks) {
    output.settle();
    fused_stretch<false>(source, output, ramp, blocks, narrow);
  }
  m.pos = source.pos();
  output.finish(m);
}

template <bool wide>
AVX2 void vector_source_blocks(aurex_voice_mix& m, int64_t blocks, int32_t* row) {
  vector_source<wide> source(m);
  const int64_t narrow = narrow_blocks(m, blocks);
  int64_t b = 0;
  for (; b < narrow; ++b) _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + 8 * b), source.template next<true>());
  for (; b < blocks; ++b) _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + 8 * b), source.template next<false>());
  m.pos = source.pos();
}

// The write side for filtered values, which are 16-bit: a value times its
// gain, shifted, fits 16 bits too, so eight frames go in one register of
// interleaved left and right words, with one saturating add.
struct vector_output16 {
  int16_t* out;
  bool any = false;
  __m256i g, next, block, high, low;

  AVX2_INLINE explicit vector_output16(const aurex_voice_mix& m) : out(m.out) {
    const bool rising_l = m.gain_l < m.target_l, rising_r = m.gain_r < m.target_r;
    const int16_t dl = rising_l ? ramp_step : -ramp_step, dr = rising_r ? ramp_step : -ramp_step;
    // Word 2k is frame k's left gain, word 2k + 1 its right. A rising gain
    // is capped by its target, a falling one floored by it.
    alignas(32) int16_t first[16];
    for (int k = 0; k < 8; ++k) {
      first[2 * k] = static_cast<int16_t>(m.gain_l + (k + 1) * dl);
      first[2 * k + 1] = static_cast<int16_t>(m.gain_r + (k + 1) * dr);
    }
    next = _mm256_load_si256(reinterpret_cast<const __m256i*>(first));
    const int16_t tl = static_cast<int16_t>(m.target_l), tr = static_cast<int16_t>(m.target_r);
    block = pair(static_cast<int16_t>(8 * dl), static_cast<int16_t>(8 * dr));
    high = pair(rising_l ? tl : int16_t(32767), rising_r ? tr : int16_t(32767));
    low = pair(rising_l ? int16_t(-32768) : tl, rising_r ? int16_t(-32768) : tr);
    g = pair(tl, tr);
  }

  AVX2_INLINE static __m256i pair(int16_t left, int16_t right) {
    return _mm256_set1_epi32(static_cast<int32_t>((uint32_t(uint16_t(right)) << 16) | uint16_t(left)));
  }

  // Eight 16-bit values in 32-bit lanes. (y g) >> 14 is the high product
  // times 4 with the low product's top two bits.
  template <bool ramping>
  AVX2_INLINE void add(__m256i y) {
    if (ramping) {
      g = _mm256_max_epi16(_mm256_min_epi16(next, high), low);
      next = _mm256_add_epi16(g, block);
    }
    const __m256i packed = _mm256_packs_epi32(y, y);
    const __m256i both = _mm256_unpacklo_epi16(packed, packed);
    const __m256i c = _mm256_or_si256(_mm256_slli_epi16(_mm256_mulhi_epi16(both, g), 2),
                                      _mm256_srli_epi16(_mm256_mullo_epi16(both, g), mix_fraction_bits));
    const __m256i current = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_adds_epi16(current, c));
    out += 16;
    any = true;
  }

  AVX2_INLINE void settle(const aurex_voice_mix& m) {
    g = pair(static_cast<int16_t>(m.target_l), static_cast<int16_t>(m.target_r));
  }

  AVX2_INLINE void finish(aurex_voice_mix& m) const {
    m.out = out;
    if (!any) return;
    m.gain_l = static_cast<int16_t>(_mm256_extract_epi16(g, 14));
    m.gain_r = static_cast<int16_t>(_mm256_extract_epi16(g, 15));
  }
};

AVX2 void vector_output_blocks(aurex_voice_mix& m, int64_t blocks, const int32_t* row) {
  vector_output16 output(m);
  const int64_t ramp = std::min(blocks, ramp_blocks(m));
  int64_t b = 0;
  for (; b < ramp; ++b) output.add<true>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 8 * b)));
  if (b < blocks) output.settle(m);
  for (; b < blocks; ++b) output.add<false>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 8 * b)));
  output.finish(m);
}

// The filters of up to max_rows runs side by side, one run a lane, eight
// lanes a group, over `blocks` blocks of 8 frames of their rows, in place.
// A block of each group in turn lets the groups' recursions overlap. A
// lane's state holds y1 in its low and y2 in its high 16 bits, so that one
// madd with (a1, a2) forms a1 y1 + a2 y2.
AVX2 void vector_filter_blocks(int32_t* const* rows, aurex_voice_mix* const* lanes, int groups, int64_t blocks) {
  alignas(32) int32_t input[max_rows], feed[max_rows], states[max_rows];
  for (int i = 0; i < 8 * groups; ++i) {
    input[i] = static_cast<int32_t>(lanes[i]->a0);
    feed[i] = static_cast<int32_t>((uint32_t(lanes[i]->a1) & 0xffff) | (uint32_t(lanes[i]->a2) << 16));
    states[i] = static_cast<int32_t>((uint32_t(lanes[i]->y1) & 0xffff) | (uint32_t(lanes[i]->y2) << 16));
  }
  const __m256i low = _mm256_set1_epi32(-32768), high = _mm256_set1_epi32(32767);
  for (int64_t b = 0; b < blocks; ++b) {
    for (int group = 0; group < groups; ++group) {
      int32_t* const* group_rows = rows + 8 * group;
      const __m256i a0 = _mm256_load_si256(reinterpret_cast<const __m256i*>(input + 8 * group));
      const __m256i coefficients = _mm256_load_si256(reinterpret_cast<const __m256i*>(feed + 8 * group));
      __m256i state = _mm256_load_si256(reinterpret_cast<const __m256i*>(states + 8 * group));
      // Half h of r[i] holds four frames of run i + 4 h, so that the 4 by 4
      // transposes within the halves make r[k] frame k of every run; the
      // halves come from memory and go back there, with no shuffle across.
      __m256i r[8];
#pragma GCC unroll 4
      for (int i = 0; i < 4; ++i) {
        r[i] = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(group_rows[i + 4] + 8 * b),
                                   reinterpret_cast<const __m128i*>(group_rows[i] + 8 * b));
        r[i + 4] = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(group_rows[i + 4] + 8 * b + 4),
                                       reinterpret_cast<const __m128i*>(group_rows[i] + 8 * b + 4));
      }
      transpose4x4_halves_epi32(r);
      transpose4x4_halves_epi32(r + 4);
#pragma GCC unroll 8
      for (int k = 0; k < 8; ++k) {
        const __m256i sum = _mm256_add_epi32(_mm256_mullo_epi32(r[k], a0), _mm256_madd_epi16(state, coefficients));
        const __m256i y = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(sum, mix_filter_bits), low), high);
        // y becomes y1, the old y1 becomes y2.
        state = _mm256_blend_epi16(y, _mm256_slli_epi32(state, 16), 0xaa);
        r[k] = y;
      }
      transpose4x4_halves_epi32(r);
      transpose4x4_halves_epi32(r + 4);
#pragma GCC unroll 4
      for (int i = 0; i < 4; ++i) {
        _mm256_storeu2_m128i(reinterpret_cast<__m128i*>(group_rows[i + 4] + 8 * b),
                             reinterpret_cast<__m128i*>(group_rows[i] + 8 * b), r[i]);
        _mm256_storeu2_m128i(reinterpret_cast<__m128i*>(group_rows[i + 4] + 8 * b + 4),
                             reinterpret_cast<__m128i*>(group_rows[i] + 8 * b + 4), r[i + 4]);
      }
      _mm256_store_si256(reinterpret_cast<__m256i*>(states + 8 * group), state);
    }
  }
  for (int i = 0; i < 8 * groups; ++i) {
    lanes[i]->y1 = static_cast<int16_t>(states[i] & 0xffff);
    lanes[i]->y2 = static_cast<int16_t>(states[i] >> 16);
  }
}

#else

std::atomic<bool> vector_on{false};
bool vector_run(const aurex_voice_mix&) { return false; }
constexpr bool cpu_has_avx2() { return false; }

#endif

// `n` plain frames of a run without filter into the buffer.
void plain_run(aurex_voice_mix& m, int64_t n, bool vector) {
#if defined(__x86_64__)
  if (vector && n >= 8) {
    const int64_t blocks = n / 8;
    // Below 2 the master volume and every product fit the lanes as they are.
    if (m.master < 2 * mix_unit)
      vector_blocks<false, false>(m, blocks);
    else
      vector_blocks<true, true>(m, blocks);
    n -= 8 * blocks;
  }
#else
  (void)vector;
#endif
  scalar_run<false>(m, n);
}

// The values of up to `n` next frames into `row`, before filter and gains;
// fewer when the sample ends. Only for runs the vector code takes.
int64_t source_row(aurex_voice_mix& m, int64_t n, int32_t* row) {
  int64_t done = 0;
  while (done < n) {
    int64_t plain = plain_frames(m, n - done);
    if (plain == 0) {
      int64_t t, p, frac;
      if (!general_step(m, t, p, frac)) break;
      row[done++] = static_cast<int32_t>(scaled_sample(m.data, t, p, frac, m.master));
      continue;
    }
#if defined(__x86_64__)
    if (plain >= 8) {
      const int64_t blocks = plain / 8;
      if (m.master < 2 * mix_unit)
        vector_source_blocks<false>(m, blocks, row + done);
      else
        vector_source_blocks<true>(m, blocks, row + done);
      done += 8 * blocks;
      plain -= 8 * blocks;
    }
#endif
    for (; plain > 0; --plain) {
      m.pos += m.step;
      const int64_t t = m.pos >> mix_fraction_bits;
      row[done++] = static_cast<int32_t>(scaled_sample(m.data, t, t + 1, m.pos & fraction_mask, m.master));
    }
  }
  return done;
}

// `n` filtered values of `row` times the gains into the buffer.
void output_row(aurex_voice_mix& m, const int32_t* row, int64_t n) {
  int64_t done = 0;
#if defined(__x86_64__)
  if (n >= 8) {
    vector_output_blocks(m, n / 8, row);
    done = n / 8 * 8;
  }
#endif
  for (; done < n; ++done) {
    m.gain_l = ramp(m.gain_l, m.target_l);
    m.gain_r = ramp(m.gain_r, m.target_r);
    add_frame(m.out, row[done], m.gain_l, m.gain_r);
    m.out += 2;
  }
}

// Asks the cache for the sample data the next `frames` frames of a run
// read: each voice reads a few cache lines a buffer, or a few a stretch
// when filters run side by side, too little for the processor to see the
// stream before it is over.
void prefetch_run(const aurex_voice_mix& m, int64_t frames) {
  constexpr int64_t line_frames = 32;
  if (m.step > 4 * mix_unit) return;
  const int64_t first = m.pos >> mix_fraction_bits, span = ((frames * m.step) >> mix_fraction_bits) + 2;
  const int64_t end = m.loops ? m.loop_end : m.count;
  for (int64_t f = first; f < std::min(end, first + span); f += line_frames) __builtin_prefetch(m.data + f, 0, 2);
  if (m.loops && first + span > end)
    for (int64_t f = m.loop_start; f < std::min(end, m.loop_start + first + span - end); f += line_frames)
      __builtin_prefetch(m.data + f, 0, 2);
}

// A filtered run on the vector path: values, filter, gains, a stretch at a time.
void filtered_vector_mix(aurex_voice_mix& m, int64_t frames) {
  alignas(32) int32_t row[chunk_frames];
  while (frames > 0 && !m.ended) {
    const int64_t n = source_row(m, std::min(frames, chunk_frames), row);
    scalar_filter_row(m, row, n);
    output_row(m, row, n);
    frames -= n;
  }
}

}  // namespace

bool aurex_vector_mix() { return vector_on.load(std::memory_order_relaxed); }

void set_aurex_vector_mix(bool on) { vector_on.store(on && cpu_has_avx2(), std::memory_order_relaxed); }

void aurex_voice_mix::mix(int64_t frames) {
  const bool vector = vector_run(*this);
  if (filter && vector) {
    filtered_vector_mix(*this, frames);
    return;
  }
  while (frames > 0) {
    if (const int64_t n = plain_frames(*this, frames); n > 0) {
      if (filter)
        scalar_run<true>(*this, n);
      else
        plain_run(*this, n, vector);
      frames -= n;
    } else if (general_frame(*this)) {
      --frames;
    } else {
      return;
    }
  }
}

void aurex_mix_voices(aurex_voice_mix* const* runs, int count, int64_t frames) {
  for (int i = 0; i < count; ++i) prefetch_run(*runs[i], frames);
#if defined(__x86_64__)
  // The runs whose filters go through the vector unit side by side.
  aurex_voice_mix* batched[max_rows];
  int rows_used = 0;
  for (int i = 0; i < count && rows_used < max_rows; ++i)
    if (runs[i]->filter && vector_run(*runs[i]) && vector_filter(*runs[i])) batched[rows_used++] = runs[i];
  if (rows_used > 1) {
    alignas(32) int32_t rows[max_rows + 1][chunk_frames];
    int64_t produced[max_rows];
    // A lane without a run filters a row of its own.
    aurex_voice_mix idle;
    std::fill(rows[max_rows], rows[max_rows] + chunk_frames, 0);
    for (int64_t left = frames; left > 0;) {
      const int64_t n = std::min(left, chunk_frames);
      int row_of = 0;
      aurex_voice_mix* lanes[max_rows];
      int32_t* lane_rows[max_rows];
      int lanes_used = 0;
      for (int r = 0; r < rows_used; ++r) {
        aurex_voice_mix& m = *batched[r];
        produced[r] = m.ended ? 0 : source_row(m, n, rows[r]);
        if (produced[r] < n) {
          // The sample ended inside this stretch: its filter stops there.
          scalar_filter_row(m, rows[r], produced[r]);
          continue;
        }
        lanes[lanes_used] = &m;
        lane_rows[lanes_used++] = rows[r];
      }
      const int groups = (lanes_used + 7) / 8;
      for (int i = lanes_used; i < 8 * groups; ++i) {
        lanes[i] = &idle;
        lane_rows[i] = rows[max_rows];
      }
      vector_filter_blocks(lane_rows, lanes, groups, n / 8);
      for (int i = 0; i < lanes_used; ++i) scalar_filter_row(*lanes[i], lane_rows[i] + n / 8 * 8, n % 8);
      // Every run adds its stretch in turn, so saturation happens in run order.
      for (int i = 0; i < count; ++i) {
        aurex_voice_mix& m = *runs[i];
        if (row_of < rows_used && batched[row_of] == &m) {
          output_row(m, rows[row_of], produced[row_of]);
          ++row_of;
        } else if (!m.ended) {
          int16_t* const start = m.out;
          m.mix(n);
          // A run that ended still owns the rest of the stretch.
          m.out = start + 2 * n;
        }
      }
      left -= n;
    }
    return;
  }
#endif
  for (int i = 0; i < count; ++i) runs[i]->mix(frames);
}
