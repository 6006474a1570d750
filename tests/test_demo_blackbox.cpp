// The demo game as a player meets it: the real program on the packed demo
// archives in a window of the test display, looked at and driven from
// outside with real pointer and key events.
#include <gtest/gtest.h>
#include <unistd.h>

#include "blackbox/program_run.h"
#include "blackbox/x_window.h"

namespace {

int red(uint32_t p) { return static_cast<int>(p >> 16 & 255); }
int green(uint32_t p) { return static_cast<int>(p >> 8 & 255); }
int blue(uint32_t p) { return static_cast<int>(p & 255); }

// The heading's cream letters stand on the sky above the panel.
bool heading_shows(const window_image& image) {
  for (int x = 200; x < 600; ++x) {
    uint32_t p = image.at(x, 100);
    if (red(p) > 200 && green(p) > 200 && blue(p) < 230 && red(p) > blue(p)) return true;
  }
  return false;
}

// The menu's panels, dark slate over the sky and its white clouds alike.
bool dark(uint32_t p) { return red(p) < 90 && blue(p) < 130; }

// Waits until the title screen has been drawn whole (its texts fade in): the
// sky (blue above everything else) in the top-left corner, the menu's dark
// panel in the middle and the heading; and the menu at rest after gliding
// in from the left, its left edge at 230 across.
bool capture_title(pid_t game, window_image& image) {
  for (int tries = 0; tries < 100; ++tries) {
    if (capture_window_of(game, "Marrowvale", 20000, image) && image.width == 800 && image.height == 600) {
      uint32_t corner = image.at(4, 4);
      uint32_t middle = image.at(400, 250);
      if (blue(corner) > red(corner) + 40 && red(middle) < 90 && heading_shows(image) && dark(image.at(233, 440)) &&
          !dark(image.at(226, 440)))
        return true;
    }
    usleep(200 * 1000);
  }
  return false;
}

class DemoBlackbox : public testing::Test {
 protected:
  void SetUp() override { box_.add_demo_archives(); }
  pid_t start_demo() { return box_.start({"-skip", "-windowed", "-res", "800x600", "-frames", "100000"}); }
  x_input_lock input_;
  program_sandbox box_;
};

TEST_F(DemoBlackbox, TheTitleMenuShowsOverTheSkyAndQuitByMouseEndsTheGame) {
  pid_t game = start_demo();
  window_image image;
  ASSERT_TRUE(capture_title(game, image));
  // The menu's buttons are dark slate on the sky, each with its light label.
  uint32_t button = image.at(300, 207);  // the left end of "New game"
  EXPECT_LT(red(button), 90) << std::hex << button;
  EXPECT_LT(blue(button), 130) << std::hex << button;
  // Beside the menu, the sky: blue wherever no drifting cloud covers it.
  int sky = 0;
  for (int y = 20; y < 600; y += 40) sky += blue(image.at(20, y)) > red(image.at(20, y)) + 40;
  EXPECT_GT(sky, 3);
  bool label = false;
  for (int x = 340; x < 460 && !label; ++x) label = red(image.at(x, 391)) > 180;  // "Quit"
  EXPECT_TRUE(label);

  ASSERT_TRUE(click_in_window_of(game, "Marrowvale", 400, 391, 5000));  // "Quit"
  program_result r = box_.finish(game, 60);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.has_line("- title: quitting"));
  EXPECT_TRUE(r.has_line("- main: exiting"));
}

// The name field, darker than anything else on the screen.
bool field(uint32_t p) { return red(p) < 30 && blue(p) < 50; }

// The name panel is up when it has come to rest from the right, its field's
// left edge at 220 across (the menu gliding out meanwhile has no such dark).
bool capture_name_panel(pid_t game, window_image& image) {
  for (int tries = 0; tries < 100; ++tries) {
    if (capture_window_of(game, "Marrowvale", 20000, image) && image.width == 800 && image.height == 600 &&
        field(image.at(223, 300)) && !field(image.at(216, 300)) && dark(image.at(216, 300)))
      return true;
    usleep(200 * 1000);
  }
  return false;
}

// How many pixels of the name field show the highlight colour's orange.
int typed_pixels(const window_image& image) {
  int n = 0;
  for (int x = 225; x < 400; ++x)
    for (int y = 280; y < 320; y += 2)
      n += red(image.at(x, y)) > 150 && red(image.at(x, y)) > blue(image.at(x, y)) + 80;
  return n;
}

// Waits until the field shows more than the caret: the typing has been drawn.
bool capture_typed_name(pid_t game, window_image& image) {
  for (int tries = 0; tries < 100; ++tries) {
    if (capture_window_of(game, "Marrowvale", 20000, image) && image.width == 800 && typed_pixels(image) > 40)
      return true;
    usleep(200 * 1000);
  }
  return false;
}

TEST_F(DemoBlackbox, KeysWorkTheTitleMenu) {
  pid_t game = start_demo();
  window_image image;
  ASSERT_TRUE(capture_title(game, image));
  ASSERT_TRUE(press_key_in_window_of(game, "Marrowvale", "n", 5000));
  ASSERT_TRUE(capture_name_panel(game, image));
  ASSERT_TRUE(press_key_in_window_of(game, "Marrowvale", "Escape", 5000));
  ASSERT_TRUE(capture_title(game, image));  // the menu back at rest
  ASSERT_TRUE(press_key_in_window_of(game, "Marrowvale", "q", 5000));
  program_result r = box_.finish(game, 60);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.has_line("- title: quitting"));
  for (const std::string& line : r.lines) EXPECT_EQ(line.find("starting a new game"), std::string::npos) << line;
}

TEST_F(DemoBlackbox, ANewGameAsksForTheName) {
  pid_t game = start_demo();
  window_image image;
  ASSERT_TRUE(capture_title(game, image));
  ASSERT_TRUE(click_in_window_of(game, "Marrowvale", 400, 207, 5000));  // "New game"
  ASSERT_TRUE(capture_name_panel(game, image));
  for (const char* key : {"w", "r", "e", "n", "n", "BackSpace"})
    ASSERT_TRUE(press_key_in_window_of(game, "Marrowvale", key, 5000));
  EXPECT_TRUE(capture_typed_name(game, image));  // in the highlight colour
  ASSERT_TRUE(press_key_in_window_of(game, "Marrowvale", "Return", 5000));
  ASSERT_TRUE(capture_title(game, image));                              // the menu back at rest
  ASSERT_TRUE(click_in_window_of(game, "Marrowvale", 400, 391, 5000));  // "Quit"
  program_result r = box_.finish(game, 60);
  EXPECT_EQ(r.status, 0);
  int started = r.find_line("- title: starting a new game as wren");
  EXPECT_GE(started, 0);
  EXPECT_GT(r.find_line("- title: quitting"), started);
}

}  // namespace
