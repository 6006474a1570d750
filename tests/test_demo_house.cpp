// The demo's house in the vale, as the build made it: the demo scripts open
// the area with the house's stackmap, its walls block, its door lets a
// walker in, and the player inside it is under a cut-away roof.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "area.h"
#include "area_fixture.h"
#include "util/fileglob.h"

namespace {

std::string packed(const std::string& archive, const std::string& name) {
  log_capture quiet;
  fileglob glob;
  std::vector<char> bytes;
  if (glob.open(std::string(MARROWVALE_SHARE_DIR) + "/" + archive, false) != 0 || glob.read(bytes, name) != 0)
    return "";
  return std::string(bytes.begin(), bytes.end());
}

class DemoHouse : public world_script_env {
 protected:
  void SetUp() override {
    world_script_env::SetUp();
    map_ = packed("world.glob", "world/vale/house.stackmap");
    ASSERT_FALSE(map_.empty());
    write("world/vale/house.stackmap", map_);
    for (const char* script : {"game/house.lua", "game/demo_area.lua"}) write(script, packed("data.glob", script));
    quietly("explore = {} include('house') include('demo_area') demo_area.open()");
    vale_ = cur_world->find_area("vale");
  }
  void TearDown() override {
    if (vale_)
      for (const ref<sprite>& s : vale_->sprites) s->parent = nullptr;
    vale_ = ref<area>();
    world_script_env::TearDown();
  }
  std::string map_;
  ref<area> vale_;
};

TEST_F(DemoHouse, WallsBlockTheDoorOpensAndTheRoofCutsAwayInside) {
  ASSERT_TRUE(vale_);
  ASSERT_TRUE(vale_->find_blockgrid("house"));
  EXPECT_EQ(eval("table.concat(blockgrid_get_stack('house', 33, 13), ',')"), "floor,air,air,air,glass,roof");
  EXPECT_EQ(eval("is_solid('vale', 31, 13, -1.0)"), "true") << "a wall";
  EXPECT_EQ(eval("is_solid('vale', 33, 13, -1.0)"), "false") << "the door";
  // From the ground a walker reaches the threshold (0.5 up) but not a wall top (3 up).
  EXPECT_EQ(vale_->blocksurf->get_nearest_altitude(33, 13, {}, 0), -0.5);
  EXPECT_EQ(vale_->blocksurf->get_nearest_altitude(31, 13, {}, 0), -3.0);

  ref<sprite> player = sprite::create(vale_.get(), "player", {{24.5, 2.5, 0}});
  vale_->add_sprite(player);
  EXPECT_EQ(eval("get_player_inside()"), "false");
  struct step {
    vecco<double, 3> at;
    bool inside;
  } walk[] = {{{{33.5, 14.5, 0}}, false}, {{{33.5, 13.5, -0.5}}, true}, {{{33.5, 10.5, -0.5}}, true}};
  for (const step& s : walk) {
    player->particle->p = s.at;
    EXPECT_EQ(eval("get_player_inside()"), s.inside ? "true" : "false") << s.at[1];
  }
  EXPECT_EQ(vale_->inside_altitude, -3.0) << "the roof's level 5 and everything above it go";
  EXPECT_EQ(vale_->find_blockgrid("house")->cut_level, 6);
}

TEST_F(DemoHouse, SavingTheValeKeepsTheHouseWhole) {
  ASSERT_TRUE(vale_);
  // Every stack of the house's rows, named.
  const char* const house_rows =
      "(function() local t = {} for r = 7, 14 do for c = 29, 37 do "
      "t[#t + 1] = table.concat(blockgrid_get_stack('house', c, r), ',') end end return table.concat(t, ';') end)()";
  const std::string before = eval(house_rows);
  EXPECT_NE(before.find("wall,wall,glass,wall,wall,roof"), std::string::npos);
  // Only what the save writes is there to read back.
  std::remove("world/vale/house.stackmap");
  quietly("area_save('vale')");
  vale_ = ref<area>();
  quietly("close_area('vale') clean_areas() demo_area.open()");
  vale_ = cur_world->find_area("vale");
  EXPECT_EQ(eval(house_rows), before) << "read back from the file the save wrote";
}

}  // namespace
