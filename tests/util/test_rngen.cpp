/*
 * Checks the random streams against known words, across state regenerations, and at the extreme
 * draws that chance would hardly reach. Each stream owns its state and index. For the extremes the
 * tempering is inverted and the resulting word planted in the state, so that the next draw yields
 * a chosen value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "util/rngen.h"

namespace {

// Dividing by 2^32 - 1 makes both 0 and 1 possible results.
double draw_of(uint32_t word) { return word / 4294967295.0; }

// The state word whose tempered value is `tempered`, to force a draw.
uint32_t untemper(uint32_t y) {
  // The top s bits of v are already right, and each pass makes s more right. For s = 11, three
  // passes reach 44 bits, enough for 32.
  auto undo_right = [](uint32_t v, int s) {
    uint32_t x = v;
    for (int i = 0; i < 32 / s + 1; ++i) x = v ^ (x >> s);
    return x;
  };
  // The same from the low end up, since a left shift leaves the lowest s bits alone.
  auto undo_left = [](uint32_t v, int s, uint32_t mask) {
    uint32_t x = v;
    for (int i = 0; i < 32 / s + 1; ++i) x = v ^ ((x << s) & mask);
    return x;
  };
  // Tempering shifts by 11, 7, 15 and 18 in that order, so the steps are undone from the last to
  // the first.
  y = undo_right(y, 18);
  y = undo_left(y, 15, 0xefc60000u);
  y = undo_left(y, 7, 0x9d2c5680u);
  return undo_right(y, 11);
}

// Makes the next draw of the stream the given tempered word.
void force_next_draw(rngen& stream, uint32_t tempered) {
  stream.index = rngen::state_words - 1;
  stream.state[rngen::state_words - 1] = untemper(tempered);
}

TEST(Rngen, KnownSequences) {
  struct seq_case {
    const char* what;
    bool seeded;
    uint64_t seed;
    std::vector<uint32_t> words;
  };
  const seq_case cases[] = {
      {"seed 1", true, 1, {3796174982u, 4182529786u, 2180050607u}},
      {"seed 0 is seed 1", true, 0, {3796174982u, 4182529786u, 2180050607u}},
      {"unseeded is seed 4357", false, 0, {3510405877u}},
      {"seed 4357", true, 4357, {3510405877u}},
      {"only the low 32 bits count", true, (uint64_t(7) << 32) | 1u, {3796174982u, 4182529786u}},
  };
  for (const seq_case& c : cases) {
    rngen stream;
    if (c.seeded) stream.seed(c.seed);
    for (uint32_t word : c.words) EXPECT_EQ(stream.uniform(), draw_of(word)) << c.what;
  }
}

TEST(Rngen, SequenceContinuesAcrossRegenerations) {
  rngen a, b;
  a.seed(99);
  b.seed(99);
  // Long enough to use up the whole state several times.
  for (int i = 0; i < 3 * rngen::state_words + 5; ++i) {
    // Outside the range of a draw, so a missing write to out would show.
    double out = -1;
    double value = b.uniform(out);
    ASSERT_EQ(a.uniform(), value);
    ASSERT_EQ(out, value);
  }
}

TEST(Rngen, StreamsAreIndependent) {
  rngen a, b, other;
  a.seed(12345);
  b.seed(12345);
  other.seed(7);
  for (int i = 0; i < 1000; ++i) {
    other.uniform();
    ASSERT_EQ(a.uniform(), b.uniform());
  }
}

TEST(Rngen, IntBelow) {
  rngen stream;
  stream.seed(1);
  // The first word, 3796174982, is a draw of about 0.884; times 10 and cut to an integer it gives
  // 8.
  for (int expected : {8, 9, 5, 8, 6}) EXPECT_EQ(stream.int_below(10), expected);

  // n <= 0 gives 0 and still consumes a draw.
  rngen a, b;
  a.seed(1);
  b.seed(1);
  EXPECT_EQ(a.int_below(0), 0);
  EXPECT_EQ(a.int_below(-3), 0);
  // Two draws, to match the two int_below calls on a.
  b.uniform();
  b.uniform();
  EXPECT_EQ(a.uniform(), b.uniform());
}

TEST(Rngen, IntBelowAtTheEndsOfTheRange) {
  struct bound_case {
    uint32_t word;
    int n, expected;
  };
  const bound_case cases[] = {
      {0u, 10, 0},
      {0xfffffffeu, 10, 9},  // just below 1: the top value
      {0xffffffffu, 10, 0},  // exactly 1 wraps to 0, never n
      {0xffffffffu, 2147483647, 0},
      {0xfffffffeu, 2147483647, 2147483646},
  };
  for (const bound_case& c : cases) {
    rngen stream;
    // Seed first: seeding fills the state and would overwrite the planted word.
    stream.seed(1);
    force_next_draw(stream, c.word);
    EXPECT_EQ(stream.int_below(c.n), c.expected) << c.word << " below " << c.n;
  }
  rngen stream;
  stream.seed(1);
  force_next_draw(stream, 0xffffffffu);
  EXPECT_EQ(stream.uniform(), 1.0);
}

TEST(Rngen, GaussianHasItsMeanAndDeviation) {
  rngen stream;
  stream.seed(5);
  const int n = 20000;
  double sum = 0, squares = 0;
  for (int i = 0; i < n; ++i) {
    // The deviation comes first, then the mean.
    double g = stream.gaussian(2.0, 10.0);
    sum += g;
    squares += g * g;
  }
  double mean = sum / n, deviation = std::sqrt(squares / n - mean * mean);
  // The standard error is 2 / sqrt(20000), about 0.014, so the margin is wide, and the fixed seed
  // makes the outcome repeatable.
  EXPECT_NEAR(mean, 10.0, 0.1);
  EXPECT_NEAR(deviation, 2.0, 0.1);
}

}  // namespace
