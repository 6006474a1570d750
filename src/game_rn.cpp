#include "game_rn.h"

#include <cassert>
#include <cstdint>

#include "util/rngen.h"

namespace game {

rngen* RN = nullptr;
std::vector<rngen*>* RN_streams = nullptr;

namespace {

// The seed type of the generator, reached with the sign kept.
uint64_t widen(int32_t seed) { return static_cast<uint64_t>(static_cast<int64_t>(seed)); }

}  // namespace

void init_RN() {
  RN_streams = new std::vector<rngen*>;
  RN = new rngen;
  RN->seed(1);
}

void seed_RN(int seed) {
  assert(RN);
  RN->seed(widen(seed));
}

int draw_RN_seed() { return RN->int_below(10000000); }

}  // namespace game
