// The demo's walking keys, from the packed scripts: the vale's area opened
// by its script over its packed ground, the explore mode's key handlers
// called as the engine calls them, and its update stepped frame by frame.
// The story, the menu and the title are left out.
#include <gtest/gtest.h>

#include <string>

#include "demo_vale_fixture.h"

namespace {

class DemoExplore : public demo_vale_env {
 protected:
  void SetUp() override {
    demo_vale_env::SetUp();
    open_vale({"terrain", "demo_area", "demo_explore"},
              "explore = {} title = {new_game = function() end} demo_story = {step = function() end}"
              " demo_menu = {is_open = function() return false end, update = function() end}"
              " include('terrain') include('demo_area') include('demo_explore') demo_area.open()");
    ASSERT_TRUE(vale && vale->find_sprite("player"));
  }
  const particle& player() { return *vale->find_sprite("player")->particle; }
  void key(const std::string& name, bool down) {
    quietly(std::string(down ? "explore.keydown('" : "explore.keypressed('") + name + "')");
  }
  // The way the held walk's next step goes: "east", "south"..., or "none"
  // when it takes none within a second of the vale's time.
  std::string next_step() {
    const double x = player().p[0], y = player().p[1];
    for (int frame = 0; frame < 20; ++frame) {
      quietly("explore.update(0.05)");
      const double dx = player().p[0] - x, dy = player().p[1] - y;
      if (dx > 0.5) return "east";
      if (dx < -0.5) return "west";
      if (dy > 0.5) return "south";
      if (dy < -0.5) return "north";
    }
    return "none";
  }
};

TEST_F(DemoExplore, OfTheWalkingKeysHeldTheLastPressedLeads) {
  // On the road below the gate, open ground all round.
  vale->find_sprite("player")->particle->p = {{24.5, 4.5, vale->get_drop_altitude({{24.5, 4.5, -10}})}};
  key("DOWN", true);
  EXPECT_EQ(next_step(), "south");
  key("RIGHT", true);
  EXPECT_EQ(player().p[0], 25.5) << "a key steps at once as it goes down";
  EXPECT_EQ(next_step(), "east");
  EXPECT_EQ(next_step(), "east");
  key("RIGHT", false);
  EXPECT_EQ(next_step(), "south");
  key("DOWN", false);
  EXPECT_EQ(next_step(), "none");
}

}  // namespace
