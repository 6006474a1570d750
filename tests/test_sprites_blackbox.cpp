// The sprite functions in the real program: a harness script opens an area
// of its own, places sprites with movers and renderables, asks about them,
// writes what it saw and ends the game; after close_world every function
// refuses with a line and no result.
#include <gtest/gtest.h>

#include <string>

#include "blackbox/program_run.h"

namespace {

// The whole script runs inside one call of title_ui.update and ends with exit(), so no frame
// passes between its steps: the hen's warp has already happened, while the fox with its line mover
// is still at (4, 5).
TEST(SpritesBlackbox, AHarnessPlacesMovesAndAsksAboutSprites) {
  program_sandbox box;
  // The extra parentheses around the calls after close_world turn an empty result list into one
  // nil; tostring called with no value at all would raise an error.
  box.write_work_file("game/game.lua", R"(
    title_ui = {open = function() end, close = function() end}
    function title_ui.update(dt)
      local seen = {}
      local function note(...) seen[#seen + 1] = table.concat({...}, " ") end
      open_world()
      open_area("yard", 16, 16)
      world = {yard = {triggers = {}}}
      add_trigger("yard", "door", {type = "tile", center_x = 5, center_y = 6, event_type = "at_door"})
      add_sprite("yard", "hen", 1, 1, 0)
      add_sprite("yard", "fox", 4, 5, 0)
      -- A warp acts on the installing call; a line waits for the first frame.
      set_mover("yard", "hen", {type = "warp", x = 5.5, y = 6.5, z = 0, ignore_terrain = true, face_flag = true,
                                face_angle = 1})
      set_mover("yard", "fox", {type = "line", x = 9, y = 9, z = 0})
      set_renderable("yard", "fox", {type = "cube", radius_x = 0.5, radius_y = 0.5, radius_z = 0.5})
      local hen = get_sprite_particle("yard", "hen")
      local fox = get_sprite_particle("yard", "fox")
      note("hen", hen.p_x, hen.p_y, hen.face_angle)
      note("fox", fox.p_x, fox.p_y)
      note("distance", sprite_sprite_distance("yard", "fox", "hen"))
      local box = get_sprite_bounding_box("yard", "fox")
      note("box", box.ulc_x, box.brc_z)
      note("events", table.concat(scan_event_triggers("yard", "hen"), ","))
      del_sprite("yard", "fox")
      note("fox", tostring(has_sprite("yard", "fox")))
      close_world()
      note("after", tostring((has_sprite("yard", "hen"))), tostring((get_sprite_particle("yard", "hen"))))
      local out = io.open("observed.txt", "w")
      out:write(table.concat(seen, "\n"), "\n")
      out:close()
      exit()
    end
  )");
  program_result r = box.run({"-skip", "-transparent"});
  EXPECT_EQ(r.status, 0);
  // The hen is 1.5 from the fox in x and in y, so the distance is the square root of 4.5, printed
  // by Lua with 14 digits. The box is relative to the fox, not to the area, and the hen stands on
  // tile (5, 6), where the door's trigger answers.
  EXPECT_EQ(box.read_file(box.work() + "observed.txt"),
            "hen 5.5 6.5 1\n"
            "fox 4 5\n"
            "distance 2.1213203435596\n"
            "box -0.5 0.5\n"
            "events at_door\n"
            "fox false\n"
            "after nil nil\n");
  EXPECT_TRUE(r.has_line("* script has sprite fatal: no current world"));
  EXPECT_TRUE(r.has_line("* script get sprite particle fatal: no current world"));
}

}  // namespace
