// The demo game's own area, run in the real program: its script opens the
// area with its places and triggers, saves it into the working folder in
// transparent mode, and a second opening restores it from those files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "area_fixture.h"
#include "blackbox/program_run.h"
#include "log_capture.h"
#include "packed_data.h"
#include "util/rawio.h"

namespace {

// The demo's script as the build packed it.
std::string packed_script(const std::string& name) { return packed_file("data", name); }

TEST(DemoArea, OpensSavesAndReopensFromItsFiles) {
  program_sandbox box;
  const std::string script = packed_script("game/demo_area.lua");
  ASSERT_FALSE(script.empty());
  box.write_work_file("game/demo_area.lua", script);
  box.write_work_file("game/ui_init.lua", "explore = {}");
  box.write_work_file("game/game.lua", R"(
    include("demo_area")
    local function seen(label)
      local places = get_places("vale")
      local names = {}
      for name, tiles in pairs(places) do names[#names + 1] = name .. "=" .. #tiles end
      table.sort(names)
      return label .. " " .. get_cur_area() .. " " .. table.concat(names, ",") ..
             " well:" .. tostring(check_place("vale", "well", 24.5, 24.5, 0))
    end
    demo_area.open()
    local first = seen("first")
    world.vale.data.visits = 41
    close_area("vale")
    clean_areas()
    demo_area.open()
    local out = io.open("observed.txt", "w")
    out:write(first, "\n", seen("again"), "\n", tostring(world.vale.data.visits), "\n")
    out:close()
    exit()
  )");
  program_result r = box.run({"-skip", "-windowed", "-res", "1024x768", "-transparent"});
  EXPECT_EQ(r.status, 0);
  // The meadow: a ring from 6 to 14 and its inside, 9 x 9 tiles.
  EXPECT_EQ(box.read_file(box.work() + "observed.txt"),
            "first vale gate=2,meadow=81,well=4 well:true\nagain vale gate=2,meadow=81,well=4 well:true\n42\n");
  EXPECT_TRUE(r.has_line("- demo area: vale is open with its places"));
  EXPECT_TRUE(r.has_line("- area save: saving places"));

  // The files it left: places.dat in its layout, the gateway graph, one table version.
  const std::string places = box.read_file(box.work() + "world/vale/places.dat");
  ASSERT_GE(places.size(), 8u);
  EXPECT_EQ(places.substr(0, 8), std::string("\x03\x00\x00\x00\x04\x00\x00\x00", 8));
  EXPECT_EQ(places.substr(8, 4), "well");
  EXPECT_EQ(places.size(), 4u + (8 + 4 + 4 * 24) + (8 + 4 + 2 * 24) + (8 + 6 + 81 * 24));
  EXPECT_FALSE(box.read_file(box.work() + "world/gateways.dat").empty());
  EXPECT_FALSE(box.read_file(box.work() + "world/vale/table_versions/0.dat").empty());
  // Saved once: the second opening read the places instead.
  EXPECT_EQ(box.read_file(box.work() + "world/vale/table_versions/1.dat"), "");
}

// The well's trigger through the script's own bookkeeping: one line each
// time the player walks in, none while the player stays.
class DemoAreaScript : public world_script_env {};

TEST_F(DemoAreaScript, TellsTheLogWhenThePlayerWalksIn) {
  write("game/demo_area.lua", packed_script("game/demo_area.lua"));
  quietly("explore = {} include('demo_area') demo_area.open()");
  ref<area> vale = cur_world->find_area("vale");
  ASSERT_TRUE(vale);
  ref<sprite> player = vale->find_sprite("player");
  ASSERT_TRUE(player);
  struct step {
    vecco<double, 3> at;
    const char* logged;
  } walk[] = {
      {{{24.5, 2.5, 0}}, ""},
      {{{25, 25, 0}}, "- demo area: the player entered at_well\n"},
      {{{25.5, 25.5, 0}}, ""},
      {{{30, 30, 0}}, ""},
      {{{26, 26, 0}}, "- demo area: the player entered at_well\n"},
      {{{24.2, 0.7, 0.3}}, "- demo area: the player entered at_gate\n"},
  };
  for (const step& s : walk) {
    player->particle->p = s.at;
    EXPECT_EQ(logged("explore.update(0.1)"), s.logged) << s.at[0] << " " << s.at[1];
  }
}

}  // namespace
