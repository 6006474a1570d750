// The demo's travellers, from the packed scripts over the packed vale: the
// carter takes the gateway route from the well into the field north of the
// vale, and the postman walks round the house by the tile path. The route is
// found on the packed gateway graph, or, in a transparent run without one, on
// the graph that saving the two areas builds. The areas' places likewise come
// from the packed files or are laid out by the scripts.
#include <gtest/gtest.h>

#include <string>

#include "area_fixture.h"
#include "log_capture.h"
#include "packed_data.h"
#include "util/commandline.h"
#include "util/filesys.h"
#include "world.h"

namespace {

class DemoPaths : public world_script_env, public testing::WithParamInterface<bool> {
 protected:
  bool transparent() const { return GetParam(); }
  void SetUp() override {
    const char* const args[] = {"marrowvale", "-transparent"};
    args_.parse(transparent() ? 2 : 1, args);
    the_commandline = &args_;
    for (const char* name : {"world/vale/ground.altimap", "world/vale/house.stackmap"})
      write(name, packed_file("world", name));
    // The packed graph and places, opened with the world and its areas; a
    // transparent run has none yet.
    if (!transparent())
      for (const char* name : {"world/gateways.dat", "world/vale/places.dat", "world/field/places.dat"})
        write(name, packed_file("world", name));
    world_script_env::SetUp();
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
    the_commandline = nullptr;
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

  commandline args_;
  std::string opening_;
  ref<area> vale;
};

TEST_P(DemoPaths, TheCarterTakesTheRouteIntoTheFieldAndThePostmanGoesRoundTheHouse) {
  // Only the loose files being worked on are saved.
  EXPECT_EQ(path_exists("world/field/ground.altimap"), transparent());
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

// The places the packed game opens the areas with are the ones the scripts
// lay out: saved again, either run's places give the packed files' bytes.
TEST_P(DemoPaths, TheAreasHaveThePlacesTheScriptsLayOut) {
  const struct {
    const char* area;
    size_t places;
  } areas[] = {{"vale", 3}, {"field", 1}};
  for (const auto& a : areas) {
    const ref<area> opened = cur_world->find_area(a.area);
    ASSERT_TRUE(opened) << a.area;
    EXPECT_EQ(opened->places.size(), a.places) << a.area;
    ASSERT_EQ(opened->save_places(), 0) << a.area;
    const std::string path = std::string("world/") + a.area + "/places.dat";
    const std::string packed = packed_file("world", path);
    EXPECT_FALSE(packed.empty()) << path;
    const std::string saved = read(path);
    EXPECT_TRUE(saved == packed) << path << ": " << saved.size() << " bytes saved, " << packed.size() << " packed";
  }
}

INSTANTIATE_TEST_SUITE_P(Graph, DemoPaths, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "SavedInATransparentRun" : "Packed");
                         });

}  // namespace
