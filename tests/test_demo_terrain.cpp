// The demo's ground as the build made it: the vale opened by the demo's
// own scripts over the packed ground altimap, with its hills and its pond.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "area_fixture.h"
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
  ASSERT_EQ(vale_->terrains.size(), 2u);
  const ref<terrain> ground = vale_->find_terrain("ground"), pond = vale_->find_terrain("pond");
  ASSERT_TRUE(ground && pond);
  EXPECT_TRUE(pond->transparent_flag && pond->blocking_flag);

  // Hills: the ground follows the generated altitudes, and the solid surface
  // with them wherever the ground stands above the water.
  int hills = 0, water = 0;
  for (int y = 0; y < 49; ++y)
    for (int x = 0; x < 49; ++x) {
      ASSERT_FLOAT_EQ(ground->get_altitude(x, y), static_cast<float>(stored(x, y))) << x << "," << y;
      const double solid = vale_->terrasurfs[0]->get_altitude(x, y);
      if (stored(x, y) < 0) {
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

  // The player starts on dry ground; the pond's middle is water, drawn over
  // the pond's bed, which shows through it.
  EXPECT_EQ(vale_->get_top_terrain_name(24, 2), "ground");
  EXPECT_LT(ground->get_altitude(24, 2), -0.3);
  EXPECT_EQ(eval("get_top_terrain('vale', 36, 34)"), "pond");
  EXPECT_TRUE(pond->points[36 + 49 * 34].on_top);
  EXPECT_TRUE(ground->points[36 + 49 * 34].on_top);
  EXPECT_TRUE(ground->points[24 + 49 * 2].on_top);
  EXPECT_FALSE(pond->points[24 + 49 * 2].on_top);
}

}  // namespace
