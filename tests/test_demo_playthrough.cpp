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
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "blackbox/game_session.h"
#include "blackbox/window_pixels.h"
#include "demo_colours.h"
#include "demo_saved_game.h"
#include "screen.h"

namespace {

// The UI's cream ink, brighter than anything in the vale.
bool ink(uint32_t p) { return red(p) > 215 && green(p) > 205 && blue(p) > 175; }
// The same ink through the story's warm tint, and the highlight's orange.
bool tinted_ink(uint32_t p) { return red(p) > 190 && green(p) > 140 && blue(p) > 60; }
bool highlight(uint32_t p) { return red(p) > 180 && green(p) > 100 && green(p) < 170 && blue(p) < 90; }
// The well's blue slate roof.
bool well_roof(uint32_t p) { return blue(p) > 80 && blue(p) > red(p) + 50 && blue(p) > green(p) + 40 && red(p) < 90; }
// The letter's paper on the miller's table.
bool letter_cream(uint32_t p) { return red(p) > 200 && green(p) > 190 && blue(p) > 160 && red(p) - blue(p) < 60; }
// The road's grey stone, where the ground about it is green.
bool road_stone(uint32_t p) {
  return red(p) > 30 && std::abs(red(p) - green(p)) < 15 && std::abs(green(p) - blue(p)) < 15;
}
// The north gate's brown planks.
bool gate_plank(uint32_t p) { return red(p) > 40 && red(p) > green(p) + 8 && red(p) > blue(p) + 25; }
// The carter's ochre coat, lit or in shade.
bool carter_ochre(uint32_t p) {
  return red(p) > 105 && 20 * green(p) > 13 * red(p) && 10 * green(p) < 9 * red(p) && 20 * blue(p) < 9 * red(p);
}
// The windmill's timber tower, a dull brown beside the grass.
bool tower_wood(uint32_t p) {
  return red(p) > 45 && red(p) < 110 && red(p) - green(p) >= 6 && red(p) - green(p) <= 25 && green(p) - blue(p) >= 3 &&
         green(p) - blue(p) <= 20;
}
// The roof's tiles, a deeper red than the floor's planks.
bool roof_red(uint32_t p) { return red(p) > 35 && 5 * red(p) > 11 * green(p) && blue(p) <= green(p) + 5; }
// The sky under a slab would show its light blue, its clouds' grey-white,
// the pale blue-white where a cloud lies over the blue, or the lavender of
// the blue turning toward the evening (a walk held up waits into it).
bool sky(uint32_t p) {
  return (blue(p) > 170 && blue(p) > red(p) + 30 && green(p) > red(p)) ||
         (std::abs(red(p) - blue(p)) < 12 && std::abs(red(p) - green(p)) < 12 && red(p) > 150) ||
         (red(p) > 150 && blue(p) > 200 && blue(p) >= red(p) + 10 && green(p) >= red(p)) ||
         (blue(p) > 150 && red(p) > 100 && blue(p) > red(p) + 25 && blue(p) > green(p) + 30);
}

const auto trace = game_session::trace;

class DemoPlayThrough : public testing::Test {
 protected:
  DemoPlayThrough() : game_(new game_session) {}

  bool start() {
    game_->box().add_demo_archives();
    const std::string res = std::to_string(width_) + "x" + std::to_string(height_);
    return game_->start({"-skip", "-windowed", "-res", res, "-frames", "100000000"});
  }
  // A second run of the game for the same player: a fresh session whose
  // user folder holds what the first one left there, its saved game too.
  bool restart() {
    const std::string left = game_->box().user_folder_base() + ".";
    std::unique_ptr<game_session> next(new game_session);
    if (run_command({"/bin/mkdir", "-p", next->box().user_folder_base()}) != 0) return false;
    if (run_command({"/bin/cp", "-a", left, next->box().user_folder_base()}) != 0) return false;
    game_ = std::move(next);
    return start();
  }

  // Starts the game and begins a new one under the default name, or under
  // `name` (small letters) typed into the name panel.
  bool begin_new_game(const std::string& name = "") {
    if (!start() || !wait_for("title: the menu takes keys") || !press_until("n", "title: the name panel takes keys"))
      return false;
    // Each letter once: one given again would be typed twice. The first key
    // after a change of focus may go astray, so a key that types nothing leads.
    if (!name.empty() && !game_->press("Shift_L")) return false;
    for (char letter : name)
      if (!game_->press(std::string(1, letter))) return false;
    return press_until("Return", "explore: the vale takes input");
  }
  bool wait_for(const std::string& line, int times = 1) { return game_->wait_for_line(trace(line), times); }
  bool press_until(const std::string& key, const std::string& line) { return game_->press_until(key, trace(line)); }
  int count_matching(const std::string& pattern) {
    int n = 0;
    for (int at = game_->find_line(pattern); at >= 0; at = game_->find_line(pattern, at + 1)) ++n;
    return n;
  }
  const std::string carter_sets_out =
      "^- demo paths: the carter sets out from the well for the barn by vale [0-9]+, field [0-9]+ steps$";
  const std::string route_found =
      "^- demo paths: the route from the well to the barn is vale [0-9]+, field [0-9]+ steps$";
  int count(const std::string& line) {
    int n = 0;
    for (int at = game_->find_line(trace(line)); at >= 0; at = game_->find_line(trace(line), at + 1)) ++n;
    return n;
  }

  // The player's last place in the trace, or `x`, `y` as they are.
  void position(double& x, double& y) {
    const std::string at = "- explore: player at ";
    for (const std::string& line : game_->lines())
      if (line.rfind(at, 0) == 0) std::sscanf(line.c_str() + at.size(), "%lf %lf", &x, &y);
  }
  // One step with the key: given again until the game tells of a step (its
  // last line, the ground there, read too) or of what refused it; true when
  // the step was taken.
  bool step(const std::string& key) {
    const int refused = count_refused();
    if (!game_->press_until(key, "^- explore: (the ground there is at |.* blocks the way to )")) return false;
    return count_refused() == refused;
  }
  int count_refused() {
    int n = 0;
    for (const std::string& line : game_->lines()) n += line.find(" blocks the way to ") != std::string::npos;
    return n;
  }
  // Walks with the arrow keys to (x, y), along x first, then along y, from
  // (from_x, from_y) when the run has not told of a step yet.
  bool walk_to(double to_x, double to_y, double from_x, double from_y) {
    for (int presses = 0; presses < 100; ++presses) {
      double x = from_x, y = from_y;
      position(x, y);
      const char* key = std::fabs(x - to_x) > 0.01   ? (to_x > x ? "Right" : "Left")
                        : std::fabs(y - to_y) > 0.01 ? (to_y > y ? "Down" : "Up")
                                                     : nullptr;
      if (!key) return true;
      if (!step(key)) return false;
    }
    return false;
  }
  // The ground's altitude at the first step the trace tells of from line
  // `from` on, and at the last step so far (z grows downward).
  double ground_at_step_after(int from) {
    const std::vector<std::string> lines = game_->lines();
    for (size_t i = static_cast<size_t>(from); i < lines.size(); ++i)
      if (double z = 0; std::sscanf(lines[i].c_str(), "- explore: the ground there is at %lf", &z) == 1) return z;
    return NAN;
  }
  // The ground told after the last step to the tile "x y" from line `from` on.
  double ground_after_step_to(const std::string& at, int from = 0) {
    const std::vector<std::string> lines = game_->lines();
    double z = NAN;
    for (size_t i = static_cast<size_t>(from); i + 1 < lines.size(); ++i)
      if (lines[i] == "- explore: player at " + at)
        std::sscanf(lines[i + 1].c_str(), "- explore: the ground there is at %lf", &z);
    return z;
  }
  double ground_at_last_step() {
    double z = NAN;
    for (const std::string& line : game_->lines()) std::sscanf(line.c_str(), "- explore: the ground there is at %lf", &z);
    return z;
  }
  // Presses the key until the player stands at `limit` along its way or a
  // step is refused; true when one was refused.
  bool walk_until_refused(const std::string& key, double limit) {
    for (int presses = 0; presses < 60; ++presses) {
      double x = -100, y = -100;
      position(x, y);
      const double along = key == "Left" || key == "Right" ? x : y;
      if (std::fabs(along - limit) < 0.01) return false;
      if (!step(key)) return true;
    }
    return false;
  }

  // Every picture checked follows a trace line that told of its state.
  bool capture_until(window_image& image, const std::string& name, std::function<bool(const window_image&)> shows) {
    const int w = width_, h = height_;
    const bool shown = game_->capture_until(
        [&](const window_image& i) { return i.width == w && i.height == h && shows(i); }, image,
        game_session::shown_seconds);
    game_session::keep_screenshot("playthrough-" + name, image);
    return shown;
  }

  // Reads every page of the dialogue of that name: Return once each page
  // waits with its Next button at rest, the last one until `after` shows.
  bool read_dialogue(const std::string& name, int pages, const std::string& after = "story: the scene is over") {
    for (int page = 1; page <= pages; ++page) {
      const std::string of = " of " + std::to_string(pages);
      if (!wait_for("dialogue: " + name + " waits on page " + std::to_string(page) + of)) return false;
      const std::string next =
          page < pages ? "dialogue: " + name + " waits on page " + std::to_string(page + 1) + of : after;
      if (!press_until("Return", next)) return false;
    }
    return true;
  }

  // Clicks the guide, found by its magenta in a fresh capture each time
  // (the camera may still glide after the last step), until it is picked.
  bool talk_to_guide() { return click_on("guide", guide_magenta, 0, 0, width_, height_, "explore: picked guide"); }
  // Clicks the middle of what shows `colour` inside the box, found afresh in
  // each capture, until `line` follows.
  bool click_on(const std::string& name, bool (*colour)(uint32_t), int x0, int y0, int x1, int y1,
                const std::string& line) {
    window_image image;
    return game_->give_until(
        [&] {
          int x = 0, y = 0;
          if (capture_until(image, name, [&](const window_image& i) { return middle_of(i, colour, x0, y0, x1, y1, x, y); }))
            game_->click(x, y);
        },
        trace(line));
  }
  // The middle of the box round the pixels of that colour inside the given box.
  static bool middle_of(const window_image& i, bool (*colour)(uint32_t), int x0, int y0, int x1, int y1, int& x,
                        int& y) {
    int lo_x = x1, lo_y = y1, hi_x = -1, hi_y = -1;
    for (int py = y0; py < y1; ++py)
      for (int px = x0; px < x1; ++px)
        if (colour(i.at(px, py))) {
          lo_x = std::min(lo_x, px);
          hi_x = std::max(hi_x, px);
          lo_y = std::min(lo_y, py);
          hi_y = std::max(hi_y, py);
        }
    if (hi_x < 0) return false;
    x = (lo_x + hi_x) / 2;
    y = (lo_y + hi_y) / 2;
    return true;
  }

  // The pixels of the box that differ by more than `step` in a channel between two captures.
  static int changes(const window_image& a, const window_image& b, int x0, int y0, int x1, int y1, int step) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += colour_step(a.at(x, y), b.at(x, y)) > step;
    return n;
  }
  // The windmill's sails seen from (18.5, 23.5), left of the player, told by
  // two captures while the camera rests (the grass below the mill, where
  // nothing walks, keeps still): turning, thousands of their pixels and their
  // shadows' change from one to the next; standing, only the few of the
  // weather vane's shadow. Two captures of a slow game may be one frame, in
  // which nothing turns: between them two clicks on empty ground, each
  // answered in turn, let the game draw and show a later frame.
  bool sails_seen(bool turning) {
    const std::string name = turning ? "sails-turning" : "sails-standing";
    const auto any = [](const window_image&) { return true; };
    for (int looks = 0; looks < 10; ++looks) {
      window_image first, second;
      if (!capture_until(first, name, any)) return false;
      for (int i = 0; i < 2; ++i)
        if (!game_->click_until(width_ - 20, height_ / 2, trace("explore: picked nothing"))) return false;
      if (!capture_until(second, name, any)) return false;
      if (changes(first, second, 0, 460, 360, 555, 12) >= 100) continue;  // the camera moved
      const int sails = changes(first, second, 0, 60, 360, 450, 40);
      if (!turning) return sails < 1000;
      if (sails > 3000) return true;
    }
    return false;
  }

  std::unique_ptr<game_session> game_;
  int width_ = 800, height_ = 600;
};

TEST_F(DemoPlayThrough, FromTheTitleThroughTheStoryAndAContinueToTheEnd) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(wait_for("title: the menu takes keys"));
  EXPECT_TRUE(wait_for("title: continue is dimmed: no saved game"));
  ASSERT_TRUE(press_until("n", "title: the name panel takes keys"));
  ASSERT_TRUE(press_until("Return", "explore: the vale takes input"));
  ASSERT_TRUE(wait_for("story: meet_guide"));
  window_image image;
  // The controls stand at the foot of the screen in the first moments.
  EXPECT_TRUE(capture_until(image, "controls",
                            [](const window_image& i) { return count_colour(i, 10, 560, 790, 600, ink) > 150; }));

  // The road runs south from the gate under the player's feet.
  EXPECT_TRUE(capture_until(image, "road", [](const window_image& i) {
    return count_colour(i, 300, 330, 560, 540, road_stone) > 260 * 210 / 2;
  }));

  // The guide, beside the road, starts the story.
  ASSERT_TRUE(walk_to(24.5, 4.5, 24.5, 2.5));
  ASSERT_TRUE(talk_to_guide());
  ASSERT_TRUE(wait_for("story: the guide speaks"));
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
  // The rain sets the mill's sails going; they stood still until now.
  ASSERT_TRUE(wait_for("story: the windmill's sails turn"));
  EXPECT_GT(game_->find_line(trace("story: the windmill's sails turn")), game_->find_line(trace("story: windmill")));
  ASSERT_TRUE(wait_for("explore: the vale takes input", 3));
  // The well stands on the next tile south: the player stays before it.
  ASSERT_FALSE(step("Down")) << "walked into the well";
  ASSERT_GE(game_->find_line(trace("explore: the well blocks the way to 24.5 24.5")), 0);

  // Escape's menu shows the task, saves and goes back to the title; Q there quits.
  ASSERT_TRUE(press_until("Escape", "menu: open"));
  EXPECT_GE(game_->find_line(trace("menu: the task: Climb the hill west of the well to the windmill.")), 0);
  EXPECT_TRUE(capture_until(image, "menu-task", [](const window_image& i) {
    return count_colour(i, 130, 185, 670, 300, highlight) > 150;
  }));
  ASSERT_TRUE(press_until("q", "menu: back to the title"));
  ASSERT_TRUE(wait_for("save: saved at step windmill (save and quit)"));
  ASSERT_TRUE(wait_for("title: continue resumes saved game 1"));
  ASSERT_TRUE(wait_for("title: the menu takes keys", 2));
  // The carter set out once, when the guide had spoken. Continued in the
  // same run after the well, the vale finds its route again, and the carter
  // gone to the barn.
  ASSERT_TRUE(press_until("c", "title: continued at step windmill at 24.5 23.5"));
  ASSERT_TRUE(wait_for("explore: the vale takes input", 4));
  EXPECT_EQ(count_matching(route_found), 2);
  EXPECT_EQ(count_matching(carter_sets_out), 1);
  EXPECT_TRUE(wait_for("story: the windmill's sails turn", 2));
  ASSERT_TRUE(press_until("Escape", "menu: open"));
  ASSERT_TRUE(press_until("q", "menu: back to the title"));
  ASSERT_TRUE(wait_for("title: the menu takes keys", 3));
  ASSERT_TRUE(press_until("q", "title: quitting"));
  EXPECT_EQ(game_->finish(), 0);
  const std::vector<std::string> first = game_->lines();

  // A new start continues where the player stood, in the rain.
  ASSERT_TRUE(restart());
  ASSERT_TRUE(wait_for("title: the menu takes keys"));
  ASSERT_TRUE(wait_for("title: continue resumes saved game 1"));
  ASSERT_TRUE(press_until("c", "title: continued at step windmill at 24.5 23.5"));
  ASSERT_TRUE(wait_for("explore: the vale takes input"));
  EXPECT_TRUE(wait_for("story: it rains in the vale"));
  EXPECT_TRUE(wait_for("story: the windmill's sails turn"));
  // The travellers find their ways in a continued game as in a new one; the
  // carter is at the barn after the well.
  EXPECT_EQ(count_matching(route_found), 1);
  EXPECT_EQ(count_matching(carter_sets_out), 0);

  // West of the well, up the hill to the windmill on its top; the scene
  // starts a little below it, and the walk's last press waits for it.
  const int on_road = static_cast<int>(game_->lines().size());
  ASSERT_TRUE(walk_to(19.5, 23.5, 24.5, 23.5));
  ASSERT_TRUE(press_until("Left", "story: the windmill speaks"));
  EXPECT_LT(ground_at_last_step(), ground_at_step_after(on_road) - 0.5) << "the walk climbs the hill";
  ASSERT_TRUE(read_dialogue("windmill", 2));
  ASSERT_TRUE(wait_for("story: house"));
  EXPECT_TRUE(wait_for("story: the rain stops"));
  ASSERT_TRUE(wait_for("explore: the vale takes input", 2));
  // The rain gone, the sails turn on, and say so.
  double x = 0, y = 0;
  position(x, y);
  ASSERT_TRUE(x == 18.5 && y == 23.5) << x << " " << y;
  EXPECT_TRUE(sails_seen(true)) << "the sails stand after the rain";
  ASSERT_TRUE(click_on("windmill", tower_wood, 0, 60, 360, 450, "explore: picked windmill"));
  EXPECT_TRUE(wait_for("explore: the windmill says: The windmill's sails turn in the wind."));

  // Back down to the road, up it and along the yard to the house's door on
  // the south side; through the door the room shows, the letter on its table.
  ASSERT_TRUE(walk_to(24.5, 23.5, 18.5, 23.5));
  ASSERT_TRUE(walk_to(24.5, 15.5, 24.5, 23.5));
  ASSERT_TRUE(walk_to(33.5, 15.5, 24.5, 15.5));
  ASSERT_TRUE(walk_to(33.5, 11.5, 33.5, 15.5));
  EXPECT_EQ(count("story: the house speaks"), 0) << "the scene waits for the table";
  EXPECT_TRUE(capture_until(image, "room", [](const window_image& i) {
    return count_colour(i, 300, 60, 500, 300, letter_cream) > 40;
  }));
  // At the table the scene starts, and the walk's last press waits for it.
  ASSERT_TRUE(press_until("Up", "story: the house speaks"));
  // Closed on its first page, the scene plays again once the player comes back to the table.
  ASSERT_TRUE(wait_for("dialogue: house waits on page 1 of 2"));
  ASSERT_TRUE(press_until("Escape", "story: closed before its end; the story stays at house"));
  ASSERT_TRUE(wait_for("explore: the vale takes input", 3));
  ASSERT_TRUE(step("Down"));
  EXPECT_EQ(count("story: the house speaks"), 1);
  ASSERT_TRUE(press_until("Up", "story: the house speaks"));
  ASSERT_TRUE(read_dialogue("house", 2));
  ASSERT_TRUE(wait_for("story: return"));
  ASSERT_TRUE(wait_for("explore: the vale takes input", 4));
  // A click on the letter reads it again, and the story stays where it is.
  ASSERT_TRUE(click_on("letter", letter_cream, 300, 60, 500, 300, "story: the letter speaks"));
  ASSERT_TRUE(read_dialogue("letter", 2));
  ASSERT_TRUE(wait_for("explore: the vale takes input", 5));
  EXPECT_EQ(count("story: return"), 1);

  // One tile inside the door the player shows through the glazed front.
  ASSERT_TRUE(walk_to(33.5, 12.5, 33.5, 10.5));
  EXPECT_TRUE(capture_until(image, "inside", [](const window_image& i) {
    return count_colour(i, 340, 200, 460, 330, player_red) > 100;
  }));

  // Back to the guide for the ending.
  ASSERT_TRUE(walk_to(33.5, 15.5, 33.5, 12.5));
  ASSERT_TRUE(walk_to(24.5, 15.5, 33.5, 15.5));
  ASSERT_TRUE(walk_to(24.5, 4.5, 24.5, 15.5));
  ASSERT_TRUE(talk_to_guide());
  // The guide's last words, kept for a person to read.
  ASSERT_TRUE(wait_for("dialogue: ending waits on page 1 of 2"));
  EXPECT_TRUE(capture_until(image, "ending-words", [](const window_image& i) {
    return count_colour(i, 40, 390, 760, 590, tinted_ink) > 300 && count_colour(i, 40, 390, 760, 590, highlight) > 100;
  }));
  ASSERT_TRUE(read_dialogue("ending", 2, "story: the end"));
  // "The End" in the highlight's orange in the middle of the screen; only a
  // Return takes the card away.
  EXPECT_TRUE(capture_until(image, "ending", [](const window_image& i) {
    return count_colour(i, 250, 160, 550, 300, highlight) > 400;
  }));
  // A Return pressed on at once finds the card waiting to be seen. A machine
  // too busy to land it inside the pause sees the card take keys first, and
  // that Return may take it away; either way the card never goes before it
  // takes keys.
  ASSERT_TRUE(game_->press_until(
      "Return", "^- story: (the end waits for the player to see it|the end takes keys|back to the title)$"));
  const int took = game_->find_line(trace("story: the end takes keys"));
  const int went = game_->find_line(trace("story: back to the title"));
  ASSERT_TRUE(went < 0 || (took >= 0 && went > took)) << "the card went at once";
  ASSERT_TRUE(wait_for("story: the end takes keys"));
  // Return, while the card is still there, takes it away; a Return given
  // before may have taken it already.
  const std::string gone = trace("story: back to the title");
  const auto press_while_there = [&] {
    if (game_->find_line(gone) < 0) game_->press("Return");
  };
  ASSERT_TRUE(game_->give_until(press_while_there, gone, 0));
  const int back = game_->find_line(gone);
  ASSERT_TRUE(wait_for("title: the menu takes keys", 2));
  // The finished game is not offered for Continue.
  EXPECT_TRUE(wait_for("title: continue is dimmed: no saved game"));
  // Returns left over from the end start no new game; C, read after them, is taken.
  ASSERT_TRUE(game_->give_until(
      [&] {
        game_->press("Return");
        game_->press("Return");
        game_->press("c");
      },
      "^- title: (no saved game to continue|asking for the name)$"));
  ASSERT_LT(game_->find_line(trace("title: asking for the name"), back), 0) << "a Return started a new game";
  // Only that once: a title shown again, after another game, takes Return
  // for New game.
  ASSERT_TRUE(press_until("n", "title: the name panel takes keys"));
  ASSERT_TRUE(press_until("Return", "explore: the vale takes input"));
  ASSERT_TRUE(press_until("Escape", "menu: open"));
  const int menus = count("title: the menu takes keys");
  ASSERT_TRUE(press_until("q", "menu: back to the title"));
  ASSERT_TRUE(wait_for("title: the menu takes keys", menus + 1));
  const int again = static_cast<int>(game_->lines().size());
  // C is the same check as before: read after the Return, it would continue
  // the game just saved had the Return not been taken.
  ASSERT_TRUE(game_->give_until(
      [&] {
        game_->press("Return");
        game_->press("c");
      },
      "^- title: (continuing saved game 1|asking for the name)$"));
  ASSERT_GE(game_->find_line(trace("title: asking for the name"), again), 0) << "Return no longer starts a new game";
  ASSERT_TRUE(press_until("Escape", "title: back to the menu"));
  ASSERT_TRUE(press_until("q", "title: quitting"));
  EXPECT_EQ(game_->finish(), 0);
  // No script failed on the way.
  for (const std::vector<std::string>& lines : {first, game_->lines()})
    for (const std::string& line : lines) {
      EXPECT_EQ(line.find("game call func fatal"), std::string::npos) << line;
      EXPECT_EQ(line.find("stack traceback"), std::string::npos) << line;
    }
}

// The lantern's lamp, glowing gold behind its glass.
bool lamp_gold(uint32_t p) { return red(p) > 90 && green(p) > 60 && blue(p) < 110 && red(p) > blue(p) + 35; }
// The pale grey of a figure's name over its head.
bool name_grey(uint32_t p) {
  return red(p) > 105 && std::abs(red(p) - green(p)) < 14 && blue(p) >= green(p) && blue(p) - green(p) < 20;
}

// The pixels of a name standing over the figure of that colour inside the
// box, in the box above the figure's top.
int name_over(const window_image& i, bool (*body)(uint32_t), int x0, int y0, int x1, int y1) {
  int top = -1, left = x1, right = -1;
  for (int y = y0; y < y1 && top < 0; ++y)
    for (int x = x0; x < x1; ++x)
      if (body(i.at(x, y))) top = y;
  if (top < 0) return 0;
  for (int x = x0; x < x1; ++x)
    for (int y = top; y < std::min(y1, top + 10); ++y)
      if (body(i.at(x, y))) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  const int middle = (left + right) / 2;
  return count_colour(i, std::max(0, middle - 45), std::max(0, top - 90), std::min(i.width, middle + 45), top, name_grey);
}

TEST_F(DemoPlayThrough, WhoIsWhoWhatAnswersAClickAndThePlayerInSightBehindTheWindmill) {
  ASSERT_TRUE(begin_new_game("tess"));
  ASSERT_GE(game_->find_line(trace("title: starting a new game as tess")), 0) << "the name was not typed as given";
  window_image image;
  // By the gate the guide's name stands over it.
  const auto guide_name = [](const window_image& i) { return name_over(i, guide_magenta, 0, 0, i.width, i.height); };
  EXPECT_TRUE(capture_until(image, "names", [&](const window_image& i) { return guide_name(i) > 40; }))
      << guide_name(image);

  // The player, the lantern and the campfire each answer a click with a line.
  const auto answers = [&](const std::string& name, bool (*colour)(uint32_t), int x0, int y0, int x1, int y1,
                           const std::string& words) {
    EXPECT_TRUE(click_on(name, colour, x0, y0, x1, y1, "explore: picked " + name));
    EXPECT_TRUE(wait_for("explore: the " + name + " says: " + words));
    capture_until(image, "click-" + name, [](const window_image&) { return true; });
  };
  answers("player", player_red, 300, 200, 500, 400, "That is you, tess.");
  ASSERT_TRUE(walk_to(24.5, 10.5, 24.5, 2.5));
  ASSERT_TRUE(walk_to(27.5, 10.5, 24.5, 10.5));
  answers("lantern", lamp_gold, 300, 0, 500, 200, "A lantern on a post, lit for travellers.");
  // On the grass, the player's own name stands over it.
  const auto player_name = [](const window_image& i) { return name_over(i, player_red, 300, 150, 500, 450); };
  EXPECT_TRUE(capture_until(image, "player-name", [&](const window_image& i) { return player_name(i) > 30; }))
      << player_name(image);
  ASSERT_TRUE(walk_to(24.5, 15.5, 27.5, 10.5));
  ASSERT_TRUE(walk_to(21.5, 15.5, 24.5, 15.5));
  answers("campfire", flame_orange, 200, 100, 400, 300, "The campfire burns. Someone was here not long ago.");

  // West along the row behind the windmill the player stays in sight. At
  // its foot, the story not yet come to the rain, the mill's sails stand,
  // as its words say.
  ASSERT_TRUE(walk_to(19.5, 23.5, 21.5, 15.5));
  for (const char* key : {"Left", "Left", "Left", "Up", "Left"}) {
    ASSERT_TRUE(step(key));
    double x = 0, y = 0;
    position(x, y);
    const std::string at = std::to_string(static_cast<int>(x)) + "-" + std::to_string(static_cast<int>(y));
    EXPECT_TRUE(capture_until(image, "windmill-" + at, [](const window_image& i) {
      return count_colour(i, 300, 150, 500, 450, player_red) > 1000;
    })) << "hidden at " << x << " " << y;
    if (x == 18.5 && y == 23.5) {
      EXPECT_TRUE(sails_seen(false)) << "the sails turn before the rain";
      answers("windmill", tower_wood, 0, 60, 360, 450, "The windmill's sails stand still.");
    }
  }
  EXPECT_GE(game_->find_line(trace("explore: the player stays in sight behind the windmill")), 0);
  EXPECT_LT(game_->find_line(trace("story: the windmill's sails turn")), 0);
  ASSERT_TRUE(press_until("Escape", "menu: open"));
  ASSERT_TRUE(press_until("q", "menu: back to the title"));
  ASSERT_TRUE(wait_for("title: the menu takes keys", 2));
  ASSERT_TRUE(press_until("q", "title: quitting"));
  EXPECT_EQ(game_->finish(), 0);
}

// A game saved inside the house goes on from the house's floor, after Save
// and quit and after a signal: the roof over the player is cut away as on
// the way in, the map keeps the buildings it showed, and the door leads out.
TEST_F(DemoPlayThrough, AGameSavedInTheHouseGoesOnFromItsFloor) {
  ASSERT_TRUE(begin_new_game());
  ASSERT_TRUE(walk_to(24.5, 15.5, 24.5, 2.5));
  ASSERT_TRUE(walk_to(33.5, 15.5, 24.5, 15.5));
  ASSERT_TRUE(walk_to(33.5, 12.5, 33.5, 15.5));
  const double threshold = ground_after_step_to("33.5 13.5");
  ASSERT_FALSE(std::isnan(threshold));

  // Continued (after `before` games begun in the same run), the player
  // stands where the walk left them, seen from above among no roof tiles,
  // the map keeps the house's walls, and the first step out onto the
  // threshold is on the floor.
  window_image image;
  const auto goes_on_inside = [&](const std::string& name, int before) {
    ASSERT_TRUE(wait_for("title: continue resumes saved game 1"));
    ASSERT_TRUE(wait_for("title: the menu takes keys", before + 1));
    const int from = static_cast<int>(game_->lines().size());
    ASSERT_TRUE(press_until("c", "title: continued at step meet_guide at 33.5 12.5"));
    ASSERT_TRUE(wait_for("explore: the vale takes input", before + 1));
    EXPECT_TRUE(capture_until(image, name, [](const window_image& i) {
      return count_colour(i, 340, 200, 460, 330, player_red) > 100 &&
             count_colour(i, 150, 90, 330, 200, roof_red) + count_colour(i, 470, 90, 650, 200, roof_red) < 100;
    }));
    EXPECT_TRUE(keeps_blocked(saved_text(*game_, "map"), map_traced_after(*game_, from)));
    ASSERT_TRUE(step("Down"));
    EXPECT_EQ(ground_after_step_to("33.5 13.5", from), threshold);
  };

  ASSERT_TRUE(press_until("Escape", "menu: open"));
  ASSERT_TRUE(press_until("q", "menu: back to the title"));
  ASSERT_TRUE(wait_for("save: saved at step meet_guide (save and quit)"));
  goes_on_inside("continued-inside", 1);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(step("Up"));
  ASSERT_TRUE(game_->give_until([&] { kill(game_->pid(), SIGTERM); }, trace("main: got sdl quit command, exiting...")));
  EXPECT_EQ(game_->finish(), 0);
  EXPECT_GE(game_->find_line(trace("save: saved at step meet_guide (leaving the vale)")), 0);

  ASSERT_TRUE(restart());
  goes_on_inside("signalled-inside", 0);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(walk_to(33.5, 15.5, 33.5, 13.5));
  ASSERT_TRUE(press_until("Escape", "menu: open"));
  ASSERT_TRUE(press_until("q", "menu: back to the title"));
  ASSERT_TRUE(wait_for("title: the menu takes keys", 2));
  ASSERT_TRUE(press_until("q", "title: quitting"));
  EXPECT_EQ(game_->finish(), 0);
  // Continued before the rain, the windmill's sails stand.
  EXPECT_LT(game_->find_line(trace("story: the windmill's sails turn")), 0);
}

// A walk round the vale on a window of each shape the picture takes: 4:3,
// the widest (16:9) and one taller than 4:3, which is letterboxed.
struct screen_shape {
  int width, height;
};
void PrintTo(const screen_shape& s, std::ostream* out) { *out << s.width << "x" << s.height; }

class DemoEdgeWalk : public DemoPlayThrough, public testing::WithParamInterface<screen_shape> {
 protected:
  DemoEdgeWalk() {
    width_ = GetParam().width;
    height_ = GetParam().height;
  }
  // Sky-coloured pixels of the view, the automap's corner and the foot line aside.
  int sky_pixels(const window_image& i) const {
    const screen_layout view = letterbox(width_, height_);
    auto px = [&](double ui) { return view.view_x + static_cast<int>(ui * view.ui_scale); };
    auto py = [&](double ui) { return view.view_y + static_cast<int>(ui * view.ui_scale); };
    const int right = view.ui_width - 150, foot = 555;
    return count_colour(i, px(0), py(0), px(right), py(foot), sky) +
           count_colour(i, px(right), py(150), px(view.ui_width), py(foot), sky);
  }
  // No sky shows once the camera has come to rest where the player stands.
  void expect_closed(const std::string& where) {
    window_image image;
    const std::string name = "edge-" + where + "-" + std::to_string(width_) + "x" + std::to_string(height_);
    double x = -1, y = -1;
    position(x, y);
    EXPECT_TRUE(capture_until(image, name, [&](const window_image& i) { return sky_pixels(i) < 10; }))
        << sky_pixels(image) << " sky pixels at " << x << " " << y << " (" << where << ")";
  }
};

TEST_P(DemoEdgeWalk, AtEverySideOfTheValeTheGroundFillsTheViewAndThePlayerStaysOn) {
  ASSERT_TRUE(begin_new_game());
  // The road leaves the vale northward through its gate.
  EXPECT_TRUE(walk_until_refused("Up", -1)) << "a step north of the start";
  expect_closed("north");
  // West along a row clear of the props, then to the south, the east and back north.
  ASSERT_FALSE(walk_until_refused("Down", 20.5));
  EXPECT_TRUE(walk_until_refused("Left", -1)) << "a step off the west side";
  expect_closed("west");
  walk_until_refused("Right", 10.5);
  EXPECT_TRUE(walk_until_refused("Down", 60)) << "a step off the south side";
  expect_closed("south");
  EXPECT_TRUE(walk_until_refused("Right", 60)) << "a step off the south-east corner";
  expect_closed("south-east");
  // Up the east side, looked at from end to end.
  for (double row : {31.5, 20.5, 15.5, 7.5}) {
    ASSERT_FALSE(walk_until_refused("Up", row));
    EXPECT_TRUE(walk_until_refused("Right", 60)) << "a step off the east side at " << row;
    expect_closed("east-" + std::to_string(static_cast<int>(row)));
  }
  // Wherever the walk went, the player stood on the area.
  const std::string at = "- explore: player at ";
  for (const std::string& line : game_->lines()) {
    if (line.rfind(at, 0) != 0) continue;
    double x = -1, y = -1;
    std::sscanf(line.c_str() + at.size(), "%lf %lf", &x, &y);
    EXPECT_TRUE(x >= 1 && y >= 1 && x <= 48 && y <= 48) << line;
  }
  // Closing the window keeps the game.
  ASSERT_TRUE(close_window_of(game_->pid(), "Marrowvale", 20000, game_->display()));
  EXPECT_EQ(game_->finish(), 0);
  EXPECT_TRUE(game_->find_line(trace("save: saved at step meet_guide (leaving the vale)")) >= 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DemoEdgeWalk,
                         testing::Values(screen_shape{800, 600}, screen_shape{1280, 720}, screen_shape{1280, 1024}),
                         [](const testing::TestParamInfo<screen_shape>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });
// The game's time a held walk lasted, from its "the walk stops" line, and
// the tiles it took: the steps told from `from` up to that line.
struct walk_taken {
  double seconds = -1;
  int tiles = 0;
};

TEST_F(DemoPlayThrough, AHeldKeyWalksAtItsOwnPaceAndATapWalksOneTile) {
  ASSERT_TRUE(begin_new_game());
  // The walk comes from the key's own down and up: with the display's repeat
  // off a held key still walks on.
  ASSERT_TRUE(set_key_repeat(game_->display(), false));
  ASSERT_TRUE(step("Right"));
  const auto walk = [&](const std::string& key, const std::string& until) {
    walk_taken taken;
    const int from = static_cast<int>(game_->lines().size());
    const int been = count(until);
    if (!game_->hold(key, true)) return taken;
    const bool reached = wait_for(until, been + 1);
    game_->hold(key, false);
    const std::string stops = "^- explore: the walk stops after ";
    const int last = game_->find_line(trace(until), from);
    if (!reached || last < 0) return taken;
    int stopped_before = 0;
    for (int at = game_->find_line(stops); at >= 0 && at < last; at = game_->find_line(stops, at + 1)) ++stopped_before;
    if (!game_->wait_for_line(stops, stopped_before + 1)) return taken;
    const int stop = game_->find_line(stops, last);
    const std::vector<std::string>& lines = game_->lines();
    std::sscanf(lines[stop].c_str(), "- explore: the walk stops after %lf s", &taken.seconds);
    for (int i = from; i < stop; ++i) taken.tiles += lines[i].rfind("- explore: player at ", 0) == 0;
    return taken;
  };
  // A tile every 0.3 s of the game's time, the first one as the key goes down.
  const walk_taken south = walk("Down", "explore: player at 25.5 6.5");
  ASSERT_GT(south.seconds, 0);
  EXPECT_GE(south.tiles, 4);
  EXPECT_NEAR(south.tiles - 1, south.seconds / 0.3, 1.0) << south.seconds << " s";
  // The tap before it was one tile: the walk south began beside the start.
  const int tapped = game_->find_line(trace("explore: player at 25.5 2.5"));
  ASSERT_GE(tapped, 0);
  EXPECT_EQ(game_->find_line("^- explore: player at ", tapped + 1),
            game_->find_line(trace("explore: player at 25.5 3.5")));
  // A fast repeat adds no steps to the pace.
  ASSERT_TRUE(set_key_repeat(game_->display(), true, 100, 20));
  const walk_taken north = walk("Up", "explore: player at 25.5 4.5");
  ASSERT_GT(north.seconds, 0);
  EXPECT_NEAR(north.tiles - 1, north.seconds / 0.3, 1.0) << north.seconds << " s";
}

// The carter sets out only once the guide's first talk has been read and
// the vale shows again; coming up the road it stops two tiles short of the
// player standing in its way, the north gate swung open for it so that the
// road beyond shows where the planks stood, and once the player steps aside
// it walks on through the gate, which shuts behind it. The gate's words
// follow.
TEST_F(DemoPlayThrough, TheCarterSetsOutOnceTheGuideHasSpokenAndPassesTheGateOpenForIt) {
  ASSERT_TRUE(begin_new_game());
  ASSERT_TRUE(wait_for("story: meet_guide"));
  window_image image;
  // From the start by the gate the player sees its opening at the top of the
  // view, above the player's head; the camera rests there.
  const auto in_opening = [](const window_image& i, bool (*colour)(uint32_t)) {
    return count_colour(i, 340, 10, 520, 100, colour);
  };
  const int opening = (520 - 340) * (100 - 10);
  const auto shut = [&](const window_image& i) { return in_opening(i, gate_plank) > opening * 7 / 10; };
  EXPECT_TRUE(capture_until(image, "gate-shut", shut));
  const auto gate_says = [&](const std::string& words) {
    return game_->give_until([&] { game_->click(430, 50); }, trace("explore: picked north_gate"),
                             static_cast<int>(game_->lines().size())) &&
           wait_for("explore: the north_gate says: The gate north to the field. " + words);
  };
  EXPECT_TRUE(gate_says("It stands shut."));

  ASSERT_TRUE(talk_to_guide());
  ASSERT_TRUE(read_dialogue("guide", 2));
  ASSERT_TRUE(wait_for("story: well"));
  ASSERT_TRUE(game_->wait_for_line(carter_sets_out));
  const int told = game_->find_line(carter_sets_out);
  EXPECT_GT(told, game_->find_line(trace("story: the scene is over")));
  EXPECT_GT(told,
            game_->find_line(trace("explore: walking the vale"), game_->find_line(trace("story: the scene is over"))));
  EXPECT_EQ(count_matching(carter_sets_out), 1);

  // The player at the start stands on the road the carter comes up.
  ASSERT_TRUE(wait_for("demo paths: the carter waits for the player to step out of its way"));
  ASSERT_TRUE(wait_for("demo paths: the north gate stands open"));
  // Below the player the carter in its ochre, its coat clear of the
  // player's red; above, the road beyond the gate where its planks stood.
  EXPECT_TRUE(capture_until(image, "carter-waits-gate-open", [&](const window_image& i) {
    return in_opening(i, road_stone) > opening * 8 / 10 && in_opening(i, gate_plank) < opening / 20 &&
           count_colour(i, 340, 250, 460, 380, carter_ochre) > 600 &&
           count_colour(i, 340, 140, 460, 245, player_red) > 800 &&
           count_colour(i, 340, 140, 460, 245, carter_ochre) == 0;
  }));
  EXPECT_TRUE(gate_says("It opens for the carter."));
  ASSERT_TRUE(click_on("carter", carter_ochre, 340, 250, 460, 380, "explore: picked carter"));
  EXPECT_TRUE(wait_for("explore: the carter says: The carter is on the way to the barn in the field."));

  // Stepped aside, the player lets it by, through the open gate.
  ASSERT_TRUE(step("Left"));
  ASSERT_TRUE(wait_for("demo paths: the carter goes on"));
  ASSERT_TRUE(wait_for("demo paths: the carter crossed from vale into field"));
  ASSERT_TRUE(wait_for("demo paths: the north gate is shut"));
  const int crossed = game_->find_line(trace("demo paths: the carter crossed from vale into field"));
  EXPECT_LT(game_->find_line(trace("demo paths: the north gate stands open")), crossed);
  EXPECT_GT(game_->find_line(trace("demo paths: the north gate swings shut behind the carter")), crossed);
  ASSERT_TRUE(step("Right"));
  EXPECT_TRUE(capture_until(image, "gate-shut-behind-the-carter", shut));
  EXPECT_TRUE(gate_says("The carter went through it."));
  EXPECT_EQ(count("demo paths: the north gate opens for the carter"), 1);
}

TEST_F(DemoPlayThrough, EscapeOnAFirstPageClosesTheTalkAndTheStoryWaitsForItsLastPage) {
  ASSERT_TRUE(begin_new_game());
  ASSERT_TRUE(walk_to(24.5, 4.5, 24.5, 2.5));
  ASSERT_TRUE(talk_to_guide());
  ASSERT_TRUE(wait_for("dialogue: guide waits on page 1 of 2"));
  ASSERT_TRUE(press_until("Escape", "story: the scene is over"));
  ASSERT_TRUE(wait_for("explore: the vale takes input", 2));
  // The guide starts over, and its last page read moves the story on.
  ASSERT_TRUE(talk_to_guide());
  ASSERT_TRUE(wait_for("story: the guide speaks", 2));
  ASSERT_TRUE(read_dialogue("guide", 2, "story: well"));
  ASSERT_TRUE(wait_for("explore: the vale takes input", 3));
  EXPECT_EQ(count("story: well"), 1);
  EXPECT_EQ(count("save: saved at step well (story step)"), 1);
  const int closed = game_->find_line(trace("dialogue: guide closed by the player"));
  ASSERT_GE(closed, 0);
  EXPECT_GT(game_->find_line(trace("story: well")), game_->find_line(trace("story: the guide speaks"), closed));
  ASSERT_TRUE(press_until("Escape", "menu: open"));
  ASSERT_TRUE(press_until("q", "menu: back to the title"));
  ASSERT_TRUE(wait_for("title: the menu takes keys", 2));
  ASSERT_TRUE(press_until("q", "title: quitting"));
  EXPECT_EQ(game_->finish(), 0);
}

}  // namespace
