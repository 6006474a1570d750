// The demo started full screen on a display without a window manager, where
// the window keeps the size it was made with whatever the screen's: what
// the player sees is the screen, and the title must fit it and take clicks
// where its buttons are drawn. Each case runs its own X server, so nothing
// else's window or pointer gets in the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "blackbox/game_session.h"
#include "blackbox/window_pixels.h"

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

const auto trace = game_session::trace;

class ScreenBlackbox : public testing::TestWithParam<start_case> {
 protected:
  void SetUp() override { game_.box().add_demo_archives(); }
  game_session game_;
};

TEST_P(ScreenBlackbox, TheTitleFitsTheScreenAndNewGameTakesItsClick) {
  const start_case& c = GetParam();
  game_.set_screen_size(c.screen_width, c.screen_height);
  std::vector<std::string> args = {"-skip", "-frames", "1000000"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  ASSERT_TRUE(game_.start(args));

  // The title at rest: the heading whole, well inside the screen, and the
  // first button's label below it (texts fade in). The menu glides in from
  // the left and rests with the heading and the labels centred across the
  // window, whose picture is centred across the screen in every case; two
  // captures of a slow game may be one frame of the glide, so rest is told by
  // where they stand, not by two looks agreeing.
  window_image image;
  box heading;
  int button_y = -1;
  const auto at_rest = [&](const window_image& now) {
    const std::vector<box> bands = cream_bands(now);
    // The heading's letters stand more than twice as tall as a label's.
    if (bands.size() < 2 || bands[0].right - bands[0].left < now.width / 8 ||
        bands[0].bottom - bands[0].top < 2 * (bands[1].bottom - bands[1].top))
      return false;
    // At rest the ink of both stands within a pixel of the middle; a step of
    // the glide moves it tens of pixels.
    const auto off_middle = [&](const box& b) { return std::abs(b.left + b.right + 1 - now.width) / 2; };
    if (off_middle(bands[0]) > 3 || off_middle(bands[1]) > 3) return false;
    heading = bands[0];
    button_y = (bands[1].top + bands[1].bottom) / 2;
    return true;
  };
  ASSERT_TRUE(game_.wait_for_line(trace("title: the menu takes keys")));
  ASSERT_TRUE(game_.capture_screen_until(at_rest, image, game_session::shown_seconds))
      << "no title at rest: a heading and a button below it, both in the middle across";
  EXPECT_GT(heading.top, 4) << "the heading is cut off at the top";
  EXPECT_GT(heading.left, 4);
  EXPECT_LT(heading.right, image.width - 4);
  EXPECT_GT(heading.bottom - heading.top, 30) << "the heading shows only in part";
  EXPECT_LT(heading.bottom, button_y);
  EXPECT_LE(sharpest_sky_step(image, heading), 12) << "hard edges in the sky behind the title";

  // New game, clicked where it is drawn on the screen, until the name panel
  // shows (the screen beyond a smaller window is as dark as the field:
  // counted before).
  const int button_x = (heading.left + heading.right) / 2;
  const int dark_before = field_pixels(image);
  ASSERT_TRUE(game_.give_until([&] { click_on_screen(button_x, button_y, game_.display()); },
                               trace("title: asking for the name")))
      << "the click at " << button_x << "," << button_y << " was not taken";
  ASSERT_TRUE(game_.wait_for_line(trace("title: the name panel takes keys")));
  EXPECT_TRUE(game_.capture_screen_until([&](const window_image& now) { return field_pixels(now) > dark_before + 500; },
                                         image, game_session::shown_seconds))
      << "the name panel does not show";

  // Return in the name panel starts the game as the default name; Escape's
  // menu saves it and goes back to the title, whose Q quits.
  ASSERT_TRUE(game_.press_until("Return", trace("explore: the vale takes input")));
  EXPECT_GE(game_.find_line(trace("title: starting a new game as Wanderer")), 0);
  ASSERT_TRUE(game_.press_until("Escape", trace("menu: open")));
  ASSERT_TRUE(game_.press_until("q", trace("menu: back to the title")));
  ASSERT_TRUE(game_.wait_for_line(trace("title: the menu takes keys"), 2));
  ASSERT_TRUE(game_.press_until("q", trace("title: quitting")));
  EXPECT_EQ(game_.finish(), 0);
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
