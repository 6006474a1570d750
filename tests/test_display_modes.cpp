/*
 * Runs the display mode query on a real X display and checks both the list it fills and the lines
 * it logs. Each test seeds the list with a made-up mode, which shows whether the query replaced,
 * emptied or kept it. The query starts and closes SDL by itself, so two tests also check that
 * video is down afterwards.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "blackbox/x_window.h"
#include "display_modes.h"
#include "log_capture.h"

namespace {

// SDL's x11 driver on the test display; without a display SDL would quietly
// choose another driver.
class DisplayModes : public testing::Test {
 protected:
  void SetUp() override {
    // The skip leaves SetUp here with display_ still null; TearDown runs all the same.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    display_ = std::make_unique<display_connection>();
  }
  void TearDown() override { unsetenv("SDL_VIDEODRIVER"); }
  std::unique_ptr<display_connection> display_;
};

std::string listing(int display, std::vector<display_mode>& modes) {
  // The capture must exist before the call and live until its text is read.
  log_capture captured;
  init_close_sdl_and_get_display_modes(display, modes);
  return captured.text();
}

TEST_F(DisplayModes, ListsTheModesOfTheDisplayAndShutsSdlDown) {
  std::vector<display_mode> modes{{1, 2, 3}};
  std::string log = listing(0, modes);
  ASSERT_FALSE(modes.empty());
  EXPECT_EQ(log.rfind("- init close sdl and get display modes: " + std::to_string(modes.size()) +
                          " display modes for display 0\n",
                      0),
            0u);
  const display_mode& first = modes.front();
  EXPECT_NE(log.find("- --- mode 0: " + std::to_string(first.width) + ", " + std::to_string(first.height) + ", bpp " +
                     std::to_string(first.bits_per_pixel) + "\n"),
            std::string::npos);
  EXPECT_GT(first.width, 0);
  EXPECT_TRUE(first.bits_per_pixel == 24 || first.bits_per_pixel == 32) << int(first.bits_per_pixel);
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

TEST_F(DisplayModes, UnknownDisplayGivesAnEmptyList) {
  std::vector<display_mode> modes{{1, 2, 3}};
  std::string log = listing(7, modes);
  EXPECT_TRUE(modes.empty());
  // The failure shows as a count of -1 in the log, while the list itself just comes back empty.
  EXPECT_EQ(log, "- init close sdl and get display modes: -1 display modes for display 7\n");
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
}

TEST_F(DisplayModes, VideoThatCannotStartKeepsTheList) {
  // Replaces the driver chosen in SetUp so that SDL video cannot start; TearDown unsets it again.
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  std::vector<display_mode> modes{{1, 2, 3}};
  std::string log = listing(0, modes);
  ASSERT_EQ(modes.size(), 1u);
  EXPECT_EQ(modes[0].width, 1);
  EXPECT_EQ(log, "* init close sdl and get display modes fatal: could not initialize SDL video\n");
}

}  // namespace
