// The demo game as a player meets it: the real program on the packed demo
// archives in a window of a display of its own, looked at and driven from
// outside with real pointer and key events. Each input is given again until
// the game's log shows it was taken.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "blackbox/game_session.h"
#include "blackbox/window_pixels.h"
#include "demo_colours.h"
#include "temp_folder.h"
#include "util/filesys.h"

namespace {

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

// The light label "Quit" on the last button.
bool quit_label_shows(const window_image& image) {
  for (int x = 340; x < 460; ++x)
    if (red(image.at(x, 391)) > 180) return true;
  return false;
}

// The title screen drawn whole (its texts fade in): the sky, the menu's dark
// panel in the middle, the heading and the last label; and the menu at rest
// after gliding in from the left, its left edge at 230 across: a pixel short
// of it, the menu is still gliding.
bool title_at_rest(const window_image& image) {
  return sky_shows(image) && red(image.at(400, 250)) < 90 && heading_shows(image) && quit_label_shows(image) &&
         dark(image.at(230, 440)) && !dark(image.at(229, 440));
}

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

// The window at the size the game asked for, showing what `shown` looks for.
template <typename Shown>
std::function<bool(const window_image&)> full_window(Shown shown) {
  return [shown](const window_image& image) { return image.width == 800 && image.height == 600 && shown(image); };
}

const auto trace = game_session::trace;

class DemoBlackbox : public testing::Test {
 protected:
  void SetUp() override { game_.box().add_demo_archives(); }
  bool start_demo() { return game_.start({"-skip", "-windowed", "-res", "800x600", "-frames", "100000"}); }

  bool capture_title(window_image& image) { return game_.capture_until(full_window(title_at_rest), image); }

  // The name panel asked for by `give`, at rest and reading its keys (it
  // reads none while it glides, and may look at rest a frame before), and a
  // shift key that gives the window the keyboard, which the panel ignores:
  // the first key after a change of focus may go astray.
  bool ask_name(std::function<void()> give, window_image& image) {
    return game_.give_until(give, trace("title: asking for the name")) &&
           game_.wait_for_line(trace("title: the name panel takes keys")) &&
           game_.capture_until(full_window(name_panel_at_rest), image, game_session::shown_seconds) &&
           game_.press("Shift_L");
  }
  bool ask_name_by_click(window_image& image) {
    return ask_name([&] { game_.click(400, 207); }, image);  // "New game"
  }
  bool ask_name_by_key(window_image& image) {
    return ask_name([&] { game_.press("n"); }, image);
  }

  // Return in the name panel, given again while the game has not started:
  // once it walks the vale, the explore mode ignores the key.
  bool begin_game() { return game_.press_until("Return", trace("explore: walking the vale")); }

  // On the title after a save, Continue takes up the saved game.
  bool continue_game() {
    return game_.wait_for_line(trace("title: continue resumes saved game 1")) &&
           game_.wait_for_line(trace("title: the menu takes keys"), 2) &&
           game_.press_until("c", "^- title: continued at step meet_guide at ");
  }

  // Escape in the vale opens the menu, whose Q saves the game and goes back
  // to the title, where Continue now offers it and Q quits; the exit status.
  int leave_game() {
    EXPECT_TRUE(game_.press_until("Escape", trace("menu: open")));
    EXPECT_TRUE(game_.press_until("q", trace("menu: back to the title")));
    EXPECT_TRUE(game_.wait_for_line(trace("title: continue resumes saved game 1")));
    EXPECT_TRUE(game_.wait_for_line(trace("title: the menu takes keys"), 2));
    EXPECT_TRUE(game_.press_until("q", trace("title: quitting")));
    return game_.finish();
  }

  // A new game walking the vale, ended from outside by `end` (given again
  // until the game takes it): saved as at a window close, with status 0.
  void end_from_outside_in_the_vale(std::function<void()> end) {
    ASSERT_TRUE(start_demo());
    window_image image;
    ASSERT_TRUE(capture_title(image));
    ASSERT_TRUE(ask_name_by_key(image));
    ASSERT_TRUE(begin_game());
    ASSERT_TRUE(game_.give_until(end, trace("main: got sdl quit command, exiting...")));
    EXPECT_EQ(game_.finish(), 0);
    EXPECT_GT(find_line("save: saved at step meet_guide (leaving the vale)"),
              find_line("main: got sdl quit command, exiting..."));
    EXPECT_EQ(game_.lines().back(), "- main: exiting");
  }

  int find_line(const std::string& text) { return game_.find_line(trace(text)); }
  bool has_line(const std::string& text) { return find_line(text) >= 0; }

  game_session game_;
};

TEST_F(DemoBlackbox, TheTitleMenuShowsOverTheSkyAndQuitByMouseEndsTheGame) {
  ASSERT_TRUE(start_demo());
  window_image image;
  ASSERT_TRUE(capture_title(image));
  // The menu's buttons are dark slate on the sky, each with its light label.
  uint32_t button = image.at(300, 207);  // the left end of "New game"
  EXPECT_LT(red(button), 90) << std::hex << button;
  EXPECT_LT(blue(button), 130) << std::hex << button;

  // Later the clouds have drifted over the sky on the left and above, while
  // the menu's panel beside the buttons stands still but for the faint
  // clouds behind it.
  const auto moved = [](uint32_t a, uint32_t b) {
    return std::abs(red(a) - red(b)) + std::abs(green(a) - green(b)) + std::abs(blue(a) - blue(b)) > 40;
  };
  int changed = 0, panel_changed = 0;
  const auto drifted = [&](const window_image& later) {
    changed = panel_changed = 0;
    for (int y = 0; y < image.height; y += 2)
      for (int x = 0; x < 40; x += 2) changed += later.at(x, y) != image.at(x, y);
    for (int y = 0; y < 140; y += 2)
      for (int x = 40; x < image.width; x += 4) changed += later.at(x, y) != image.at(x, y);
    for (int y = 160; y < 440; y += 2)
      for (int x = 238; x < 290; x += 2) panel_changed += moved(later.at(x, y), image.at(x, y));
    // The panel is checked on every capture: one that moved fails at once.
    return changed > 20 || panel_changed > 0;
  };
  window_image later;
  EXPECT_TRUE(game_.capture_until(full_window(drifted), later));
  EXPECT_GT(changed, 20);
  EXPECT_EQ(panel_changed, 0) << changed << " sky pixels changed";

  EXPECT_TRUE(game_.click_until(400, 391, trace("title: quitting")));  // "Quit"
  EXPECT_EQ(game_.finish(), 0);
  EXPECT_TRUE(has_line("main: exiting"));
}

TEST_F(DemoBlackbox, KeysWorkTheTitleMenu) {
  ASSERT_TRUE(start_demo());
  window_image image;
  ASSERT_TRUE(capture_title(image));
  // N asks for the name, Escape takes the panel away again, Q quits.
  ASSERT_TRUE(ask_name_by_key(image));
  // Once the menu is back, a second Escape would quit: it is given again
  // only while the panel has not answered.
  ASSERT_TRUE(game_.press_until("Escape", trace("title: back to the menu")));
  ASSERT_TRUE(capture_title(image));
  EXPECT_TRUE(game_.press_until("q", trace("title: quitting")));
  EXPECT_EQ(game_.finish(), 0);
  EXPECT_EQ(game_.find_line("starting a new game"), -1);
}

TEST_F(DemoBlackbox, ANewGameAsksForTheName) {
  ASSERT_TRUE(start_demo());
  window_image image;
  ASSERT_TRUE(capture_title(image));
  ASSERT_TRUE(ask_name_by_click(image));
  // One letter, drawn in the highlight colour, given once (a second would be
  // typed too); Return takes it and starts the game.
  ASSERT_TRUE(game_.press("w"));
  ASSERT_TRUE(game_.capture_until(full_window([](const window_image& i) { return typed_pixels(i) > 60; }), image));
  EXPECT_TRUE(begin_game());
  // The new game has left the title for the vale, and its menu saves it.
  EXPECT_EQ(leave_game(), 0);
  int started = find_line("title: starting a new game as w");
  EXPECT_GE(started, 0);
  EXPECT_GT(find_line("save: saved at step meet_guide (save and quit)"), started);
}

// A save that fails (the disk full, or a file standing where the save
// folder goes) while the game is saved: the menu's Save and quit tells the
// player why in the game's words and stays; mended, the next press keeps
// the game, and Continue resumes it.
struct save_fault {
  const char* name;
  const char* reason;
  std::function<void(game_session&)> fail, mend;
};

void PrintTo(const save_fault& f, std::ostream* out) { *out << f.name; }

// The save folder of the demo, whose version names it.
std::string save_folder(game_session& game) { return game.box().user_folder_base() + "2002"; }

const save_fault save_faults[] = {
    {"TheDiskIsFull", "the disk is full",
     [](game_session& game) {
       const rlimit full{0, RLIM_INFINITY};
       ASSERT_EQ(prlimit(game.pid(), RLIMIT_FSIZE, &full, nullptr), 0);
     },
     [](game_session& game) {
       const rlimit room{RLIM_INFINITY, RLIM_INFINITY};
       ASSERT_EQ(prlimit(game.pid(), RLIMIT_FSIZE, &room, nullptr), 0);
     }},
    {"AFileWhereTheSaveFolderGoes", "a file stands where the folder goes",
     [](game_session& game) {
       ASSERT_EQ(std::rename(save_folder(game).c_str(), (save_folder(game) + ".aside").c_str()), 0);
       std::ofstream(save_folder(game)) << "not a folder";
     },
     [](game_session& game) {
       ASSERT_EQ(std::remove(save_folder(game).c_str()), 0);
       ASSERT_EQ(std::rename((save_folder(game) + ".aside").c_str(), save_folder(game).c_str()), 0);
     }},
};

class DemoSaveFault : public DemoBlackbox, public testing::WithParamInterface<save_fault> {};

TEST_P(DemoSaveFault, ASaveThatFailsIsToldAndTriedAgain) {
  const save_fault& fault = GetParam();
  // The game inherits the ignored signal, so that a write past its file-size
  // limit fails instead of ending it.
  struct sigaction ignore = {};
  struct sigaction old = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  const bool started = start_demo();
  sigaction(SIGXFSZ, &old, nullptr);
  ASSERT_TRUE(started);
  window_image image;
  ASSERT_TRUE(capture_title(image));
  ASSERT_TRUE(ask_name_by_key(image));
  ASSERT_TRUE(begin_game());
  fault.fail(game_);
  if (HasFatalFailure()) return;
  // The menu shows the controls in the foot line, reaching near its ends.
  const auto ink = [](uint32_t p) { return red(p) > 215 && green(p) > 205 && blue(p) > 175; };
  const auto ink_in = [&](const window_image& i, int x0, int x1) { return count_colour(i, x0, 565, x1, 595, ink); };
  ASSERT_TRUE(game_.press_until("Escape", trace("menu: open")));
  window_image controls;
  ASSERT_TRUE(game_.capture_until(
      full_window([&](const window_image& i) { return ink_in(i, 0, 120) > 20 && ink_in(i, 680, 800) > 20; }),
      controls, game_session::shown_seconds));
  const std::string told = std::string("The game could not be saved: ") + fault.reason + ".";
  ASSERT_TRUE(game_.press_until("q", trace("save: could not save at step meet_guide (save and quit); the player is "
                                           "told: " + told)));
  // The failure's words stand in the foot line in place of the controls.
  const auto changed_ink = [&](const window_image& i) {
    int n = 0;
    for (int y = 565; y < 595; ++y)
      for (int x = 0; x < 800; ++x) n += ink(i.at(x, y)) != ink(controls.at(x, y));
    return n;
  };
  EXPECT_TRUE(game_.capture_until(
      full_window([&](const window_image& i) { return ink_in(i, 150, 650) > 300 && changed_ink(i) > 300; }), image,
      game_session::shown_seconds));
  game_session::keep_screenshot(std::string("save-failed-") + fault.name, image);
  EXPECT_FALSE(has_line("menu: back to the title"));

  fault.mend(game_);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(game_.press_until("q", trace("menu: back to the title")));
  EXPECT_TRUE(has_line("save: saved at step meet_guide (save and quit)"));
  ASSERT_TRUE(continue_game());
  EXPECT_EQ(leave_game(), 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, DemoSaveFault, testing::ValuesIn(save_faults),
                         [](const testing::TestParamInfo<save_fault>& info) { return std::string(info.param.name); });

TEST_F(DemoBlackbox, AHangupInTheValeSavesTheGame) {
  end_from_outside_in_the_vale([&] { kill(game_.pid(), SIGHUP); });
}

// Without a window manager nothing asks first: every later request on the
// window fails, which used to end the game on the spot.
TEST_F(DemoBlackbox, AWindowDestroyedFromOutsideSavesTheGame) {
  end_from_outside_in_the_vale([&] { destroy_window_of(game_.pid(), "Marrowvale", 1000, game_.display()); });
  EXPECT_GE(game_.find_line("^! screen warning: the window is gone \\(X error [0-9]+\\); taking it as a quit request$"),
            0);
}

// Everything below the folder, each path with what it is: a file (its size
// and a digest of its bytes), a link and its target, or a folder. Links are
// not followed.
std::map<std::string, std::string> tree_below(const std::string& folder) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> tree;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(e.path(), folder).string();
    if (e.is_symlink()) {
      tree[name] = "link to " + fs::read_symlink(e.path()).string();
    } else if (e.is_directory()) {
      tree[name] = "folder";
    } else {
      const std::string bytes = read_file_into_string(e.path().string());
      tree[name] = "file of " + std::to_string(bytes.size()) + " bytes, digest " +
                   std::to_string(std::hash<std::string>()(bytes));
    }
  }
  return tree;
}

// Played from its archives, a new game and a continued one write nothing but
// the user folder's files: nothing into the working folder, nothing through
// a "world" link placed there. And they find every file they ask for in the
// archives, the areas' places among them.
TEST_F(DemoBlackbox, APackedGameWritesOnlyIntoTheUserFolder) {
  temp_folder elsewhere;
  ASSERT_EQ(run_command({"/bin/mkdir", "-p", elsewhere / "vale"}), 0);
  {
    std::ofstream(elsewhere / "vale/places.dat", std::ios::binary) << "the player's own";
  }
  ASSERT_EQ(symlink(elsewhere.path().c_str(), (game_.box().work() + "world").c_str()), 0);
  const auto work_before = tree_below(game_.box().work());
  const auto linked_before = tree_below(elsewhere.path());

  ASSERT_TRUE(start_demo());
  window_image image;
  ASSERT_TRUE(capture_title(image));
  ASSERT_TRUE(ask_name_by_key(image));
  ASSERT_TRUE(begin_game());
  ASSERT_TRUE(game_.press_until("Down", trace("explore: player at 24.5 3.5")));
  ASSERT_TRUE(game_.press_until("Down", trace("explore: player at 24.5 4.5")));
  ASSERT_TRUE(game_.press_until("Escape", trace("menu: open")));
  ASSERT_TRUE(game_.press_until("q", trace("menu: back to the title")));
  ASSERT_TRUE(continue_game());
  ASSERT_TRUE(game_.wait_for_line(trace("explore: walking the vale"), 2));
  ASSERT_TRUE(game_.press_until("Down", trace("explore: player at 24.5 5.5")));
  EXPECT_EQ(leave_game(), 0);

  // The carter's route was found from the packed graph both times.
  const std::string found = "^- demo paths: the route from the well to the barn is vale [0-9]+, field [0-9]+ steps$";
  const int first = game_.find_line(found);
  EXPECT_GE(first, 0);
  EXPECT_GT(game_.find_line(found, first + 1), first);
  const int missing = game_.find_line("^\\* loader read fatal: couldn't find ");
  EXPECT_LT(missing, 0) << game_.lines()[std::max(missing, 0)];
  EXPECT_EQ(tree_below(game_.box().work()), work_before);
  EXPECT_EQ(tree_below(elsewhere.path()), linked_before);
  // The user folder: the save slots, the options and the trace.
  const std::regex kept("^\\.marrowvale(/2002(/savegame[0-9]+\\.dat)?|/options\\.txt|/trace\\.txt)?$");
  const auto home = tree_below(game_.box().home());
  for (const auto& [name, what] : home) EXPECT_TRUE(std::regex_match(name, kept)) << name;
  EXPECT_EQ(home.count(".marrowvale/2002/savegame1.dat"), 1u);
}

// The dialogue's text colours through the story's warm tint: its cream ink
// and the highlight's orange, both far brighter than the panel under them.
bool text_cream(uint32_t p) { return red(p) > 190 && green(p) > 140 && blue(p) > 60; }
bool name_orange(uint32_t p) { return red(p) > 180 && green(p) > 100 && green(p) < 140 && blue(p) < 60; }

// The dialogue's Next button at rest in the panel's lower right corner: its
// face, a shade lighter than the panel, begins at 560 down and ends at 596
// (gliding in from below, its face would still cover the panel under it).
bool next_at_rest(const window_image& image) {
  const auto lighter = [&](int y0, int y1) { return red(image.at(660, y0)) > red(image.at(660, y1)) + 4; };
  return lighter(561, 557) && lighter(594, 598);
}

// The largest step in any colour channel between two neighbouring pixels of
// the rows above the dialogue's panel: a few levels over soft clouds, far
// more at a hard edge.
int sharpest_step_above_panel(const window_image& image) {
  int sharpest = 0;
  for (int y = 0; y < 370; ++y)
    for (int x = 0; x + 1 < image.width; ++x)
      sharpest = std::max({sharpest, colour_step(image.at(x, y), image.at(x + 1, y)),
                           colour_step(image.at(x, y), image.at(x, y + 1))});
  return sharpest;
}

TEST_F(DemoBlackbox, ANewGameWalksTheValeAndTheGuideTellsItsStory) {
  ASSERT_TRUE(start_demo());
  window_image image;
  ASSERT_TRUE(capture_title(image));
  // New game, and Return takes the default name.
  ASSERT_TRUE(ask_name_by_click(image));
  ASSERT_TRUE(begin_game());

  // Two steps south; the camera keeps the player in the middle of the view.
  ASSERT_TRUE(game_.press_until("Down", trace("explore: player at 24.5 3.5")));
  ASSERT_TRUE(game_.press_until("Down", trace("explore: player at 24.5 4.5")));
  int x = 0, y = 0;
  EXPECT_TRUE(game_.capture_until(
      full_window([&](const window_image& i) { return find_colour(i, 340, 200, 460, 330, player_red, x, y); }), image,
      game_session::shown_seconds))
      << "the player's red figure in the middle of the view";

  // The guide stands three tiles east, in magenta: a click on it picks it.
  // Each click is aimed from a fresh capture, as the camera may still be
  // gliding after the steps.
  ASSERT_TRUE(find_colour(image, 0, 0, image.width, image.height, guide_magenta, x, y));
  EXPECT_GT(x, 420);
  ASSERT_TRUE(game_.give_until(
      [&] {
        window_image now;
        int gx = 0, gy = 0;
        if (game_.capture_until(full_window([&](const window_image& i) {
                                  return find_colour(i, 0, 0, i.width, i.height, guide_magenta, gx, gy);
                                }),
                                now, game_session::shown_seconds))
          game_.click(gx, gy);
      },
      trace("story: the guide speaks")));

  // The story's sky lies under a warm mask: red now outweighs the sky's blue.
  EXPECT_TRUE(game_.capture_until(full_window([](const window_image& i) {
                                    const uint32_t sky = i.at(20, 20);
                                    return red(sky) > blue(sky) + 20;
                                  }),
                                  image, game_session::shown_seconds))
      << std::hex << image.at(20, 20);

  // The guide's lines type out in the dialogue panel at the bottom: cream
  // text, and the speaker and the player's name in the highlight's orange.
  EXPECT_TRUE(game_.capture_until(full_window([](const window_image& i) {
                                    return count_colour(i, 40, 400, 760, 560, text_cream) > 300 &&
                                           count_colour(i, 40, 400, 760, 560, name_orange) > 100;
                                  }),
                                  image, game_session::shown_seconds))
      << "the dialogue's text on its panel";
  game_session::keep_screenshot("story-dialogue", image);
  EXPECT_LE(sharpest_step_above_panel(image), 12) << "hard edges in the scene's sky";
  // Return is ignored while the text types and while the Next button glides
  // in: each page is turned once the text waits and the button has come to
  // rest, and closing the finished text ends the scene. The second line's
  // tag has the guide point on the way.
  const std::string waits = "^- dialogue: the text waits for the player \\((more|done)\\)$";
  for (int pages = 1;; ++pages) {
    ASSERT_TRUE(game_.wait_for_line(waits, pages));
    ASSERT_TRUE(game_.capture_until(full_window(next_at_rest), image, game_session::shown_seconds));
    if (game_.find_line(trace("dialogue: the text waits for the player (done)")) >= 0) break;
    ASSERT_LT(pages, 10);
    ASSERT_TRUE(game_.press_until("Return", waits));
  }
  ASSERT_TRUE(game_.press_until("Return", trace("story: the scene is over")));
  EXPECT_EQ(leave_game(), 0);
  const int picked = find_line("explore: picked guide");
  EXPECT_GE(picked, 0);
  EXPECT_GT(find_line("story: the guide speaks"), picked);
  EXPECT_GT(find_line("story: the guide points to the well"), picked);
  EXPECT_GT(find_line("story: the scene is over"), picked);
}

// The demo's song plays from its music archive from the title on; a new game
// gives the vale's walkers their footsteps and the crow its calls, and nothing
// about sound goes wrong on the way.
TEST_F(DemoBlackbox, TheSongPlaysAndANewGameGivesTheValeItsSounds) {
  ASSERT_TRUE(start_demo());
  window_image image;
  ASSERT_TRUE(capture_title(image));
  // N asks for the name; Return takes the default one and starts the game.
  ASSERT_TRUE(ask_name_by_key(image));
  ASSERT_TRUE(begin_game());
  EXPECT_TRUE(game_.wait_for_line(trace("demo sound: the crow sings")));
  EXPECT_EQ(leave_game(), 0);
  EXPECT_TRUE(has_line("demo sound: playing music/vale.ogg"));
  EXPECT_TRUE(has_line("--- ogg file name music/vale.ogg"));
  EXPECT_TRUE(has_line("demo sound: the player's footsteps follow the ground"));
  EXPECT_TRUE(has_line("demo sound: the wanderer's footsteps follow the ground"));
  for (const std::string& line : game_.lines())
    if (!line.empty() && (line[0] == '*' || line[0] == '!')) {
      EXPECT_EQ(line.find("sound"), std::string::npos) << line;
      EXPECT_EQ(line.find("aurex"), std::string::npos) << line;
    }
}

// A new game's travellers find their ways and walk them while the explore
// mode steps the vale (the carter waits for the guide's first talk,
// DemoPlayThrough walks it), and its automapper maps the ground around the
// player.
TEST_F(DemoBlackbox, ANewGamesTravellersWalkTheirWaysAndTheAutomapFillsIn) {
  ASSERT_TRUE(start_demo());
  window_image image;
  ASSERT_TRUE(capture_title(image));
  ASSERT_TRUE(ask_name_by_key(image));
  ASSERT_TRUE(begin_game());
  EXPECT_TRUE(game_.wait_for_line(trace("demo paths: the postman went round the house to its east side")));
  EXPECT_EQ(leave_game(), 0);
  EXPECT_TRUE(has_line("demo paths: round the house is 17 steps"));
  // The carter's route crosses from the vale into the field (the hills
  // decide the steps); with the guide not spoken to, it has not set out.
  EXPECT_GE(game_.find_line("^- demo paths: the route from the well to the barn is vale [0-9]+, field [0-9]+ steps$"),
            0);
  EXPECT_LT(game_.find_line("^- demo paths: the carter sets out "), 0);
  const std::vector<std::string> lines = game_.lines();
  // Thirty tiles a frame at most, the fill spreading from the player's tile.
  int early = -1, later = -1;
  for (const std::string& line : lines) {
    int tiles = 0, frames = 0;
    if (std::sscanf(line.c_str(), "- demo automap: %d tiles known after %d frames", &tiles, &frames) != 2) continue;
    (frames == 1 ? early : later) = tiles;
  }
  EXPECT_GE(early, 0);
  EXPECT_LE(early, 30);
  EXPECT_GT(later, early);
  EXPECT_LE(later, 30 * 30);
  std::string rep;
  for (const std::string& line : lines)
    if (line.size() == 16 + 49 * 49 && line.compare(0, 16, "- demo automap: ") == 0) rep = line.substr(16);
  ASSERT_EQ(rep.size(), 49u * 49u);
  EXPECT_EQ(rep.find_first_not_of("X.?"), std::string::npos);
  // The player's tile (24, 2) is open ground; the far corner is not yet known.
  EXPECT_EQ(rep[24 + 2 * 49], '.');
  EXPECT_EQ(rep[48 + 48 * 49], '?');
  for (const std::string& line : lines)
    if (!line.empty() && (line[0] == '*' || line[0] == '!')) {
      EXPECT_EQ(line.find("path"), std::string::npos) << line;
      EXPECT_EQ(line.find("gateway map"), std::string::npos) << line;
      EXPECT_EQ(line.find("merge gateways"), std::string::npos) << line;
      EXPECT_EQ(line.find("automap"), std::string::npos) << line;
    }
}

// The player's last position in the trace ("- explore: player at X Y"), the
// start by the gate before its first step.
void player_position(const std::vector<std::string>& lines, double& x, double& y) {
  x = 24.5;
  y = 2.5;
  for (const std::string& line : lines) std::sscanf(line.c_str(), "- explore: player at %lf %lf", &x, &y);
}

// The sails' pale canvas: greyer than the wood, bluer than the ground.
bool sail_pale(uint32_t p) {
  return red(p) > 100 && green(p) > 90 && blue(p) > 85 && std::abs(red(p) - blue(p)) < 40 && red(p) - green(p) < 35;
}
bool roof_red(uint32_t p) { return red(p) > 55 && red(p) > 2 * green(p) && red(p) > 2 * blue(p); }
bool water_blue(uint32_t p) { return blue(p) > red(p) + 40 && blue(p) > green(p) + 15 && blue(p) < 150; }
// Ripples let the sky show through the ground where they lie, its blue or its
// clouds: nothing in the vale is as bright in blue.
bool sky_light(uint32_t p) { return blue(p) > 200; }
// The bridge's planks and posts, lit or in shade: browner than the paler hand
// ropes, redder than the grass.
bool plank_brown(uint32_t p) {
  return red(p) > 25 && red(p) > green(p) + 5 && red(p) < 2 * green(p) && green(p) > blue(p) && 2 * blue(p) < red(p);
}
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
  // Each press is given until a step shows in the trace; a press the game
  // read twice is walked back, so only the position in the trace counts.
  bool walk_to(double to_x, double to_y) {
    for (int presses = 0; presses < 80; ++presses) {
      double x = 0, y = 0;
      player_position(game_.lines(), x, y);
      const char* key = std::fabs(x - to_x) > 0.01   ? (to_x > x ? "Right" : "Left")
                        : std::fabs(y - to_y) > 0.01 ? (to_y > y ? "Down" : "Up")
                                                     : nullptr;
      if (!key) return true;
      if (!game_.press_until(key, "^- explore: player at ")) return false;
    }
    return false;
  }

  // Captures until `shows` holds of the window's pixels (the frames after
  // the last step the trace told of may not be drawn yet), keeping the last
  // capture.
  template <typename Shows>
  bool capture_showing(window_image& image, const std::string& name, Shows shows) {
    const bool shown = game_.capture_until(full_window(shows), image, game_session::shown_seconds);
    game_session::keep_screenshot("tour-" + name, image);
    return shown;
  }
};

TEST_F(DemoTour, ATourOfTheValePastItsPropsIntoTheHouse) {
  ASSERT_TRUE(start_demo());
  window_image image;
  ASSERT_TRUE(capture_title(image));
  ASSERT_TRUE(ask_name_by_key(image));
  ASSERT_TRUE(begin_game());
  ASSERT_TRUE(game_.wait_for_line(trace("demo props: the props stand in the vale")));
  // The automap in the upper right corner shows the ground known around the
  // player (the automapper reveals it a few tiles a frame); walking south
  // makes more of it known.
  const auto known = [](const window_image& i) {
    return count_colour(i, automap_x0, automap_y0, automap_x1, automap_y1, known_tile);
  };
  // At the vale's north edge at most 31 x 18 tiles lie within reach.
  EXPECT_TRUE(
      capture_showing(image, "start", [&](const window_image& i) {
        return known(i) > 100 * pixels_a_tile && known(i) < 31 * 18 * pixels_a_tile;
      }));
  const int known_at_start = known(image);

  // The wanderer walks its line by the sign: a later capture finds it elsewhere.
  ASSERT_TRUE(walk_to(21.5, 6.5));
  int x0 = 0, y0 = 0;
  ASSERT_TRUE(capture_showing(image, "sign-wanderer", [&](const window_image& i) {
    return find_colour(i, 0, 180, 800, 540, wanderer_blue, x0, y0);
  }));
  window_image later;
  EXPECT_TRUE(capture_showing(later, "sign-later", [&](const window_image& i) {
    int x1 = 0, y1 = 0;
    return find_colour(i, 0, 180, 800, 540, wanderer_blue, x1, y1) && std::abs(x1 - x0) + std::abs(y1 - y0) > 4;
  }));

  // The brook's water at the player's feet, and the ripples trailing them
  // (they come and go).
  ASSERT_TRUE(walk_to(24.5, 11.5));
  EXPECT_TRUE(game_.wait_for_line(trace("demo props: the player wades through the brook")));
  EXPECT_TRUE(capture_showing(image, "brook", [](const window_image& i) {
    return count_colour(i, 200, 280, 450, 330, water_blue) > 2500 && count_colour(i, 340, 290, 460, 350, sky_light) > 5;
  }));

  // A slow machine reveals less of it by now; any clear growth shows the map follows.
  EXPECT_TRUE(capture_showing(image, "automap",
                              [&](const window_image& i) { return known(i) > known_at_start + 60 * pixels_a_tile; }))
      << known(image) << " known tiles, " << known_at_start << " at the start";

  ASSERT_TRUE(walk_to(24.5, 14.5));
  EXPECT_TRUE(capture_showing(
      image, "campfire", [](const window_image& i) { return count_colour(i, 0, 0, 400, 600, flame_orange) > 20; }));

  // The campfire's ring takes its tile, as the well takes its own: a step
  // into it is refused and the player stays beside it.
  ASSERT_TRUE(walk_to(21.5, 14.5));
  ASSERT_TRUE(game_.press_until("Left", trace("explore: the campfire blocks the way to 20.5 14.5")));
  EXPECT_LT(find_line("explore: player at 20.5 14.5"), 0);

  // A step north of the fire the rope bridge stands over the brook, the
  // player on its right: on every row of the view that shows the brook's
  // water east of the bridge, the deck's planks show too, from bank to bank.
  ASSERT_TRUE(walk_to(21.5, 13.5));
  int water_rows = 0, bare_rows = 0;
  EXPECT_TRUE(capture_showing(image, "bridge", [&](const window_image& i) {
    water_rows = bare_rows = 0;
    for (int y = 100; y < 350; ++y) {
      if (count_colour(i, 430, y, 480, y + 1, water_blue) < 40) continue;
      ++water_rows;
      bare_rows += count_colour(i, 250, y, 430, y + 1, plank_brown) < 40;
    }
    return water_rows > 30 && bare_rows == 0;
  })) << water_rows << " rows of water, " << bare_rows << " of them without the deck";

  // The windmill's pale sails on the western hill, left of the player at its foot.
  ASSERT_TRUE(walk_to(19.5, 23.5));
  EXPECT_TRUE(capture_showing(image, "windmill", [](const window_image& i) {
    return count_colour(i, 0, 0, 330, 555, sail_pale) > 150;
  }));

  // Once the player is in, the roof over the house cuts away.
  ASSERT_TRUE(walk_to(24.5, 15.5));
  ASSERT_TRUE(walk_to(33.5, 15.5));
  EXPECT_TRUE(capture_showing(image, "outside", [](const window_image& i) {
    return count_colour(i, 120, 5, 640, 110, roof_red) > 520 * 105 / 2;
  }));
  ASSERT_TRUE(walk_to(33.5, 12.5));
  EXPECT_TRUE(capture_showing(image, "inside", [](const window_image& i) {
    return count_colour(i, 120, 5, 640, 110, roof_red) < 520 * 105 / 20;
  }));

  ASSERT_TRUE(walk_to(31.5, 12.5));
  ASSERT_TRUE(game_.press_until("Left", trace("explore: a wall blocks the way to 30.5 12.5")));

  EXPECT_EQ(leave_game(), 0);
  // The player stands on the ground it walks over: the hills' heights differ,
  // and the house's floor lies at its own.
  const std::vector<std::string> lines = game_.lines();
  std::vector<std::string> grounds;
  for (size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i].rfind("- explore: player at ", 0) == 0) grounds.push_back(lines[i + 1]);
  ASSERT_GE(grounds.size(), 20u);
  EXPECT_NE(grounds[0], grounds[10]);
  const int indoors = find_line("explore: player at 33.5 12.5");
  ASSERT_GE(indoors, 0);
  EXPECT_EQ(lines[indoors + 1], "- explore: the ground there is at -0.50");
}

}  // namespace
