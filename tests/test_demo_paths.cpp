// The demo's travellers, from the packed scripts over the packed vale: the
// carter takes the gateway route from the well into the field north of the
// vale once the story lets it go, and the postman walks round the house by
// the tile path. The route is found on the packed gateway graph, or, in a
// transparent run without one, on the graph that saving the two areas
// builds. The areas' places likewise come from the packed files or are laid
// out by the scripts. The story is a stand-in whose step the test sets, and
// the north gate a bare sprite whose openness the stand-in for the props
// keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "area_fixture.h"
#include "log_capture.h"
#include "packed_data.h"
#include "particle.h"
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
    run("explore = {} story_step = 'meet_guide' gate_open = 0"
        " demo_story = {steps = {'meet_guide', 'well', 'windmill', 'house', 'return'},"
        "               step = function() return story_step end}"
        " demo_props = {open_gate = function(area, open) gate_open = open end}"
        " include('house') include('terrain') include('demo_area') include('demo_paths')"
        " demo_area.open() add_sprite('vale', 'north_gate', 25, 0.7, 0)");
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
  // `each` looks at every frame.
  int frames_until(
      const std::string& line, int most, const std::function<void()>& each = [] {}) {
    log_capture log;
    for (int i = 0; i < most; ++i) {
      vale->update(nullptr, 0.05);
      run("explore.update(0.05)");
      each();
      if (log.text().find(line) != std::string::npos) return i;
    }
    return -1;
  }
  particle& body(const char* name) { return *vale->find_sprite(name)->particle; }
  void stand_player(double x, double y) { body("player").p = {{x, y, vale->get_drop_altitude({{x, y, -10}})}}; }

  commandline args_;
  std::string opening_;
  ref<area> vale;
};

TEST_P(DemoPaths, TheCarterTakesTheRouteIntoTheFieldAndThePostmanGoesRoundTheHouse) {
  // Only the loose files being worked on are saved.
  EXPECT_EQ(path_exists("world/field/ground.altimap"), transparent());
  EXPECT_NE(opening_.find("- demo paths: the route from the well to the barn is vale "), std::string::npos) << opening_;
  EXPECT_NE(opening_.find(", field "), std::string::npos) << opening_;

  // The way round the house is longer than the ten tiles straight through it.
  const size_t round = opening_.find("- demo paths: round the house is ");
  ASSERT_NE(round, std::string::npos) << opening_;
  EXPECT_GT(std::stoi(opening_.substr(round + 33)), 11);

  // The carter sets out on the story's step of the well only: before it, it
  // waits; after it, it went to the barn long ago.
  const struct {
    const char* step;
    const char* carter;
  } before[] = {{"meet_guide", "waiting"}, {"windmill", "gone"}, {"house", "gone"}, {"return", "gone"}};
  for (const auto& b : before) {
    quietly(std::string("story_step = '") + b.step + "'");
    EXPECT_EQ(frames_until("- demo paths: the carter sets out", 20), -1) << b.step;
    EXPECT_FALSE(vale->find_sprite("carter")) << b.step;
    EXPECT_EQ(eval("demo_paths.carter()"), b.carter) << b.step;
  }
  quietly("story_step = 'well'");
  stand_player(30.5, 3.5);  // off the road
  EXPECT_EQ(frames_until("- demo paths: the carter sets out from the well for the barn by vale ", 1), 0);
  ASSERT_TRUE(vale->find_sprite("carter"));
  EXPECT_EQ(eval("demo_paths.carter()"), "on the way");

  EXPECT_GE(frames_until("- demo paths: the carter crossed from vale into field", 2000), 0);
  EXPECT_FALSE(vale->find_sprite("carter"));
  EXPECT_EQ(eval("demo_paths.carter()"), "gone");
  const ref<area> field = cur_world->find_area("field");
  ASSERT_TRUE(field);
  ASSERT_TRUE(field->find_sprite("carter"));
  EXPECT_GE(frames_until("- demo paths: the postman went round the house to its west side", 2000), 0);
}

// The carter keeps two steps clear of the player standing on its way, up the
// road and at the gate's mouth, and goes on once the player steps away; the
// north gate swings open as it nears, stands open while it passes through
// and shuts behind it.
TEST_P(DemoPaths, TheCarterWaitsForThePlayerInItsWayAndPassesTheGateOpenForIt) {
  quietly("story_step = 'well'");
  bool shut_while_far = true, open_while_passing = true;
  double nearest = 100;
  const auto look = [&] {
    const double open = std::stod(eval("gate_open"));
    const ref<sprite> carter = vale->find_sprite("carter");
    if (!carter) return;
    const particle& c = *carter->particle;
    nearest = std::min(nearest, std::hypot(c.p[0] - body("player").p[0], c.p[1] - body("player").p[1]));
    if (c.p[1] > 6.5) shut_while_far = shut_while_far && open == 0;
    if (c.p[1] < 1.5) open_while_passing = open_while_passing && open == 1;
  };
  for (const double y : {12.5, 2.5}) {
    stand_player(24.5, y);
    ASSERT_GE(frames_until("- demo paths: the carter waits for the player to step out of its way", 2000, look), 0) << y;
    // It stands two steps short of the player as long as the player stays.
    EXPECT_EQ(frames_until("- demo paths: the carter goes on", 100, look), -1) << y;
    const particle& c = body("carter");
    EXPECT_DOUBLE_EQ(c.p[0], 24.5) << y;
    EXPECT_DOUBLE_EQ(c.p[1], y + 2) << y;
  }
  EXPECT_TRUE(eval("gate_open") == "1") << "the gate opens for the carter waiting near it";
  stand_player(22.5, 2.5);
  EXPECT_EQ(frames_until("- demo paths: the carter goes on", 1, look), 0);
  ASSERT_GE(frames_until("- demo paths: the carter crossed from vale into field", 2000, look), 0);
  EXPECT_GE(nearest, 1.99) << "the carter came up to the player";
  EXPECT_TRUE(shut_while_far);
  EXPECT_TRUE(open_while_passing);
  EXPECT_GE(frames_until("- demo paths: the north gate is shut", 100), 0);
  EXPECT_EQ(eval("gate_open"), "0");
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
