#pragma once
// A seeded random stream (32-bit Mersenne Twister). Every user owns its own
// stream, so a seeded sequence repeats exactly whatever else draws meanwhile.
#include <cstdint>

#include "util/tracer.h"

class rngen {
 public:
  TRACED_CLASS(rngen);

  rngen();

  // A seed of 0 (all 64 bits) seeds as 1; only the low 32 bits are used.
  void seed(uint64_t seed);

  // In the closed range [0, 1]: the next tempered word over 4294967295.
  double uniform() { return next() / 4294967295.0; }
  double uniform(double& out) { return out = uniform(); }

  // 0 to n - 1; a draw of exactly 1 gives 0, and n <= 0 always gives 0.
  // Always consumes one draw.
  int int_below(int n);

  // Polar method.
  double gaussian(double deviation, double mean);

  static constexpr int32_t state_words = 624;
  uint32_t state[state_words];
  // Next word to temper; state_words = used up, unseeded_index = never seeded.
  int32_t index;
  static constexpr int32_t unseeded_index = 625;

 private:
  uint32_t next() {
    if (index >= state_words) regenerate();
    uint32_t y = state[index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
  }
  void regenerate();
};
