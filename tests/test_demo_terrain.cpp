// The demo's ground as the build made it: the vale opened by the demo's
// own scripts over the packed ground altimap, with its hills and its pond.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "area_fixture.h"
#include "blackbox/program_run.h"
#include "packed_data.h"
#include "world.h"

namespace {

class DemoTerrain : public world_script_env {
 protected:
  void SetUp() override {
    world_script_env::SetUp();
    altimap_ = packed_file("world", "world/vale/ground.altimap");
    ASSERT_EQ(altimap_.size(), 12u + 8u * 49 * 49);
    write("world/vale/ground.altimap", altimap_);
    // Without the textures, which need a GL context to load.
    for (const char* name : {"game/terrain.lua", "game/demo_area.lua"}) write(name, packed_file("data", name));
    quietly("explore = {} include('terrain') include('demo_area') demo_area.open()");
    vale_ = cur_world->find_area("vale");
    ASSERT_TRUE(vale_);
  }
  void TearDown() override {
    vale_.release();
    world_script_env::TearDown();
  }
  // The generator's altitude of a tile.
  double stored(int x, int y) const {
    double z;
    std::memcpy(&z, altimap_.data() + 12 + 8 * (x + 49 * y), 8);
    return z;
  }
  std::string altimap_;
  ref<area> vale_;
};

TEST_F(DemoTerrain, TheValeHasHillsAroundABlockingPond) {
  ASSERT_EQ(vale_->terrains.size(), 3u);
  const ref<terrain> ground = vale_->find_terrain("ground"), pond = vale_->find_terrain("pond");
  ASSERT_TRUE(ground && pond && vale_->find_terrain("road"));
  EXPECT_TRUE(pond->transparent_flag && pond->blocking_flag);

  // Hills: the ground follows the generated altitudes, and the solid surface
  // with them wherever the ground stands above the water; the road, four
  // tiles wide from the gate down to the well, lies a little above it.
  int hills = 0, water = 0, road = 0;
  for (int y = 0; y < 49; ++y)
    for (int x = 0; x < 49; ++x) {
      ASSERT_FLOAT_EQ(ground->get_altitude(x, y), static_cast<float>(stored(x, y))) << x << "," << y;
      const double solid = vale_->terrasurfs[0]->get_altitude(x, y);
      if (x >= 23 && x <= 26 && y >= 1 && y <= 23) {
        ++road;
        EXPECT_EQ(vale_->get_top_terrain_name(x, y), "road") << x << "," << y;
        EXPECT_LT(solid, stored(x, y)) << x << "," << y;
        EXPECT_GT(solid, stored(x, y) - 0.5) << x << "," << y;
      } else if (stored(x, y) < 0) {
        EXPECT_FLOAT_EQ(solid, static_cast<float>(stored(x, y)));
        EXPECT_EQ(vale_->get_top_terrain_name(x, y), "ground");
        ++hills;
      } else {
        EXPECT_FLOAT_EQ(solid, 0);
        EXPECT_TRUE(vale_->get_top_terrain_blocking(x, y));
        ++water;
      }
    }
  EXPECT_GT(hills, 49 * 49 * 9 / 10);
  EXPECT_GT(water, 20);
  EXPECT_EQ(road, 92);

  // The player starts on the road over dry ground; the pond's middle is
  // water, drawn over the pond's bed, which shows through it.
  EXPECT_EQ(eval("get_top_terrain('vale', 24, 2)"), "road");
  EXPECT_LT(ground->get_altitude(24, 2), -0.3);
  EXPECT_EQ(eval("get_top_terrain('vale', 36, 34)"), "pond");
  EXPECT_TRUE(pond->points[36 + 49 * 34].on_top);
  EXPECT_TRUE(ground->points[36 + 49 * 34].on_top);
  EXPECT_TRUE(ground->points[20 + 49 * 2].on_top);
  EXPECT_FALSE(pond->points[20 + 49 * 2].on_top);
}

// Water is drawn exactly where walking is refused: the ground of a refused
// tile is drawn under the water's surface at 0 and the pond on top of it,
// while an open tile beside one is drawn clearly above the water, so no
// sliver of ground lies level with it (z grows downward).
TEST_F(DemoTerrain, ThePondIsDrawnOverTheTilesItRefuses) {
  const ref<terrain> ground = vale_->find_terrain("ground"), pond = vale_->find_terrain("pond");
  ASSERT_TRUE(ground && pond);
  int refused = 0, shore = 0;
  for (int y = 0; y < 49; ++y)
    for (int x = 0; x < 49; ++x) {
      const terrain::point& drawn = ground->points[static_cast<size_t>(x + 49 * y)];
      if (vale_->get_top_terrain_blocking(x, y)) {
        ++refused;
        EXPECT_GT(drawn.render_altitude, 0.1) << "ground drawn over the water at " << x << "," << y;
        EXPECT_TRUE(pond->points[static_cast<size_t>(x + 49 * y)].on_top) << x << "," << y;
        continue;
      }
      bool by_water = false;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          by_water = by_water || vale_->get_top_terrain_blocking(std::clamp(x + dx, 0, 48), std::clamp(y + dy, 0, 48));
      if (!by_water) continue;
      ++shore;
      EXPECT_LT(drawn.render_altitude, -0.1) << "open shore drawn at the water's level at " << x << "," << y;
    }
  EXPECT_GT(refused, 20);
  EXPECT_GT(shore, 12);
}

// The real program walks the vale's ground from the road to the pond's middle
// along row 34 and logs the height at which something comes to rest on
// each tile, with the top terrain and whether it blocks.
TEST(DemoTerrainRun, GroundHeightsFollowTheHillsDownToThePond) {
  program_sandbox box;
  const std::string altimap = packed_file("world", "world/vale/ground.altimap");
  ASSERT_EQ(altimap.size(), 12u + 8u * 49 * 49);
  box.write_work_file("world/vale/ground.altimap", altimap);
  for (const char* name :
       {"game/terrain.lua", "game/demo_area.lua", "data/terrain/grass.png", "data/terrain/water.png"})
    box.write_work_file(name, packed_file("data", name));
  box.write_work_file("game/ui_init.lua", "explore = {}");
  box.write_work_file("game/game.lua", R"(
    include("terrain")
    include("demo_area")
    demo_area.open()
    for x = 20, 36 do
      TRACE(string.format("walk: %d %s %.3f %s", x, get_top_terrain("vale", x, 34),
                          get_drop_altitude("vale", x + 0.5, 34.5, -10),
                          tostring(get_top_terrain_blocking("vale", x, 34))))
    end
    exit()
  )");
  const program_result r = box.run({"-skip", "-windowed", "-res", "800x600", "-transparent"});
  EXPECT_EQ(r.status, 0);
  int dry = 0;
  for (int x = 20; x <= 36; ++x) {
    double stored;
    std::memcpy(&stored, altimap.data() + 12 + 8 * (x + 49 * 34), 8);
    const bool water = stored >= 0;
    dry += !water;
    char line[128];
    std::snprintf(line, sizeof line, "- walk: %d %s %.3f %s", x, water ? "pond" : "ground",
                  water ? 0.0 : static_cast<float>(stored), water ? "true" : "false");
    EXPECT_TRUE(r.has_line(line)) << line;
  }
  EXPECT_GT(dry, 5) << "the walk starts on the hills";
  EXPECT_LT(dry, 17) << "and ends in the pond";
}

}  // namespace
