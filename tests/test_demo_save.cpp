// Continue on a saved game whose bytes are whole but whose values are not
// the game's, or are an older game's: the slot is written by the engine's
// own save code, so its checksum is right, and the real program continues it
// on the packed demo.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

#include "blackbox/game_session.h"
#include "blackbox/window_pixels.h"
#include "demo_colours.h"
#include "demo_saved_game.h"
#include "log_capture.h"
#include "lua_test_state.h"
#include "saveslot.h"
#include "util/filesys.h"

namespace {

// The ground where every game begins, at the first step's start: a map of a
// slot that kept no altitude of its own is read there.
const double start_ground = -0.9;

struct odd_slot {
  const char* name;
  const char* session;  // a Lua expression for session_data
  const char* told;     // the line that names what was wrong, a regular expression; null for none
  const char* continued;
  const char* first_step;  // a tile's step from where it continued
  const char* key;
  const char* kept_name;  // the player's name in the slot the game saves
  // Continued on a tile the windmill's tower hides from the camera: the
  // player is in sight there before any step.
  bool in_sight = false;
  // The altitude the map is read at, kept in the slot the game saves; NaN
  // where the game begins a map of its own, at the player's.
  double map_altitude = std::nan("");
};

void PrintTo(const odd_slot& c, std::ostream* out) { *out << c.name; }

const auto trace = game_session::trace;

const odd_slot odd_slots[] = {
    {"FarOutside", "{version = 1, step = 'windmill', player_name = 'Tess', x = -1e9, y = 23.5}",
     R"(^- title: the saved place \(-1e\+09, 23\.5\) is no place in the vale; step windmill starts at 24\.5 23\.5$)",
     "title: continued at step windmill at 24.5 23.5", "explore: player at 24.5 22.5", "Up", "Tess"},
    {"NotANumber", "{version = 1, step = 'windmill', player_name = 'Tess', x = 0 / 0, y = 23.5}",
     R"(^- title: the saved place \(-?nan, 23\.5\) is no place in the vale; step windmill starts at 24\.5 23\.5$)",
     "title: continued at step windmill at 24.5 23.5", "explore: player at 24.5 22.5", "Up", "Tess"},
    {"TextForX", "{version = 1, step = 'house', player_name = 'Tess', x = '30.5', y = 20.5}",
     R"(^- title: the saved place \("30\.5", 20\.5\) is no place in the vale; step house starts at 18\.5 23\.5$)",
     "title: continued at step house at 18.5 23.5", "explore: player at 19.5 23.5", "Right", "Tess"},
    {"NumberForTheSession", "42", R"(^- title: the saved game is a number, not a table; starting afresh$)",
     "title: continued at step meet_guide at 24.5 2.5", "explore: player at 24.5 3.5", "Down", "Wanderer"},
    {"UnknownStep", "{version = 1, step = 'bogus', player_name = 'Tess', x = 30.5, y = 20.5}",
     R"(^- title: the saved step "bogus" is not a step of the story; starting afresh$)",
     "title: continued at step meet_guide at 24.5 2.5", "explore: player at 24.5 3.5", "Down", "Tess"},
    // The game is kept no more once its end was seen.
    {"Finished", "{version = 1, step = 'return', finished = true, player_name = 'Tess', x = 33.5, y = 15.5}",
     R"(^- title: the saved game was finished; starting afresh$)", "title: continued at step meet_guide at 24.5 2.5",
     "explore: player at 24.5 3.5", "Down", "Tess"},
    // A slot of a game that kept no altitude, saved on the house's threshold
    // under its roof: the walk out goes on from the floor.
    {"NoAltitudeInTheHouse", "{version = 1, step = 'return', player_name = 'Tess', x = 33.5, y = 13.5}", nullptr,
     "title: continued at step return at 33.5 13.5", "explore: player at 33.5 14.5", "Down", "Tess"},
    {"TextForTheAltitude", "{version = 1, step = 'return', player_name = 'Tess', x = 33.5, y = 13.5, z = 'roof'}",
     R"(^- title: the saved altitude of the player \("roof"\) is no number; the game goes on as if it kept none$)",
     "title: continued at step return at 33.5 13.5", "explore: player at 33.5 14.5", "Down", "Tess"},
    // Into the house from its threshold: the slot the game saves keeps the
    // floor's altitude the player stands on, not the terrain's under it.
    {"NotANumberForTheAltitude", "{version = 1, step = 'return', player_name = 'Tess', x = 33.5, y = 13.5, z = 0 / 0}",
     R"(^- title: the saved altitude of the player \(-?nan\) is no number; the game goes on as if it kept none$)",
     "title: continued at step return at 33.5 13.5", "explore: player at 33.5 12.5", "Up", "Tess"},
    {"AltitudeFarBelow", "{version = 1, step = 'return', player_name = 'Tess', x = 33.5, y = 13.5, z = 1e300}",
     R"(^- title: the saved altitude of the player \(1e\+300\) is no level at 33\.5 13\.5; )"
     R"(the player stands on the ground there at -0\.50$)",
     "title: continued at step return at 33.5 13.5", "explore: player at 33.5 12.5", "Up", "Tess"},
    {"BehindTheWindmill", "{version = 1, step = 'house', player_name = 'Tess', x = 16.5, y = 23.5}", nullptr,
     "title: continued at step house at 16.5 23.5", "explore: player at 16.5 22.5", "Up", "Tess", true},
    // A map that shows every tile blocked: the tiles the fill goes over again
    // are told blocked or open at the altitude the map was begun at, wherever
    // the player stands. On the road for a map begun on the hilltop; on the
    // hilltop for a map of a slot that kept no altitude, begun where every
    // game begins, far below.
    {"MapBegunOnTheHill",
     "{version = 1, step = 'well', player_name = 'Tess', x = 24.5, y = 10.5, map = string.rep('X', 49 * 49), "
     "map_altitude = -3.6}",
     nullptr, "title: continued at step well at 24.5 10.5", "explore: player at 24.5 11.5", "Down", "Tess", false,
     -3.6},
    {"MapWithoutItsAltitude",
     "{version = 1, step = 'house', player_name = 'Tess', x = 15.5, y = 23.5, "
     "map = string.rep('X', 49 * 49)}",
     nullptr, "title: continued at step house at 15.5 23.5", "explore: player at 15.5 22.5", "Up", "Tess", true,
     start_ground},
    // A map's altitude that is no number, or lies beyond the levels of the
    // vale, is told and goes as a missing one does.
    {"TextForTheMapAltitude",
     "{version = 1, step = 'house', player_name = 'Tess', x = 15.5, y = 23.5, "
     "map = string.rep('X', 49 * 49), map_altitude = 'hill'}",
     R"(^- title: the saved altitude of the map \("hill"\) is no number; the game goes on as if it kept none$)",
     "title: continued at step house at 15.5 23.5", "explore: player at 15.5 22.5", "Up", "Tess", true, start_ground},
    {"NotANumberForTheMapAltitude",
     "{version = 1, step = 'house', player_name = 'Tess', x = 15.5, y = 23.5, "
     "map = string.rep('X', 49 * 49), map_altitude = 0 / 0}",
     R"(^- title: the saved altitude of the map \(-?nan\) is no number; the game goes on as if it kept none$)",
     "title: continued at step house at 15.5 23.5", "explore: player at 15.5 22.5", "Up", "Tess", true, start_ground},
    {"MapAltitudeFarBelow",
     "{version = 1, step = 'house', player_name = 'Tess', x = 15.5, y = 23.5, "
     "map = string.rep('X', 49 * 49), map_altitude = 1e300}",
     R"(^- title: the saved altitude of the map \(1e\+300\) lies beyond the levels of the vale )"
     R"(\(-?[0-9.]+ to -?[0-9.]+\); the game goes on as if it kept none$)",
     "title: continued at step house at 15.5 23.5", "explore: player at 15.5 22.5", "Up", "Tess", true, start_ground},
    {"MapAltitudeHighOverTheHills",
     "{version = 1, step = 'house', player_name = 'Tess', x = 15.5, y = 23.5, "
     "map = string.rep('X', 49 * 49), map_altitude = -30}",
     R"(^- title: the saved altitude of the map \(-30\) lies beyond the levels of the vale )"
     R"(\(-?[0-9.]+ to -?[0-9.]+\); the game goes on as if it kept none$)",
     "title: continued at step house at 15.5 23.5", "explore: player at 15.5 22.5", "Up", "Tess", true, start_ground},
};

class DemoContinue : public testing::TestWithParam<odd_slot> {
 protected:
  // Slot 1 of the demo's save folder, written as a save writes it.
  void write_slot(const std::string& session) {
    const std::string folder = demo_save_folder(game_);
    ASSERT_EQ(mkdir_recurse(folder), 0);
    lua_test_state lua;
    lua.run("session_data = " + session);
    log_capture quiet;
    save_saveslot_file(folder, 0, lua.L);
    ASSERT_TRUE(path_exists(folder + "savegame1.dat"));
  }

  game_session game_;
};

TEST_P(DemoContinue, GoesOnFromWhatIsSoundInTheSlot) {
  const odd_slot& c = GetParam();
  write_slot(c.session);
  const std::string map = saved_text(game_, "map");
  game_.box().add_demo_archives();
  ASSERT_TRUE(game_.start({"-skip", "-windowed", "-res", "800x600", "-frames", "100000000"}));
  ASSERT_TRUE(game_.wait_for_line(trace("title: continue resumes saved game 1")));
  ASSERT_TRUE(game_.wait_for_line(trace("title: the menu takes keys")));
  ASSERT_TRUE(game_.press_until("c", "^- title: continued at step "));
  if (c.told) {
    EXPECT_GE(game_.find_line(c.told), 0);
  }
  EXPECT_GE(game_.find_line(trace(c.continued)), 0);
  if (!map.empty()) {
    EXPECT_TRUE(keeps_blocked(map, map_traced_after(game_, 0)));
  }
  ASSERT_TRUE(game_.wait_for_line(trace("explore: the vale takes input")));
  const std::string in_sight = trace("explore: the player stays in sight behind the windmill");
  if (c.in_sight) {
    // Its red shows in the middle of the view, where the tower stands in front of it.
    window_image image;
    EXPECT_TRUE(game_.capture_until(
        [](const window_image& i) { return count_colour(i, 300, 150, 500, 450, player_red) > 1000; }, image,
        game_session::shown_seconds));
    game_session::keep_screenshot("continue-" + std::string(c.name), image);
  }
  // The player walks on from there, and the game it saves continues again.
  ASSERT_TRUE(game_.press_until(c.key, "^- explore: (player at |.* blocks the way to )"));
  EXPECT_GE(game_.find_line(trace(c.first_step)), 0);
  if (c.in_sight) {
    EXPECT_GE(game_.find_line(in_sight), 0);
    EXPECT_LT(game_.find_line(in_sight), game_.find_line("^- explore: player at ")) << "in sight only after a step";
  }
  ASSERT_TRUE(game_.press_until("Escape", trace("menu: open")));
  ASSERT_TRUE(game_.press_until("q", trace("menu: back to the title")));
  ASSERT_TRUE(game_.wait_for_line(trace("title: the menu takes keys"), 2));
  ASSERT_TRUE(game_.press_until("c", "^- title: continued at step "));
  ASSERT_TRUE(game_.wait_for_line(trace("explore: the vale takes input"), 2));
  ASSERT_TRUE(game_.press_until("Escape", trace("menu: open")));
  ASSERT_TRUE(game_.press_until("q", trace("menu: back to the title")));
  ASSERT_TRUE(game_.wait_for_line(trace("title: the menu takes keys"), 3));
  ASSERT_TRUE(game_.press_until("q", trace("title: quitting")));
  EXPECT_EQ(game_.finish(), 0);
  int told = 0;
  for (const std::string& line : game_.lines()) {
    told += line.rfind("- title: the saved ", 0) == 0;
    EXPECT_EQ(line.find("stack traceback"), std::string::npos) << line;
    EXPECT_EQ(line.find("game call func fatal"), std::string::npos) << line;
  }
  EXPECT_EQ(told, c.told ? 1 : 0) << "the second Continue found the game as the first one left it";
  EXPECT_EQ(saved_text(game_, "player_name"), c.kept_name);
  // The slot keeps the altitude the player stands at, as its step told it,
  // and the one the map is read at.
  double ground = std::nan("");
  for (const std::string& line : game_.lines())
    std::sscanf(line.c_str(), "- explore: the ground there is at %lf", &ground);
  EXPECT_NEAR(saved_number(game_, "z"), ground, 0.006);
  const double map_altitude = saved_number(game_, "map_altitude");
  EXPECT_TRUE(std::isfinite(map_altitude)) << map_altitude;
  if (!std::isnan(c.map_altitude)) {
    EXPECT_NEAR(map_altitude, c.map_altitude, 0.006);
  }
}

INSTANTIATE_TEST_SUITE_P(Slots, DemoContinue, testing::ValuesIn(odd_slots),
                         [](const testing::TestParamInfo<odd_slot>& info) { return std::string(info.param.name); });

}  // namespace
