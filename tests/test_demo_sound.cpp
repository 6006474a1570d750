// The demo's sound as the build made it: its scripts give the vale's walkers
// footsteps that follow the ground (grass, the stone yard, the house's wooden
// floor) and the crow its runs of bird calls, over the generated samples.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "area_fixture.h"
#include "packed_data.h"
#include "soundable_fixture.h"
#include "terrain.h"

namespace {

const char* const demo_samples[] = {"step/grass",   "step/stone",   "step/grit",   "step/wood",
                                    "birds/call_1", "birds/call_2", "birds/call_3"};

class DemoSound : public world_script_env, protected mixer_probe {
 protected:
  void SetUp() override {
    world_script_env::SetUp();
    start();
    write("world/vale/ground.altimap", packed_file("world", "world/vale/ground.altimap"));
    write("world/vale/house.stackmap", packed_file("world", "world/vale/house.stackmap"));
    for (const char* name :
         {"game/terrain.lua", "game/house.lua", "game/demo_area.lua", "game/demo_movers.lua", "game/demo_sound.lua"})
      write(name, packed_file("data", name));
    for (const char* name : demo_samples) {
      const std::string path = std::string("data/sound/") + name + ".wav";
      const std::string bytes = packed_file("data", path);
      ASSERT_FALSE(bytes.empty()) << path;
      write(path, bytes);
      ref<sample> s = loader_.load_sample(path);
      ASSERT_TRUE(s) << path;
      name_sample(s.get(), name);
    }
    // Without the textures, which need a GL context to load.
    opened_ = logged(
        "explore = {} include('terrain') include('house') include('demo_area') include('demo_movers') "
        "include('demo_sound') "
        "demo_area.open()");
    vale_ = cur_world->find_area("vale");
    ASSERT_TRUE(vale_);
  }
  void TearDown() override {
    vale_ = ref<area>();
    stop();
    world_script_env::TearDown();
  }
  // The sprite's frame as the area runs it, heard from where it stands.
  void update(sprite& s, double dt) {
    listener_.x = s.particle->p[0];
    listener_.y = s.particle->p[1];
    listener_.z = s.particle->p[2];
    s.update(&listener_, dt);
  }

  std::string opened_;
  ref<area> vale_;
};

// The lines of the text that contain the word.
std::string lines_with(const std::string& text, const std::string& word) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size() - 1;
    const std::string line = text.substr(at, end + 1 - at);
    if (line.find(word) != std::string::npos) out += line;
    at = end + 1;
  }
  return out;
}

TEST_F(DemoSound, TheWalkersStepsFollowTheGround) {
  EXPECT_EQ(lines_with(opened_, "footsteps"),
            "- demo sound: the player's footsteps follow the ground\n"
            "- demo sound: the wanderer's footsteps follow the ground\n");
  ASSERT_TRUE(vale_->find_sprite("wanderer") && vale_->find_sprite("wanderer")->soundable);
  ref<sprite> player = vale_->find_sprite("player");
  ASSERT_TRUE(player && player->soundable);
  const ref<terrain> ground = vale_->find_terrain("ground");
  ASSERT_TRUE(ground);

  struct place {
    double x, y, z;  // z NAN: on the ground of the tile
    const char* surface;
    std::vector<std::string> heard;
  } walk[] = {
      {20.5, 4.5, NAN, "grass", {"step/grass"}},
      {24.5, 2.5, NAN, "stone", {"step/stone", "step/grit"}},  // on the road
      {33.5, 10.5, -0.5, "wood", {"step/wood"}},               // on the house's floor
      {33.5, 15.5, NAN, "stone", {"step/stone", "step/grit"}},  // in the yard
      {28.5, 4.5, NAN, "grass", {"step/grass"}},
  };
  for (const place& at : walk) {
    const double z = std::isnan(at.z) ? ground->get_altitude(static_cast<int>(at.x), static_cast<int>(at.y)) : at.z;
    player->particle->p = {{at.x, at.y, z}};
    EXPECT_EQ(lines_with(logged("explore.update(0.5)"), "player"),
              std::string("- demo sound: the player's steps are on ") + at.surface + "\n")
        << at.surface;
    // A step every 0.45 s: each half second sounds one.
    for (int i = 0; i < 2; ++i) {
      update(*player, 0.5);
      EXPECT_EQ(take_names(), at.heard) << at.surface << " " << i;
      end_sounds();
    }
  }
}

// The road and the stone yard are drawn where the steps sound of stone: the
// stone lies over the grass on each of its tiles and under it on every tile
// around, where the steps are on grass, and the two part near the border
// between them (z grows downward).
TEST_F(DemoSound, TheRoadAndTheYardAreDrawnWhereTheStepsAreOnStone) {
  const ref<terrain> ground = vale_->find_terrain("ground");
  ASSERT_TRUE(ground);
  struct paving {
    const char* name;
    int x0, y0, x1, y1;  // the tiles looked at: the stone and more around it
    int tiles;
  } pavings[] = {
      {"yard", 27, 11, 39, 19, 15},
      {"road", 19, 0, 30, 27, 92},  // from the gate on the edge down to the well
  };
  auto step_at = [&](int x, int y) { return vale_->get_top_terrain(x, y)->step_sample; };
  for (const paving& pave : pavings) {
    const ref<terrain> stone_terrain = vale_->find_terrain(pave.name);
    ASSERT_TRUE(stone_terrain) << pave.name;
    ASSERT_EQ(stone_terrain->mesh.size(), ground->mesh.size());
    // How far the stone lies over the grass at a mesh vertex, which counts
    // half tiles (negative: under it).
    auto over = [&](int j, int i) {
      const size_t at = static_cast<size_t>(j) + static_cast<size_t>(i) * stone_terrain->mesh_columns();
      return ground->mesh[at].z - stone_terrain->mesh[at].z;
    };
    int stone = 0, grass = 0;
    for (int y = pave.y0; y <= pave.y1; ++y)
      for (int x = pave.x0; x <= pave.x1; ++x) {
        const bool paved = step_at(x, y) == "stone";
        if (paved) {
          ++stone;
          EXPECT_EQ(vale_->get_top_terrain_name(x, y), pave.name) << x << "," << y;
        } else {
          ++grass;
          EXPECT_EQ(step_at(x, y), "grass") << x << "," << y;
        }
        const double on_top = paved ? 1 : -1;  // stone drawn on top, or grass
        const int j = 2 * x + 1, i = 2 * y + 1;
        const double centre = over(j, i);
        EXPECT_GT(on_top * centre, 0.02) << (paved ? "grass" : "stone") << " on top at " << x << "," << y;
        // From the stone's side: where the surfaces cross between this centre,
        // the side's middle and the next centre (each piece straight), in
        // tiles from the border.
        if (!paved || centre <= 0) continue;
        for (const auto& d : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
          if (y + d.second < 0 || step_at(x + d.first, y + d.second) == "stone") continue;
          const double mid = over(j + d.first, i + d.second), next = over(j + 2 * d.first, i + 2 * d.second);
          const double part = mid > 0 ? 0.5 * mid / (mid - next) : 0.5 * mid / (centre - mid);
          EXPECT_LT(std::fabs(part), 1.0 / 3) << pave.name << ": stone and grass part " << part
                                              << " tiles off the border at " << x << "," << y << " toward "
                                              << d.first << "," << d.second;
        }
      }
    EXPECT_EQ(stone, pave.tiles) << pave.name;
    EXPECT_GT(grass, 60) << pave.name;
  }
}

TEST_F(DemoSound, TheCrowSingsRunsOfCallsAndThenAgain) {
  EXPECT_NE(opened_.find("- demo sound: the crow sings\n"), std::string::npos) << opened_;
  ref<sprite> crow = vale_->find_sprite("crow");
  ASSERT_TRUE(crow && crow->soundable);

  // A run: two calls, three of the third call in a row, a last call; then it
  // rests four seconds and sings again.
  std::vector<std::string> heard;
  std::string log;
  int run_ended = 0, again = 0;
  for (int frame = 1; frame <= 200; ++frame) {  // 10 s
    update(*crow, 0.05);
    for (const std::string& name : take_names()) heard.push_back(name);
    end_sounds();
    if (!run_ended && crow->is_soundable_finished()) run_ended = frame;
    const std::string line = lines_with(logged("explore.update(0.05)"), "crow");
    if (!line.empty() && !again) again = frame;
    log += line;
  }
  ASSERT_GE(heard.size(), 6u);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(heard[i].rfind("birds/call_", 0), 0u) << i << " " << heard[i];
  EXPECT_EQ(std::vector<std::string>(heard.begin() + 2, heard.begin() + 5),
            std::vector<std::string>(3, "birds/call_3"));
  EXPECT_GT(run_ended, 80);  // past its 4.5 s of waits
  EXPECT_EQ(log, "- demo sound: the crow sings again\n");
  EXPECT_EQ(again, run_ended + 80);
  EXPECT_GT(heard.size(), 6u) << "the new run has begun";
}

}  // namespace
