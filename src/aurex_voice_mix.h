#pragma once
// The arithmetic of a voice's mix into a stereo buffer, apart from the
// voice's lock and states: the read position steps through the sample with
// linear interpolation, the master volume scales it, an optional low-pass
// filter shapes it, and the left and right gains, ramping toward their
// targets, add it to the buffer with saturation. Runs of frames go through
// AVX2 code where the processor has it; every path gives the same samples
// as the frame-by-frame arithmetic.
#include <cstdint>

// Gains, volumes and the position's fraction carry 14 fraction bits, the
// filter's coefficients 11.
constexpr int mix_fraction_bits = 14;
constexpr int64_t mix_unit = int64_t(1) << mix_fraction_bits;  // 1.0
constexpr int mix_filter_bits = 11;
// The most a master volume scales by.
constexpr int64_t max_master = 8 * mix_unit;

// One voice's mix of one buffer: the sample, the settings fixed for the
// buffer, and the position, gains and filter state that move frame by frame.
struct aurex_voice_mix {
  const int16_t* data = nullptr;
  int64_t count = 0;
  bool loops = false;  // a loop region inside the data; any other plays as not looping
  int64_t loop_start = 0, loop_end = 0;
  int64_t step = 0;    // advance per frame, 14 fraction bits
  int64_t master = 0;  // 0..max_master
  bool filter = false;
  int64_t a0 = 0, a1 = 0, a2 = 0;  // 11 fraction bits
  int32_t y1 = 0, y2 = 0;          // the filter's last two outputs
  int64_t pos = 0;                 // frame << 14 | fraction
  int32_t gain_l = 0, target_l = 0, gain_r = 0, target_r = 0;
  int16_t* out = nullptr;  // the next frame to add into
  bool ended = false;      // the sample ended: the rest of the buffer gets nothing

  // Adds the next `frames` frames into `out`, or those up to the sample's end.
  void mix(int64_t frames);
};

// Mixes each run in turn into its buffer (all share one), `frames` frames
// each: the result is that of calling `mix` on them in order, but the
// filters of several runs go through the vector unit together.
void aurex_mix_voices(aurex_voice_mix* const* runs, int count, int64_t frames);

// Whether runs of frames use the processor's vector unit. On by default
// where it has AVX2; off, every frame takes the scalar arithmetic. Asking
// for it on a processor without AVX2 leaves it off.
bool aurex_vector_mix();
void set_aurex_vector_mix(bool on);
