// The demo game as a player meets it: the real program on the packed demo
// archives in a window of the test display, looked at and driven from
// outside with real pointer and key events.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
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

// The heading's cream letters stand on the sky above the panel.
bool heading_shows(const window_image& image) {
  for (int x = 200; x < 600; ++x) {
    uint32_t p = image.at(x, 100);
    if (red(p) > 200 && green(p) > 200 && blue(p) < 230 && red(p) > blue(p)) return true;
  }
  return false;
}

// Clouds drift over the sky: of a strip down the window's left edge, most
// pixels show the sky's blue.
bool sky_shows(const window_image& image) {
  int sky = 0, all = 0;
  for (int y = 0; y < image.height; y += 4)
    for (int x = 0; x < 40; x += 4, ++all) {
      uint32_t p = image.at(x, y);
      sky += blue(p) > red(p) + 40;
    }
  return sky * 3 > all;
}

// The menu's panels, dark slate over the sky and its white clouds alike.
bool dark(uint32_t p) { return red(p) < 90 && blue(p) < 130; }

// Captures the game's window until `shown` holds for the picture, up to
// `tries` times a fifth of a second apart; false at once when the window has
// gone.
template <typename Shown>
bool capture_until(pid_t game, window_image& image, int tries, Shown shown) {
  for (int i = 0; i < tries; ++i) {
    if (!capture_window_of(game, "Marrowvale", 20000, image)) return false;
    if (image.width == 800 && image.height == 600 && shown(image)) return true;
    usleep(200 * 1000);
  }
  return false;
}

// The light label "Quit" on the last button.
bool quit_label_shows(const window_image& image) {
  for (int x = 340; x < 460; ++x)
    if (red(image.at(x, 391)) > 180) return true;
  return false;
}

// The title screen drawn whole (its texts fade in): the sky, the menu's dark
// panel in the middle, the heading and the last label; and the menu at rest
// after gliding in from the left, its left edge at 230 across.
bool title_at_rest(const window_image& image) {
  return sky_shows(image) && red(image.at(400, 250)) < 90 && heading_shows(image) && quit_label_shows(image) &&
         dark(image.at(233, 440)) && !dark(image.at(226, 440));
}

bool capture_title(pid_t game, window_image& image) { return capture_until(game, image, 100, title_at_rest); }

// The name field, darker than anything else on the screen.
bool field(uint32_t p) { return red(p) < 30 && blue(p) < 50; }

// The name panel at rest after gliding in from the right, its field's left
// edge at 220 across (the menu gliding out meanwhile has no such dark).
bool name_panel_at_rest(const window_image& image) {
  return field(image.at(223, 300)) && !field(image.at(216, 300)) && dark(image.at(216, 300));
}

// How many pixels of the name field show the highlight colour's orange; the
// blinking caret alone gives at most 36.
int typed_pixels(const window_image& image) {
  int n = 0;
  for (int x = 225; x < 400; ++x)
    for (int y = 280; y < 320; y += 2)
      n += red(image.at(x, y)) > 150 && red(image.at(x, y)) > blue(image.at(x, y)) + 80;
  return n;
}

// Input whose effect shows on the screen rather than in the trace: given
// again while nothing shows within ten seconds, when a second one does no
// harm; once, with a long wait, when it would (Escape a second time quits
// from the menu behind the name panel, a letter would be typed twice).
template <typename Give, typename Shown>
bool give_until_shown(pid_t game, window_image& image, Give give, Shown shown) {
  for (int tries = 0; tries < 3; ++tries) {
    if (!give()) return false;
    if (capture_until(game, image, 50, shown)) return true;
  }
  return false;
}
template <typename Give, typename Shown>
bool give_once_until_shown(pid_t game, window_image& image, Give give, Shown shown) {
  return give() && capture_until(game, image, 150, shown);
}

bool press(pid_t game, const char* key) { return press_key_in_window_of(game, "Marrowvale", key, 5000); }

// New game, given until the name panel has come to rest, and a shift key
// that gives the window the keyboard, which the panel ignores: the first
// key after a change of focus may go astray.
template <typename Give>
bool ask_name(pid_t game, window_image& image, Give give) {
  return give_until_shown(game, image, give, name_panel_at_rest) && press(game, "Shift_L");
}

class DemoBlackbox : public testing::Test {
 protected:
  // The game writes its trace line by line: a test waits on it for the
  // effect of its input. Input is given again while nothing shows, since a
  // busy machine may draw the first frames before the game reads events.
  bool traced(const std::string& line) const {
    std::string trace = box_.read_file(box_.user_folder_base() + "trace.txt");
    return trace.find(line + "\n") != std::string::npos;
  }
  template <typename Give>
  bool give_until_traced(Give give, const std::string& line) const {
    for (int tries = 0; tries < 10; ++tries) {
      if (!give()) return false;
      for (int waited = 0; waited < 3000; waited += 100) {
        if (traced(line)) return true;
        usleep(100 * 1000);
      }
    }
    return false;
  }

  // Return in the name panel, given again while the game has not started:
  // once it walks the vale, the explore mode ignores the key.
  bool begin_game(pid_t game) const {
    return give_until_traced([&] { return press(game, "Return"); }, "- explore: walking the vale");
  }

  // Closes the game's window, as the player's window manager would.
  bool close_game(pid_t game) const { return close_window_of(game, "Marrowvale", 20000); }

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

  // Seconds later the clouds have drifted over the sky on the left and above,
  // while the menu's panel beside the buttons stands still but for the
  // faint clouds behind it (the pointer may rest on a button and light it).
  const auto moved = [](uint32_t a, uint32_t b) {
    return std::abs(red(a) - red(b)) + std::abs(green(a) - green(b)) + std::abs(blue(a) - blue(b)) > 40;
  };
  // Other tests' windows may pass over this one for a while: pairs are
  // taken until one shows the drift with the panel still.
  usleep(2000 * 1000);
  window_image later;
  bool drifted = false;
  int changed = 0, panel_changed = 0;
  for (int tries = 0; tries < 12 && !drifted; ++tries) {
    if (!capture_window_of(game, "Marrowvale", 5000, image)) continue;
    usleep(2500 * 1000);
    if (!capture_window_of(game, "Marrowvale", 5000, later) || later.width != image.width) continue;
    changed = panel_changed = 0;
    for (int y = 0; y < image.height; y += 2)
      for (int x = 0; x < 40; x += 2) changed += later.at(x, y) != image.at(x, y);
    for (int y = 0; y < 140; y += 2)
      for (int x = 40; x < image.width; x += 4) changed += later.at(x, y) != image.at(x, y);
    for (int y = 160; y < 440; y += 2)
      for (int x = 238; x < 290; x += 2) panel_changed += moved(later.at(x, y), image.at(x, y));
    drifted = changed > 20 && panel_changed == 0;
  }
  EXPECT_TRUE(drifted) << changed << " sky pixels and " << panel_changed << " panel pixels changed";

  EXPECT_TRUE(give_until_traced([&] { return click_in_window_of(game, "Marrowvale", 400, 391, 5000); },  // "Quit"
                                "- title: quitting"));
  program_result r = box_.finish(game, 60);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.has_line("- title: quitting"));
  EXPECT_TRUE(r.has_line("- main: exiting"));
}

TEST_F(DemoBlackbox, KeysWorkTheTitleMenu) {
  pid_t game = start_demo();
  window_image image;
  ASSERT_TRUE(capture_title(game, image));
  // N asks for the name, Escape takes the panel away again, Q quits.
  ASSERT_TRUE(ask_name(game, image, [&] { return press(game, "n"); }));
  // Escape is given again while the panel has not noticed it (a key may go
  // astray on a busy display); once the menu is back, it would quit.
  ASSERT_TRUE(give_until_traced([&] { return press(game, "Escape"); }, "- title: back to the menu"));
  ASSERT_TRUE(capture_until(game, image, 150, title_at_rest));
  EXPECT_TRUE(give_until_traced([&] { return press(game, "q"); }, "- title: quitting"));
  program_result r = box_.finish(game, 60);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.has_line("- title: quitting"));
  for (const std::string& line : r.lines) EXPECT_EQ(line.find("starting a new game"), std::string::npos) << line;
}

TEST_F(DemoBlackbox, ANewGameAsksForTheName) {
  pid_t game = start_demo();
  window_image image;
  ASSERT_TRUE(capture_title(game, image));
  ASSERT_TRUE(ask_name(game, image, [&] { return click_in_window_of(game, "Marrowvale", 400, 207, 5000); }));
  // One letter, drawn in the highlight colour; Return takes it and starts
  // the game.
  ASSERT_TRUE(give_once_until_shown(
      game, image, [&] { return press(game, "w"); }, [](const window_image& i) { return typed_pixels(i) > 60; }));
  EXPECT_TRUE(begin_game(game));
  // The new game has left the title for the vale, where Escape opens the
  // menu and its Q saves the game and goes back to the title, where
  // Continue now offers it.
  EXPECT_TRUE(give_until_traced([&] { return press(game, "Escape"); }, "- menu: open"));
  EXPECT_TRUE(give_until_traced([&] { return press(game, "q"); }, "- menu: back to the title"));
  EXPECT_TRUE(give_until_traced([] { return true; }, "- title: continue resumes saved game 1"));
  EXPECT_TRUE(close_game(game));
  program_result r = box_.finish(game, 60);
  EXPECT_EQ(r.status, 0);
  int started = r.find_line("- title: starting a new game as w");
  EXPECT_GE(started, 0);
  EXPECT_GT(r.find_line("- save: saved at step meet_guide (save and quit)"), started);
}

// The middle of the pixels of a colour in the box, or false when none are there.
template <typename Is>
bool find_colour(const window_image& image, int x0, int y0, int x1, int y1, Is is, int& x, int& y) {
  long sx = 0, sy = 0, n = 0;
  for (int py = y0; py < y1; ++py)
    for (int px = x0; px < x1; ++px)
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

// Screenshots of the runs, kept in the build folder for a person to look at.
void keep_screenshot(const window_image& image, const std::string& name) {
  std::vector<uint32_t> pixels(image.rgb.size());
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint32_t p = image.rgb[i];
    pixels[i] = 0xff000000u | (p >> 16 & 255) | (p & 0xff00) | (p & 255) << 16;
  }
  const std::string path = std::string(BUILD_DIR) + "/screenshots/" + name + ".png";
  mkdir_for_file(path);
  save_png_file(path, image.width, image.height, pixels.data());
}

template <typename Is>
int count_colour(const window_image& image, int x0, int y0, int x1, int y1, Is is) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += is(image.at(x, y));
  return n;
}

// The dialogue's text colours through the story's warm tint: its cream ink
// and the highlight's orange, both far brighter than the panel under them.
bool text_cream(uint32_t p) { return red(p) > 190 && green(p) > 140 && blue(p) > 60; }
bool name_orange(uint32_t p) { return red(p) > 180 && green(p) > 100 && green(p) < 140 && blue(p) < 60; }

bool player_red(uint32_t p) { return red(p) > 110 && green(p) < 70 && blue(p) < 70; }
bool guide_magenta(uint32_t p) { return red(p) > 110 && blue(p) > 110 && green(p) < 80; }

TEST_F(DemoBlackbox, ANewGameWalksTheValeAndTheGuideTellsItsStory) {
  pid_t game = start_demo();
  window_image image;
  ASSERT_TRUE(capture_title(game, image));
  // New game, and Return takes the default name.
  ASSERT_TRUE(ask_name(game, image, [&] { return click_in_window_of(game, "Marrowvale", 400, 207, 5000); }));
  ASSERT_TRUE(begin_game(game));

  // Two steps south; the camera keeps the player in the middle of the view.
  ASSERT_TRUE(give_until_traced([&] { return press_key_in_window_of(game, "Marrowvale", "Down", 5000); },
                                "- explore: player at 24.5 3.5"));
  ASSERT_TRUE(give_until_traced([&] { return press_key_in_window_of(game, "Marrowvale", "Down", 5000); },
                                "- explore: player at 24.5 4.5"));
  int x = 0, y = 0;
  bool centred = false;
  for (int tries = 0; tries < 50 && !centred; ++tries) {
    usleep(200 * 1000);
    centred =
        capture_window_of(game, "Marrowvale", 5000, image) && find_colour(image, 340, 200, 460, 330, player_red, x, y);
  }
  EXPECT_TRUE(centred) << "the player's red figure in the middle of the view";

  // The guide stands three tiles east, in magenta: a click on it picks it.
  ASSERT_TRUE(find_colour(image, 0, 0, image.width, image.height, guide_magenta, x, y));
  EXPECT_GT(x, 420);
  ASSERT_TRUE(give_until_traced([&] { return click_in_window_of(game, "Marrowvale", x, y, 5000); },
                                "- story: the guide speaks"));

  // The story's sky lies under a warm mask: red now outweighs the sky's blue.
  bool warm = false;
  for (int tries = 0; tries < 50 && !warm; ++tries) {
    usleep(200 * 1000);
    if (!capture_window_of(game, "Marrowvale", 5000, image)) continue;
    const uint32_t sky = image.at(20, 20);
    warm = red(sky) > blue(sky) + 20;
  }
  EXPECT_TRUE(warm) << std::hex << image.at(20, 20);

  // The guide's lines type out in the dialogue panel at the bottom: cream
  // text, and the speaker and the player's name in the highlight's orange.
  bool told = false;
  for (int tries = 0; tries < 50 && !told; ++tries) {
    usleep(200 * 1000);
    told = capture_window_of(game, "Marrowvale", 5000, image) && image.width == 800 && image.height == 600 &&
           count_colour(image, 40, 400, 760, 560, text_cream) > 300 &&
           count_colour(image, 40, 400, 760, 560, name_orange) > 100;
  }
  if (image.width > 0) keep_screenshot(image, "story-dialogue");
  EXPECT_TRUE(told) << "the dialogue's text on its panel";
  // Return waits while the text types; the second line's tag has the guide point.
  ASSERT_TRUE(give_until_traced([&] { return press_key_in_window_of(game, "Marrowvale", "Return", 5000); },
                                "- story: the guide points to the well"));
  // Closing the finished text ends the scene.
  ASSERT_TRUE(give_until_traced([&] { return press_key_in_window_of(game, "Marrowvale", "Return", 5000); },
                                "- story: the scene is over"));
  // Closing the window keeps the game.
  ASSERT_TRUE(close_game(game));
  program_result r = box_.finish(game, 60);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.has_line("- save: saved at step well (leaving the vale)"));
  const int picked = r.find_line("- explore: picked guide");
  EXPECT_GE(picked, 0);
  EXPECT_GT(r.find_line("- story: the guide speaks"), picked);
  EXPECT_GT(r.find_line("- story: the guide points to the well"), picked);
  EXPECT_GT(r.find_line("- story: the scene is over"), picked);
}

// The demo's song plays from its music archive from the title on; a new game
// gives the vale's walkers their footsteps and the crow its calls, and nothing
// about sound goes wrong on the way.
TEST_F(DemoBlackbox, TheSongPlaysAndANewGameGivesTheValeItsSounds) {
  pid_t game = start_demo();
  window_image image;
  ASSERT_TRUE(capture_title(game, image));
  // N asks for the name; Return takes the default one and starts the game.
  ASSERT_TRUE(ask_name(game, image, [&] { return press(game, "n"); }));
  ASSERT_TRUE(begin_game(game));
  EXPECT_TRUE(give_until_traced([] { return true; }, "- demo sound: the crow sings"));
  EXPECT_TRUE(close_game(game));
  program_result r = box_.finish(game, 60);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.has_line("- demo sound: playing music/vale.ogg"));
  EXPECT_TRUE(r.has_line("- --- ogg file name music/vale.ogg"));
  EXPECT_TRUE(r.has_line("- demo sound: the player's footsteps follow the ground"));
  EXPECT_TRUE(r.has_line("- demo sound: the wanderer's footsteps follow the ground"));
  for (const std::string& line : r.lines)
    if (!line.empty() && (line[0] == '*' || line[0] == '!')) {
      EXPECT_EQ(line.find("sound"), std::string::npos) << line;
      EXPECT_EQ(line.find("aurex"), std::string::npos) << line;
    }
}

// A new game's travellers find their ways and walk them while the explore
// mode steps the vale, and its automapper maps the ground around the player.
TEST_F(DemoBlackbox, ANewGamesTravellersWalkTheirWaysAndTheAutomapFillsIn) {
  pid_t game = start_demo();
  window_image image;
  ASSERT_TRUE(capture_title(game, image));
  ASSERT_TRUE(ask_name(game, image, [&] { return press(game, "n"); }));
  ASSERT_TRUE(begin_game(game));
  // The carter walks the vale's stretch of its route at three points a second.
  bool crossed = false, went_round = false;
  for (int waited = 0; waited < 90000 && !(crossed && went_round); waited += 200) {
    crossed = traced("- demo paths: the carter crossed from vale into field");
    went_round = traced("- demo paths: the postman went round the house to its east side");
    usleep(200 * 1000);
  }
  EXPECT_TRUE(crossed);
  EXPECT_TRUE(went_round);
  ASSERT_TRUE(close_game(game));
  program_result r = box_.finish(game, 60);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.has_line("- demo paths: round the house is 17 steps"));
  EXPECT_TRUE(r.has_line("- demo paths: the carter sets out from the well for the barn by vale 47, field 14 steps"));
  // Thirty tiles a frame at most, the fill spreading from the player's tile.
  int early = -1, later = -1;
  for (const std::string& line : r.lines) {
    int tiles = 0, frames = 0;
    if (std::sscanf(line.c_str(), "- demo automap: %d tiles known after %d frames", &tiles, &frames) != 2) continue;
    (frames == 1 ? early : later) = tiles;
  }
  EXPECT_GE(early, 0);
  EXPECT_LE(early, 30);
  EXPECT_GT(later, early);
  EXPECT_LE(later, 30 * 30);
  std::string rep;
  for (const std::string& line : r.lines)
    if (line.size() == 16 + 49 * 49 && line.compare(0, 16, "- demo automap: ") == 0) rep = line.substr(16);
  ASSERT_EQ(rep.size(), 49u * 49u);
  EXPECT_EQ(rep.find_first_not_of("X.?"), std::string::npos);
  // The player's tile (24, 2) is open ground; the far corner is not yet known.
  EXPECT_EQ(rep[24 + 2 * 49], '.');
  EXPECT_EQ(rep[48 + 48 * 49], '?');
  for (const std::string& line : r.lines)
    if (!line.empty() && (line[0] == '*' || line[0] == '!')) {
      EXPECT_EQ(line.find("path"), std::string::npos) << line;
      EXPECT_EQ(line.find("gateway map"), std::string::npos) << line;
      EXPECT_EQ(line.find("merge gateways"), std::string::npos) << line;
      EXPECT_EQ(line.find("automap"), std::string::npos) << line;
    }
}

// The player's last position in the trace ("- explore: player at X Y"), the
// start by the gate before its first step.
void player_position(const std::string& trace, double& x, double& y, int& steps) {
  x = 24.5;
  y = 2.5;
  steps = 0;
  const std::string mark = "- explore: player at ";
  for (size_t at = trace.find(mark); at != std::string::npos; at = trace.find(mark, at + 1)) {
    std::sscanf(trace.c_str() + at + mark.size(), "%lf %lf", &x, &y);
    ++steps;
  }
}

bool flame_orange(uint32_t p) { return red(p) > 200 && green(p) > 70 && green(p) < 200 && blue(p) < 90; }
// The grass cards' deep green, far greener than the ground under them.
bool grass_green(uint32_t p) { return green(p) > 50 && green(p) > 2 * red(p) && green(p) > 2 * blue(p); }
// The sails' pale canvas: greyer than the wood, bluer than the ground.
bool sail_pale(uint32_t p) {
  return red(p) > 100 && green(p) > 90 && blue(p) > 85 && std::abs(red(p) - blue(p)) < 40 && red(p) - green(p) < 35;
}
bool roof_red(uint32_t p) { return red(p) > 55 && red(p) > 2 * green(p) && red(p) > 2 * blue(p); }
bool water_blue(uint32_t p) { return blue(p) > red(p) + 40 && blue(p) > green(p) + 15 && blue(p) < 150; }
// Ripples let the sky show through the ground where they lie, its blue or its
// clouds: nothing in the vale is as bright in blue.
bool sky_light(uint32_t p) { return blue(p) > 200; }
bool wanderer_blue(uint32_t p) {
  return blue(p) > red(p) + 50 && blue(p) > green(p) + 20 && blue(p) < 220 && red(p) < 110;
}

// The automap in the upper right corner, 130 pixels for the 49 tiles (about
// seven pixels a tile), and its known tiles: open ground bluer than the
// unknown cells' grey, walls paler.
const int automap_x0 = 666, automap_y0 = 4, automap_x1 = 796, automap_y1 = 134;
const int pixels_a_tile = 7;
bool known_tile(uint32_t p) { return blue(p) > red(p) + 45 || (red(p) > 140 && blue(p) > 200); }

class DemoTour : public DemoBlackbox {
 protected:
  // Walks the player with arrow keys to (x, y), along x first, then along y.
  // Each press waits for the step in the trace; a press the game read twice
  // is walked back, so only the position in the trace counts.
  bool walk_to(pid_t game, double to_x, double to_y) const {
    for (int presses = 0; presses < 80; ++presses) {
      double x = 0, y = 0;
      int steps = 0;
      player_position(box_.read_file(box_.user_folder_base() + "trace.txt"), x, y, steps);
      const char* key = std::fabs(x - to_x) > 0.01   ? (to_x > x ? "Right" : "Left")
                        : std::fabs(y - to_y) > 0.01 ? (to_y > y ? "Down" : "Up")
                                                     : nullptr;
      if (!key) return true;
      if (!press_key_in_window_of(game, "Marrowvale", key, 5000)) return false;
      for (int waited = 0; waited < 3000; waited += 50) {
        double nx = 0, ny = 0;
        int now = 0;
        player_position(box_.read_file(box_.user_folder_base() + "trace.txt"), nx, ny, now);
        if (now > steps) break;
        usleep(50 * 1000);
      }
    }
    return false;
  }

  // Captures until `shows` holds of the window's pixels (another test's
  // window may pass over this one for a while), keeping the last capture.
  template <typename Shows>
  bool capture_showing(pid_t game, window_image& image, const std::string& name, Shows shows) const {
    bool shown = false;
    for (int tries = 0; tries < 15 && !shown; ++tries) shown = settled_capture(game, image) && shows(image);
    if (image.width > 0) keep_screenshot(image, "tour-" + name);
    return shown;
  }

  // A capture of the window once the frames after the last step are drawn.
  bool settled_capture(pid_t game, window_image& image) const {
    for (int tries = 0; tries < 20; ++tries) {
      usleep(400 * 1000);
      if (capture_window_of(game, "Marrowvale", 5000, image) && image.width == 800 && image.height == 600) return true;
    }
    return false;
  }
};

TEST_F(DemoTour, ATourOfTheValePastItsPropsIntoTheHouse) {
  pid_t game = start_demo();
  window_image image;
  ASSERT_TRUE(capture_title(game, image));
  ASSERT_TRUE(ask_name(game, image, [&] { return press(game, "n"); }));
  ASSERT_TRUE(begin_game(game));
  ASSERT_TRUE(give_until_traced([] { return true; }, "- demo props: the props stand in the vale"));
  // The automap in the upper right corner shows the ground known around the
  // player (the automapper reveals it a few tiles a frame); walking south
  // makes more of it known.
  const auto known = [](const window_image& i) {
    return count_colour(i, automap_x0, automap_y0, automap_x1, automap_y1, known_tile);
  };
  // At the vale's north edge at most 31 x 18 tiles lie within reach: a count
  // beyond that is another window passing over the corner.
  EXPECT_TRUE(capture_showing(game, image, "start", [&](const window_image& i) {
    return known(i) > 100 * pixels_a_tile && known(i) < 31 * 18 * pixels_a_tile;
  }));
  const int known_at_start = known(image);

  // The windmill's pale sails on the western hill, the grass east of the road.
  ASSERT_TRUE(walk_to(game, 24.5, 6.5));
  EXPECT_TRUE(capture_showing(game, image, "sign", [](const window_image& i) {
    return count_colour(i, 20, 180, 230, 320, sail_pale) > 150 &&
           count_colour(i, 430, 400, 580, 540, grass_green) > 5 * count_colour(i, 40, 380, 190, 540, grass_green) + 300;
  }));
  // The wanderer walks its line between two captures.
  window_image later;
  bool walked = false;
  for (int tries = 0; tries < 10 && !walked; ++tries) {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!settled_capture(game, image) || !find_colour(image, 0, 180, 800, 540, wanderer_blue, x0, y0)) continue;
    usleep(1500 * 1000);
    if (!settled_capture(game, later) || !find_colour(later, 0, 180, 800, 540, wanderer_blue, x1, y1)) continue;
    walked = std::abs(x1 - x0) + std::abs(y1 - y0) > 4;
  }
  keep_screenshot(later, "tour-sign-later");
  EXPECT_TRUE(walked);

  // The brook's water at the player's feet, and the ripples trailing them
  // (they come and go).
  ASSERT_TRUE(walk_to(game, 24.5, 11.5));
  EXPECT_TRUE(traced("- demo props: the player wades through the brook"));
  EXPECT_TRUE(capture_showing(game, image, "brook", [](const window_image& i) {
    return count_colour(i, 200, 280, 450, 330, water_blue) > 2500 && count_colour(i, 340, 290, 460, 350, sky_light) > 5;
  }));

  // A slow machine reveals less of it by now; any clear growth shows the map follows.
  EXPECT_TRUE(capture_showing(game, image, "automap",
                              [&](const window_image& i) { return known(i) > known_at_start + 60 * pixels_a_tile; }))
      << known(image) << " known tiles, " << known_at_start << " at the start";

  ASSERT_TRUE(walk_to(game, 24.5, 14.5));
  EXPECT_TRUE(capture_showing(game, image, "campfire", [](const window_image& i) {
    return count_colour(i, 0, 0, 400, 600, flame_orange) > 20;
  }));

  // Once the player is in, the roof over the house cuts away.
  ASSERT_TRUE(walk_to(game, 24.5, 15.5));
  ASSERT_TRUE(walk_to(game, 33.5, 15.5));
  EXPECT_TRUE(capture_showing(game, image, "outside", [](const window_image& i) {
    return count_colour(i, 300, 90, 540, 200, roof_red) > 240 * 110 / 2;
  }));
  ASSERT_TRUE(walk_to(game, 33.5, 12.5));
  EXPECT_TRUE(capture_showing(game, image, "inside", [](const window_image& i) {
    return count_colour(i, 300, 90, 540, 200, roof_red) < 240 * 110 / 20;
  }));

  ASSERT_TRUE(walk_to(game, 31.5, 12.5));
  ASSERT_TRUE(give_until_traced([&] { return press_key_in_window_of(game, "Marrowvale", "Left", 5000); },
                                "- explore: a wall blocks the way to 30.5 12.5"));

  ASSERT_TRUE(close_game(game));
  program_result r = box_.finish(game, 60);
  EXPECT_EQ(r.status, 0);
  // The player stands on the ground it walks over: the hills' heights differ,
  // and the house's floor lies at its own.
  std::vector<std::string> grounds;
  for (size_t i = 0; i + 1 < r.lines.size(); ++i)
    if (r.lines[i].rfind("- explore: player at ", 0) == 0) grounds.push_back(r.lines[i + 1]);
  ASSERT_GE(grounds.size(), 20u);
  EXPECT_NE(grounds[0], grounds[10]);
  const int indoors = r.find_line("- explore: player at 33.5 12.5");
  ASSERT_GE(indoors, 0);
  EXPECT_EQ(r.lines[indoors + 1], "- explore: the ground there is at -0.50");
}

}  // namespace
