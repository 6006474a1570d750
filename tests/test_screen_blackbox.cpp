// The demo started full screen on a display without a window manager, where
// the window keeps the size it was made with whatever the screen's: what
// the player sees is the screen, and the title must fit it and take clicks
// where its buttons are drawn. Each case runs its own X server, so nothing
// else's window or pointer gets in the way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "blackbox/program_run.h"
#include "blackbox/x_server.h"
#include "blackbox/window_pixels.h"
#include "blackbox/x_window.h"

namespace {

// The title's cream letters; the button labels share the colour.
bool cream(uint32_t p) { return red(p) > 200 && green(p) > 200 && blue(p) < 230 && red(p) > blue(p); }
// The name field, darker than anything on the title.
bool field(uint32_t p) { return red(p) < 30 && blue(p) < 50; }

struct box {
  int left = 0, top = 0, right = -1, bottom = -1;
  bool empty() const { return right < left; }
  void add(int x, int y) {
    if (empty()) {
      left = right = x;
      top = bottom = y;
      return;
    }
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
};

// The bands of rows that show cream letters, from the top: the heading
// first, then the first button's label (nothing else on the title is cream;
// a heading cut off leaves the labels first).
std::vector<box> cream_bands(const window_image& image) {
  std::vector<box> bands;
  int last_row = -100;
  for (int y = 0; y < image.height; ++y) {
    box row;
    int count = 0;
    for (int x = 0; x < image.width; ++x)
      if (cream(image.at(x, y))) {
        row.add(x, y);
        ++count;
      }
    if (count < 3) continue;
    // Gaps inside a line of letters are a few rows at most.
    if (y - last_row > 6) bands.push_back(box{});
    bands.back().add(row.left, y);
    bands.back().add(row.right, y);
    last_row = y;
  }
  return bands;
}

int field_pixels(const window_image& image) {
  int n = 0;
  for (int y = 0; y < image.height; y += 2)
    for (int x = 0; x < image.width; x += 2) n += field(image.at(x, y));
  return n;
}

// The largest step in any colour channel between two neighbouring pixels of
// the sky left and right of the heading (the menu stands below it, no wider),
// black left out: it is the screen beyond the window or the letterbox. A soft
// cloud changes by a few levels from one pixel to the next; a hard edge by far more.
int sharpest_sky_step(const window_image& image, const box& heading) {
  const int margin = 16;  // the heading's shadow
  const auto step = [](uint32_t a, uint32_t b) { return a == 0 || b == 0 ? 0 : colour_step(a, b); };
  int sharpest = 0;
  for (int y = 0; y + 1 < image.height; ++y)
    for (int x = 0; x + 1 < image.width; ++x) {
      if (x + 1 >= heading.left - margin && x <= heading.right + margin) continue;
      const uint32_t p = image.at(x, y);
      sharpest = std::max({sharpest, step(p, image.at(x + 1, y)), step(p, image.at(x, y + 1))});
    }
  return sharpest;
}

struct start_case {
  const char* name;
  int screen_width, screen_height;
  std::vector<std::string> args;  // beyond "-skip"
};

void PrintTo(const start_case& c, std::ostream* out) { *out << c.name; }

class ScreenBlackbox : public testing::TestWithParam<start_case> {
 protected:
  bool traced(const std::string& line) const {
    std::string trace = box_.read_file(box_.user_folder_base() + "trace.txt");
    return trace.find(line + "\n") != std::string::npos;
  }
  void SetUp() override { box_.add_demo_archives(); }
  program_sandbox box_;
};

TEST_P(ScreenBlackbox, TheTitleFitsTheScreenAndNewGameTakesItsClick) {
  const start_case& c = GetParam();
  x_server display;
  ASSERT_TRUE(display.start(240, c.screen_width, c.screen_height)) << "no Xvfb";
  std::vector<std::string> args = {"-skip", "-frames", "1000000"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  box_.use_display();
  pid_t game = box_.start(args, box_.exe(), {{"DISPLAY", display.name()}});

  // The title at rest: the heading whole, well inside the screen, and the
  // first button's label below it (texts fade in, the menu glides in).
  window_image image;
  box heading;
  int button_y = -1, seen_y = -1, seen_left = -1;
  for (int tries = 0; tries < 300 && button_y < 0; ++tries) {
    usleep(200 * 1000);
    if (!capture_screen(image, display.name())) continue;
    const std::vector<box> bands = cream_bands(image);
    // The heading's letters stand more than twice as tall as a label's.
    if (bands.size() < 2 || bands[0].right - bands[0].left < image.width / 8 ||
        bands[0].bottom - bands[0].top < 2 * (bands[1].bottom - bands[1].top))
      continue;
    // Still when two looks agree.
    const int y = (bands[1].top + bands[1].bottom) / 2;
    if (y == seen_y && bands[1].left == seen_left) {
      heading = bands[0];
      button_y = y;
    }
    seen_y = y;
    seen_left = bands[1].left;
  }
  ASSERT_GE(button_y, 0) << "no title with a heading and a button below it";
  EXPECT_GT(heading.top, 4) << "the heading is cut off at the top";
  EXPECT_GT(heading.left, 4);
  EXPECT_LT(heading.right, image.width - 4);
  EXPECT_GT(heading.bottom - heading.top, 30) << "the heading shows only in part";
  EXPECT_LT(heading.bottom, button_y);
  EXPECT_LE(sharpest_sky_step(image, heading), 12) << "hard edges in the sky behind the title";

  // New game, clicked where it is drawn until the name panel shows (the
  // screen beyond a smaller window is as dark as the field: counted before).
  const int button_x = (heading.left + heading.right) / 2;
  const int dark_before = field_pixels(image);
  bool asked = false;
  for (int tries = 0; tries < 8 && !asked; ++tries) {
    click_on_screen(button_x, button_y, display.name());
    for (int looks = 0; looks < 25 && !asked; ++looks) {
      usleep(200 * 1000);
      asked = capture_screen(image, display.name()) && field_pixels(image) > dark_before + 500;
    }
  }
  ASSERT_TRUE(asked) << "the click at " << button_x << "," << button_y << " was not taken";

  // Return in the name panel starts the game: the click opened it.
  bool started = false;
  for (int tries = 0; tries < 5 && !started; ++tries) {
    press_key_on_screen("Return", display.name());
    for (int waited = 0; waited < 30 && !started; ++waited) {
      usleep(100 * 1000);
      started = traced("- title: starting a new game as Wanderer");
    }
  }
  EXPECT_TRUE(started);
  press_key_on_screen("Escape", display.name());
  box_.finish(game, 30);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenBlackbox,
    testing::Values(
        // The default options: full screen, the window made at its default size.
        start_case{"DefaultsOnAScreenOfThatSize", 1280, 720, {}},
        start_case{"DefaultsOnATallerScreen", 1280, 1024, {}},
        // A window asked for larger than the screen shows only its top.
        start_case{"AWindowLargerThanTheScreen", 1280, 720, {"-fullscreen", "-res", "1280x1024"}}),
    [](const testing::TestParamInfo<start_case>& info) { return std::string(info.param.name); });

}  // namespace
