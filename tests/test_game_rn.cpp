/*
 * Checks that engine seeds and the script's RN share one stream: after seeding with 1,
 * draw_RN_seed must match a reference rngen draw for draw, a thousand times.
 */
#include <gtest/gtest.h>

#include "game_rn.h"
#include "script_test_env.h"
#include "util/rngen.h"

namespace {

class GameRN : public script_test_env {
 protected:
  void SetUp() override {
    script_test_env::SetUp();
    game::seed_RN(1);
  }
};

TEST_F(GameRN, SeedsForEngineGeneratorsComeFromTheCurrentStream) {
  rngen reference;
  reference.seed(1);
  for (int i = 0; i < 1000; ++i) {
    int seed = game::draw_RN_seed();
    ASSERT_GE(seed, 0);
    ASSERT_LT(seed, 10000000);
    ASSERT_EQ(seed, reference.int_below(10000000));
  }
  // Each seed consumed one draw of RN.
  EXPECT_EQ(std::stod(eval("string.format('%.17g', RN())")), reference.uniform());
}

}  // namespace
