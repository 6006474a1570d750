/*
 * Checks how a frame rate limit becomes a wait in milliseconds, how elapsed time is rounded down,
 * and that a live controller's wait_frame keeps to both.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "options_struct.h"
#include "playcontroller_live.h"

namespace {

TEST(FramePacing, PeriodFollowsFpsLock) {
  const struct {
    double fps_lock;
    // 15.9 fits a limit cut to whole frames: 1000 / 15 is 66, capped at 65. Likewise 0.5 becomes 0
    // and gets the same 15 as no limit.
    int period;
  } cases[] = {{0, 15}, {30, 33}, {10, 65}, {100, 15}, {0.5, 15}, {-5, 15}, {15.9, 65}, {1e30, 15}, {NAN, 15}};
  for (const auto& c : cases) EXPECT_EQ(frame_period_ms(c.fps_lock), c.period) << c.fps_lock;
}

TEST(FramePacing, FrameTimeIsCutToFourMilliseconds) {
  const struct {
    int ms;
    double seconds;
  } cases[] = {{15, 0.012}, {16, 0.016}, {3, 0.0}, {0, 0.0}, {103, 0.1}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(frame_seconds(c.ms), c.seconds) << c.ms;
}

TEST(FramePacing, WaitsForThePeriodButNotBeyondALongFrame) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER | SDL_INIT_EVENTS), 0);
  options_struct options;
  options.fps_lock = 10;  // 65 ms
  options_instance = &options;
  playcontroller_live controller;
  EXPECT_FALSE(controller.is_key_down(SDL_SCANCODE_A));  // before any frame: no key array
  controller.start_timer();
  double dt = controller.wait_frame();
  EXPECT_GE(dt, 0.064);
  EXPECT_NE(controller.key_state, nullptr);
  // This gap is already longer than the 65 ms period, so the second dt must report the gap itself.
  SDL_Delay(100);
  dt = controller.wait_frame();
  EXPECT_GE(dt, 0.1);
  EXPECT_NEAR(std::fmod(dt * 1000, 4.0), 0.0, 1e-6);
  options_instance = nullptr;
}

}  // namespace
