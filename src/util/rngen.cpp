/*
 * Seeds the state, renews it a whole block at a time, and shapes uniform draws into integers and
 * normal deviates. Seeding marks the block as used up, so the next draw regenerates it first; a
 * stream never seeded takes seed 4357 at that point.
 */
#include "util/rngen.h"

#include <cmath>

namespace {

constexpr int32_t n_words = rngen::state_words;
constexpr int32_t m_offset = 397;
constexpr uint32_t matrix_a = 0x9908b0dfu;
constexpr uint32_t upper_mask = 0x80000000u;
constexpr uint32_t lower_mask = 0x7fffffffu;

inline uint32_t twist(uint32_t upper, uint32_t lower, uint32_t far) {
  uint32_t y = (upper & upper_mask) | (lower & lower_mask);
  return far ^ (y >> 1) ^ ((y & 1u) ? matrix_a : 0u);
}

}  // namespace

rngen::rngen() : index(unseeded_index) {}

void rngen::seed(uint64_t seed) {
  state[0] = seed == 0 ? 1u : static_cast<uint32_t>(seed);
  for (int32_t i = 1; i < n_words; ++i) state[i] = 69069u * state[i - 1];
  index = n_words;
}

void rngen::regenerate() {
  if (index == unseeded_index) seed(4357);
  // Split at the wrap points so the loop needs no modulo.
  int32_t k = 0;
  for (; k < n_words - m_offset; ++k) state[k] = twist(state[k], state[k + 1], state[k + m_offset]);
  // From k = 227 the far index wraps to 0 and reads words already renewed in this pass, so the
  // loops must run upwards.
  for (; k < n_words - 1; ++k) state[k] = twist(state[k], state[k + 1], state[k + m_offset - n_words]);
  state[n_words - 1] = twist(state[n_words - 1], state[0], state[m_offset - 1]);
  index = 0;
}

int rngen::int_below(int n) {
  int g = static_cast<int>(uniform() * n);
  return g < n ? g : 0;
}

double rngen::gaussian(double deviation, double mean) {
  double p, q, s;
  do {
    p = 2.0 * uniform() - 1.0;
    q = 2.0 * uniform() - 1.0;
    s = p * p + q * q;
  } while (s == 0.0 || s > 1.0);
  return p * std::sqrt(-2.0 * std::log(s) / s) * deviation + mean;
}
