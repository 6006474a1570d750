// The demo played from start to end as a player would: the installed
// program on the packed archives, driven by real keys and clicks, through
// every step of its story, a save and quit, a restart with Continue and the
// ending back to the title; and a walk to every side of the vale.
//
// The game says in its trace when it takes input (a mode reads no keys in
// the frame it opens, a dialogue no Return while its page types), so each
// input is given once that line is there, and again only if its own line
// does not follow.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "blackbox/program_run.h"
#include "blackbox/x_window.h"
#include "util/filesys.h"
#include "util/png_codec.h"

namespace {

int red(uint32_t p) { return static_cast<int>(p >> 16 & 255); }
int green(uint32_t p) { return static_cast<int>(p >> 8 & 255); }
int blue(uint32_t p) { return static_cast<int>(p & 255); }

template <typename Is>
int count_colour(const window_image& image, int x0, int y0, int x1, int y1, Is is) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += is(image.at(x, y));
  return n;
}

// The middle of the pixels of a colour, or false when none are there.
template <typename Is>
bool find_colour(const window_image& image, Is is, int& x, int& y) {
  long sx = 0, sy = 0, n = 0;
  for (int py = 0; py < image.height; ++py)
    for (int px = 0; px < image.width; ++px)
      if (is(image.at(px, py))) {
        sx += px;
        sy += py;
        ++n;
      }
  if (n == 0) return false;
  x = static_cast<int>(sx / n);
  y = static_cast<int>(sy / n);
  return true;
}

// The UI's cream ink, brighter than anything in the vale.
bool ink(uint32_t p) { return red(p) > 215 && green(p) > 205 && blue(p) > 175; }
// The same ink through the story's warm tint, and the highlight's orange.
bool tinted_ink(uint32_t p) { return red(p) > 190 && green(p) > 140 && blue(p) > 60; }
bool highlight(uint32_t p) { return red(p) > 180 && green(p) > 100 && green(p) < 170 && blue(p) < 90; }
bool guide_magenta(uint32_t p) { return red(p) > 110 && blue(p) > 110 && green(p) < 80; }
// The well's blue slate roof.
bool well_roof(uint32_t p) { return blue(p) > 110 && blue(p) > red(p) + 60 && blue(p) > green(p) + 35 && red(p) < 90; }
// The sky under a slab would show its light blue or its clouds' grey-white.
bool sky(uint32_t p) {
  return (blue(p) > 170 && blue(p) > red(p) + 30 && green(p) > red(p)) ||
         (std::abs(red(p) - blue(p)) < 12 && std::abs(red(p) - green(p)) < 12 && red(p) > 150);
}

void keep_screenshot(const window_image& image, const std::string& name) {
  if (image.width == 0) return;
  std::vector<uint32_t> pixels(image.rgb.size());
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint32_t p = image.rgb[i];
    pixels[i] = 0xff000000u | (p >> 16 & 255) | (p & 0xff00) | (p & 255) << 16;
  }
  const std::string path = std::string(BUILD_DIR) + "/screenshots/" + name + ".png";
  mkdir_for_file(path);
  save_png_file(path, image.width, image.height, pixels.data());
}

class DemoPlayThrough : public testing::Test {
 protected:
  // Patience for one line: long enough for a slow, busy machine, short
  // enough to end a hang.
  static constexpr int patience_ms = 240 * 1000;
  // An input whose line has not shown is given again after this long.
  static constexpr int again_ms = 15 * 1000;

  void SetUp() override { box_.add_demo_archives(); }

  void start() {
    game_ = box_.start({"-skip", "-windowed", "-res", "800x600", "-frames", "100000000"});
    ASSERT_GT(game_, 0);
  }
  program_result finish() { return box_.finish(game_, 120); }

  std::string trace() const { return box_.read_file(box_.user_folder_base() + "trace.txt"); }
  int count(const std::string& line) const {
    const std::string t = trace(), mark = "- " + line + "\n";
    int n = 0;
    for (size_t at = t.find(mark); at != std::string::npos; at = t.find(mark, at + 1)) ++n;
    return n;
  }
  bool wait_for(const std::string& line, int times = 1, int ms = patience_ms) const {
    for (int waited = 0; waited < ms; waited += 50) {
      if (count(line) >= times) return true;
      usleep(50 * 1000);
    }
    return false;
  }
  // Gives the input, and again while its line has not shown `times` times.
  template <typename Give>
  bool give_until(Give give, const std::string& line, int times = 1) const {
    for (int waited = 0; waited < patience_ms; waited += again_ms) {
      if (count(line) >= times) return true;
      if (!give()) return false;
      if (wait_for(line, times, again_ms)) return true;
    }
    return false;
  }
  bool press(const std::string& key) const { return press_key_in_window_of(game_, "Marrowvale", key, 20000); }
  bool press_until(const std::string& key, const std::string& line, int times = 1) const {
    return give_until([&] { return press(key); }, line, times);
  }
  bool click_until(int x, int y, const std::string& line, int times = 1) const {
    return give_until([&] { return click_in_window_of(game_, "Marrowvale", x, y, 20000); }, line, times);
  }

  // The player's last place in the trace and how many steps it was told.
  void position(double& x, double& y, int& moves) const {
    const std::string t = trace(), at = "- explore: player at ", blocked = " blocks the way to ";
    moves = 0;
    for (size_t i = t.find("- explore: "); i != std::string::npos; i = t.find("- explore: ", i + 1)) {
      const size_t end = t.find('\n', i);
      const std::string line = t.substr(i, end - i);
      if (line.rfind(at, 0) == 0) {
        std::sscanf(line.c_str() + at.size(), "%lf %lf", &x, &y);
        ++moves;
      } else if (line.find(blocked) != std::string::npos) {
        ++moves;
      }
    }
  }
  // Walks with the arrow keys to (x, y), along x first, then along y; each
  // press waits for its step (or its refusal) in the trace.
  bool walk_to(double to_x, double to_y, double from_x, double from_y) const {
    for (int presses = 0; presses < 200; ++presses) {
      double x = from_x, y = from_y;
      int moves = 0;
      position(x, y, moves);
      const char* key = std::fabs(x - to_x) > 0.01   ? (to_x > x ? "Right" : "Left")
                        : std::fabs(y - to_y) > 0.01 ? (to_y > y ? "Down" : "Up")
                                                     : nullptr;
      if (!key) return true;
      if (!press(key)) return false;
      for (int waited = 0; waited < again_ms; waited += 50) {
        double nx = 0, ny = 0;
        int now = 0;
        position(nx, ny, now);
        if (now > moves) break;
        usleep(50 * 1000);
      }
    }
    return false;
  }

  // Presses the key until the player stands at `limit` along its way or a
  // step is refused; true when a step was refused.
  bool walk_until_refused(const std::string& key, double limit) const {
    for (int presses = 0; presses < 60; ++presses) {
      double x = 0, y = 0;
      int moves = 0;
      position(x, y, moves);
      const double along = key == "Left" || key == "Right" ? x : y;
      if (std::fabs(along - limit) < 0.01) return false;
      const int refusals = refused();
      if (!press(key)) return false;
      for (int waited = 0; waited < again_ms; waited += 50) {
        double nx = 0, ny = 0;
        int now = 0;
        position(nx, ny, now);
        if (now > moves) break;
        usleep(50 * 1000);
      }
      if (refused() > refusals) return true;
    }
    return false;
  }
  int refused() const {
    const std::string t = trace();
    int n = 0;
    for (size_t at = t.find(" blocks the way to "); at != std::string::npos; at = t.find(" blocks the way to ", at + 1))
      ++n;
    return n;
  }

  // Captures the window until `shows` holds; the last capture is kept.
  template <typename Shows>
  bool capture_until(window_image& image, const std::string& name, Shows shows) const {
    bool shown = false;
    for (int waited = 0; waited < 60 * 1000 && !shown; waited += 300) {
      shown = capture_window_of(game_, "Marrowvale", 20000, image) && image.width == 800 && image.height == 600 &&
              shows(image);
      if (!shown) usleep(300 * 1000);
    }
    keep_screenshot(image, "playthrough-" + name);
    return shown;
  }

  // Reads every page of the dialogue of that name: Return once each page
  // waits, the last one until `after` shows.
  bool read_dialogue(const std::string& name, int pages, const std::string& after = "story: the scene is over") const {
    for (int page = 1; page <= pages; ++page) {
      const std::string waits = "dialogue: " + name + " waits on page " + std::to_string(page) + " of " +
                                std::to_string(pages);
      if (!wait_for(waits)) return false;
      const std::string next = page < pages ? "dialogue: " + name + " waits on page " + std::to_string(page + 1) +
                                                  " of " + std::to_string(pages)
                                            : after;
      const int before = count(next);
      if (!press_until("Return", next, before + 1)) return false;
    }
    return true;
  }

  // Clicks the guide, found by its magenta in a fresh capture each time
  // (the camera may still be gliding after the last step), until it is
  // picked; then waits for its scene.
  bool talk_to_guide(int times) const {
    const int picked = count("explore: picked guide");
    for (int waited = 0; waited < patience_ms && count("explore: picked guide") == picked; waited += 3000) {
      window_image image;
      int x = 0, y = 0;
      if (!capture_window_of(game_, "Marrowvale", 20000, image) || image.width != 800 ||
          !find_colour(image, guide_magenta, x, y))
        continue;
      keep_screenshot(image, "playthrough-guide");
      if (!click_in_window_of(game_, "Marrowvale", x, y, 20000)) return false;
      wait_for("explore: picked guide", picked + 1, 3000);
    }
    return wait_for("story: the guide speaks", times);
  }

  x_input_lock input_;
  program_sandbox box_;
  pid_t game_ = -1;
};

TEST_F(DemoPlayThrough, FromTheTitleThroughTheStoryAndAContinueToTheEnd) {
  start();
  ASSERT_TRUE(wait_for("title: the menu takes keys"));
  EXPECT_TRUE(wait_for("title: continue is dimmed: no saved game"));
  ASSERT_TRUE(press_until("n", "title: the name panel takes keys"));
  ASSERT_TRUE(press_until("Return", "explore: the vale takes input"));
  ASSERT_TRUE(wait_for("story: meet_guide"));
  window_image image;
  // The controls stand at the foot of the screen in the first moments.
  EXPECT_TRUE(capture_until(image, "controls",
                            [](const window_image& i) { return count_colour(i, 10, 560, 790, 600, ink) > 150; }));

  // The guide, three tiles east of the road, starts the story.
  ASSERT_TRUE(walk_to(24.5, 4.5, 24.5, 2.5));
  ASSERT_TRUE(talk_to_guide(1));
  ASSERT_TRUE(wait_for("dialogue: guide waits on page 1 of 2"));
  EXPECT_TRUE(capture_until(image, "dialogue", [](const window_image& i) {
    return count_colour(i, 40, 390, 760, 590, tinted_ink) > 300 && count_colour(i, 40, 390, 760, 590, highlight) > 100;
  }));
  ASSERT_TRUE(read_dialogue("guide", 2));
  ASSERT_TRUE(wait_for("story: well"));
  ASSERT_TRUE(wait_for("save: saved at step well (story step)"));
  ASSERT_TRUE(wait_for("explore: the vale takes input", 2));

  // Down the road the well comes into view, and reaching it plays its scene.
  ASSERT_TRUE(walk_to(24.5, 21.5, 24.5, 4.5));
  EXPECT_TRUE(capture_until(image, "well", [](const window_image& i) {
    return count_colour(i, 250, 250, 550, 600, well_roof) > 200;
  }));
  ASSERT_TRUE(walk_to(24.5, 22.5, 24.5, 21.5));
  ASSERT_TRUE(press_until("Down", "story: the well speaks"));
  ASSERT_TRUE(read_dialogue("well", 2));
  ASSERT_TRUE(wait_for("story: windmill"));
  EXPECT_TRUE(wait_for("story: it rains in the vale"));
  ASSERT_TRUE(wait_for("explore: the vale takes input", 3));

  // Escape's menu saves and goes back to the title; Q there quits.
  ASSERT_TRUE(press_until("Escape", "menu: open"));
  ASSERT_TRUE(press_until("q", "menu: back to the title"));
  ASSERT_TRUE(wait_for("save: saved at step windmill (save and quit)"));
  ASSERT_TRUE(wait_for("title: continue resumes saved game 1"));
  ASSERT_TRUE(wait_for("title: the menu takes keys", 2));
  ASSERT_TRUE(press_until("q", "title: quitting"));
  program_result first = finish();
  EXPECT_EQ(first.status, 0);

  // A new start continues where the player stood, in the rain.
  start();
  ASSERT_TRUE(wait_for("title: the menu takes keys"));
  ASSERT_TRUE(wait_for("title: continue resumes saved game 1"));
  ASSERT_TRUE(press_until("c", "title: continued at step windmill at 24.5 23.5"));
  ASSERT_TRUE(wait_for("explore: the vale takes input"));
  EXPECT_TRUE(wait_for("story: it rains in the vale"));

  // Up to the windmill on the western hill.
  ASSERT_TRUE(walk_to(24.5, 6.5, 24.5, 23.5));
  ASSERT_TRUE(walk_to(21.5, 6.5, 24.5, 6.5));
  ASSERT_TRUE(press_until("Left", "story: the windmill speaks"));
  ASSERT_TRUE(read_dialogue("windmill", 2));
  ASSERT_TRUE(wait_for("story: house"));
  EXPECT_TRUE(wait_for("story: the rain stops"));
  ASSERT_TRUE(wait_for("explore: the vale takes input", 2));

  // Into the house by its door on the south side.
  ASSERT_TRUE(walk_to(24.5, 6.5, 20.5, 6.5));
  ASSERT_TRUE(walk_to(24.5, 15.5, 24.5, 6.5));
  ASSERT_TRUE(walk_to(33.5, 15.5, 24.5, 15.5));
  // The scene starts in the doorway, and the walk's last press waits for it.
  ASSERT_TRUE(walk_to(33.5, 14.5, 24.5, 15.5));
  ASSERT_TRUE(press_until("Up", "story: the house speaks"));
  ASSERT_TRUE(read_dialogue("house", 2));
  ASSERT_TRUE(wait_for("story: return"));
  ASSERT_TRUE(wait_for("explore: the vale takes input", 3));

  // Back to the guide for the ending.
  ASSERT_TRUE(walk_to(33.5, 15.5, 33.5, 13.5));
  ASSERT_TRUE(walk_to(24.5, 15.5, 33.5, 15.5));
  ASSERT_TRUE(walk_to(24.5, 4.5, 24.5, 15.5));
  ASSERT_TRUE(talk_to_guide(1));
  ASSERT_TRUE(read_dialogue("ending", 2, "story: the end"));
  ASSERT_TRUE(wait_for("story: the end takes keys"));
  // "The End" in the highlight's orange in the middle of the screen.
  EXPECT_TRUE(capture_until(image, "ending", [](const window_image& i) {
    return count_colour(i, 250, 160, 550, 300, highlight) > 400;
  }));
  ASSERT_TRUE(press_until("Return", "story: back to the title"));
  ASSERT_TRUE(wait_for("title: the menu takes keys", 2));
  // The finished game is not offered for Continue.
  EXPECT_TRUE(wait_for("title: continue is dimmed: no saved game"));
  ASSERT_TRUE(press_until("q", "title: quitting"));
  program_result second = finish();
  EXPECT_EQ(second.status, 0);
  // No script failed on the way (the shutdown's note that the explore mode
  // was not open is the engine's own).
  for (const program_result* r : {&first, &second})
    for (const std::string& line : r->lines)
      EXPECT_TRUE(line.empty() || line[0] != '*' || line.find("play explore close fatal: not open") != std::string::npos)
          << line;
}

// Sky-coloured pixels of the view, the automap's corner and the foot line aside.
int sky_pixels(const window_image& i) {
  return count_colour(i, 0, 0, 650, 555, sky) + count_colour(i, 650, 150, 800, 555, sky);
}

TEST_F(DemoPlayThrough, AtEverySideOfTheValeTheGroundFillsTheViewAndThePlayerStaysOn) {
  start();
  ASSERT_TRUE(wait_for("title: the menu takes keys"));
  ASSERT_TRUE(press_until("n", "title: the name panel takes keys"));
  ASSERT_TRUE(press_until("Return", "explore: the vale takes input"));
  window_image image;
  // The road leaves the vale northward through its gate.
  EXPECT_TRUE(walk_until_refused("Up", -1)) << "a step north of the start";
  EXPECT_TRUE(capture_until(image, "edge-north", [](const window_image& i) { return sky_pixels(i) < 10; }))
      << sky_pixels(image);
  // West along a row clear of the props, then to the south, the east and back north.
  ASSERT_FALSE(walk_until_refused("Down", 20.5));
  EXPECT_TRUE(walk_until_refused("Left", -1)) << "a step off the west side";
  EXPECT_TRUE(capture_until(image, "edge-west", [](const window_image& i) { return sky_pixels(i) < 10; }))
      << sky_pixels(image);
  walk_until_refused("Right", 16.5);
  EXPECT_TRUE(walk_until_refused("Down", 60)) << "a step off the south side";
  EXPECT_TRUE(capture_until(image, "edge-south", [](const window_image& i) { return sky_pixels(i) < 10; }))
      << sky_pixels(image);
  EXPECT_TRUE(walk_until_refused("Right", 60)) << "a step off the south-east corner";
  EXPECT_TRUE(capture_until(image, "edge-south-east", [](const window_image& i) { return sky_pixels(i) < 10; }))
      << sky_pixels(image);
  walk_until_refused("Up", 20.5);
  EXPECT_TRUE(walk_until_refused("Right", 60)) << "a step off the east side";
  EXPECT_TRUE(capture_until(image, "edge-east", [](const window_image& i) { return sky_pixels(i) < 10; }))
      << sky_pixels(image);
  // Wherever the walk went, the player stood on the area.
  const std::string t = trace(), at = "- explore: player at ";
  for (size_t i = t.find(at); i != std::string::npos; i = t.find(at, i + 1)) {
    double x = -1, y = -1;
    std::sscanf(t.c_str() + i + at.size(), "%lf %lf", &x, &y);
    EXPECT_TRUE(x >= 1 && y >= 1 && x <= 48 && y <= 48) << x << " " << y;
  }
  ASSERT_TRUE(close_window_of(game_, "Marrowvale", 20000));
  EXPECT_EQ(finish().status, 0);
}

}  // namespace
