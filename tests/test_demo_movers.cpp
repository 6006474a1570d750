// The demo's moving sprites, from the packed scripts: the vale's area is
// opened by its script over its packed ground and stepped frame by frame as
// the explore mode steps the current area, with the script's explore.update
// after each step.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "demo_vale_fixture.h"
#include "log_capture.h"

namespace {

class DemoMovers : public demo_vale_env {
 protected:
  void SetUp() override {
    demo_vale_env::SetUp();
    // Without the textures, which need a GL context to load.
    open_vale({"terrain", "demo_area", "demo_movers"},
              "explore = {} include('terrain') include('demo_area') include('demo_movers') demo_area.open()");
  }
  void frame(double dt) {
    vale->update(nullptr, dt);
    quietly("explore.update(" + std::to_string(dt) + ")");
  }
  const particle& body(const std::string& name) { return *vale->find_sprite(name)->particle; }
};

TEST_F(DemoMovers, EverySpriteHasItsLookAndMoves) {
  for (const char* name : {"wanderer", "dog", "crow", "boat"}) {
    const ref<sprite> s = vale->find_sprite(name);
    ASSERT_TRUE(s) << name;
    EXPECT_TRUE(s->renderable) << name;
    EXPECT_GT(s->radius, 0) << name;
    EXPECT_TRUE(s->mover) << name;
  }

  // The wanderer walks its line to the meadow end and turns back, on the
  // ground all the way; the dog keeps the distance it started at behind it; the crow
  // circles the well; the boat bobs on the pond.
  bool reached_far_end = false, turned_back = false;
  double boat_low = 1, boat_high = -1;
  double behind = -1;  // halfway back along the line, clear of a turn
  // The dog keeps the distance it started at, measured along the way walked.
  const double start_gap = std::sqrt(std::pow(body("wanderer").p[0] - body("dog").p[0], 2) +
                                     std::pow(body("wanderer").p[1] - body("dog").p[1], 2) +
                                     std::pow(body("wanderer").p[2] - body("dog").p[2], 2));
  for (int i = 0; i < 600; ++i) {
    frame(0.05);
    const particle& w = body("wanderer");
    const double to_far = std::hypot(w.p[0] - 14.5, w.p[1] - 10.5);
    if (to_far < 0.05) reached_far_end = true;
    if (reached_far_end && to_far > 1) turned_back = true;
    if (turned_back && to_far > 5 && behind < 0) {
      const particle& dog = body("dog");
      behind = std::hypot(w.p[0] - dog.p[0], w.p[1] - dog.p[1]);
    }
    EXPECT_NEAR(w.p[2], vale->get_drop_altitude({{w.p[0], w.p[1], -10}}), 1e-9) << i;
    boat_low = std::min(boat_low, body("boat").p[2]);
    boat_high = std::max(boat_high, body("boat").p[2]);
    EXPECT_LE(std::hypot(w.v[0], w.v[1]), 1.2 + 1e-9);
  }
  EXPECT_TRUE(reached_far_end);
  EXPECT_TRUE(turned_back);

  const particle& w = body("wanderer");
  EXPECT_LT(vale->get_drop_altitude({{w.p[0], w.p[1], -10}}), -0.3) << "the walk lies over the hills";
  EXPECT_GT(start_gap, 2);
  EXPECT_NEAR(behind, start_gap, 0.3);

  const particle& crow = body("crow");
  EXPECT_NEAR(std::hypot(crow.p[0] - 24.5, crow.p[1] - 24.5), 5, 0.5);
  EXPECT_NEAR(crow.p[2], -5, 1e-6);

  EXPECT_LT(boat_low, -0.05);
  EXPECT_GT(boat_high, 0.05);
  EXPECT_LE(boat_high - boat_low, 2 * (0.08 + 0.05) + 1e-9);
}

TEST_F(DemoMovers, MakingTheOpenAreaCurrentAgainLeavesItsMoversAlone) {
  for (int i = 0; i < 40; ++i) frame(0.05);
  const double x = body("wanderer").p[0];
  const ref<mover> line = vale->find_sprite("wanderer")->mover;
  quietly("demo_area.open()");
  EXPECT_EQ(vale->find_sprite("wanderer")->mover, line);
  EXPECT_EQ(body("wanderer").p[0], x);
}

TEST_F(DemoMovers, TheWandererWaitsForThePlayerInItsWayAndThenWalksOn) {
  const ref<sprite> player = vale->find_sprite("player");
  ASSERT_TRUE(player);
  const auto stand = [&](double x, double y) { player->particle->p = {{x, y, vale->get_drop_altitude({{x, y, -10}})}}; };
  const auto apart = [&] {
    const particle& w = body("wanderer");
    return std::hypot(w.p[0] - player->particle->p[0], w.p[1] - player->particle->p[1]);
  };
  log_capture captured;
  // The player one tile behind it on its line, where it came from: it walks on.
  {
    const particle& w = body("wanderer");
    const double ux = 14.5 - w.p[0], uy = 10.5 - w.p[1], length = std::hypot(ux, uy);
    stand(w.p[0] - ux / length, w.p[1] - uy / length);
  }
  for (int i = 0; i < 20; ++i) frame(0.05);
  EXPECT_GT(apart(), 1.6) << "waited for a player behind it";
  EXPECT_EQ(captured.text().find("waits for the player"), std::string::npos) << captured.text();

  // The player stands on the wanderer's line to the meadow.
  stand(19.5, 8.5);
  double closest = 100;
  for (int i = 0; i < 300; ++i) {
    frame(0.05);
    closest = std::min(closest, apart());
  }
  EXPECT_GT(closest, 0.6) << "walked into the player";
  EXPECT_LT(closest, 1.5) << "came up to the player";
  EXPECT_GT(body("wanderer").p[0], 19.5) << "went past the player";
  EXPECT_LT(std::hypot(body("wanderer").v[0], body("wanderer").v[1]), 0.05) << "stands and waits";

  // Once the player steps aside it walks on to the meadow's end.
  player->particle->p[1] = 6.5;
  bool reached_far_end = false;
  for (int i = 0; i < 300 && !reached_far_end; ++i) {
    frame(0.05);
    reached_far_end = std::hypot(body("wanderer").p[0] - 14.5, body("wanderer").p[1] - 10.5) < 0.05;
  }
  EXPECT_TRUE(reached_far_end);
  const std::string log = captured.text();
  EXPECT_NE(log.find("- demo movers: the wanderer waits for the player\n"), std::string::npos) << log;
  EXPECT_NE(log.find("- demo movers: the wanderer walks on\n"), std::string::npos) << log;
}

}  // namespace
