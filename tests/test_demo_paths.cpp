// The demo's travellers, from the packed scripts over the packed vale: the
// carter takes the gateway route from the well into the field north of the
// vale, and the postman walks round the house by the tile path.
#include <gtest/gtest.h>

#include <string>

#include "area_fixture.h"
#include "log_capture.h"
#include "packed_data.h"
#include "world.h"

namespace {

class DemoPaths : public world_script_env {
 protected:
  void SetUp() override {
    world_script_env::SetUp();
    for (const char* name : {"world/vale/ground.altimap", "world/vale/house.stackmap"})
      write(name, packed_file("world", name));
    for (const char* name : {"house", "terrain", "demo_area", "demo_paths"}) {
      const std::string script = packed_file("data", std::string("game/") + name + ".lua");
      ASSERT_FALSE(script.empty()) << name;
      write(std::string("game/") + name + ".lua", script);
    }
    log_capture log;
    run("explore = {} include('house') include('terrain') include('demo_area') include('demo_paths') "
        "demo_area.open()");
    opening_ = log.text();
    vale = cur_world->find_area("vale");
    ASSERT_TRUE(vale);
  }
  void TearDown() override {
    for (const char* name : {"vale", "field"})
      if (ref<area> a = cur_world->find_area(name))
        for (const ref<sprite>& s : a->sprites) s->parent = nullptr;
    vale = ref<area>();
    world_script_env::TearDown();
  }
  // Frames until the line shows in the log; the frames it took, or -1.
  int frames_until(const std::string& line, int most) {
    log_capture log;
    for (int i = 0; i < most; ++i) {
      vale->update(nullptr, 0.05);
      run("explore.update(0.05)");
      if (log.text().find(line) != std::string::npos) return i;
    }
    return -1;
  }

  std::string opening_;
  ref<area> vale;
};

TEST_F(DemoPaths, TheCarterTakesTheRouteIntoTheFieldAndThePostmanGoesRoundTheHouse) {
  EXPECT_NE(opening_.find("- demo paths: the carter sets out from the well for the barn by vale "), std::string::npos)
      << opening_;
  EXPECT_NE(opening_.find(", field "), std::string::npos) << opening_;
  ASSERT_TRUE(vale->find_sprite("carter"));

  // The way round the house is longer than the ten tiles straight through it.
  const size_t round = opening_.find("- demo paths: round the house is ");
  ASSERT_NE(round, std::string::npos) << opening_;
  EXPECT_GT(std::stoi(opening_.substr(round + 33)), 11);

  EXPECT_GE(frames_until("- demo paths: the carter crossed from vale into field", 2000), 0);
  EXPECT_FALSE(vale->find_sprite("carter"));
  const ref<area> field = cur_world->find_area("field");
  ASSERT_TRUE(field);
  ASSERT_TRUE(field->find_sprite("carter"));
  EXPECT_GE(frames_until("- demo paths: the postman went round the house to its west side", 2000), 0);
}

}  // namespace
