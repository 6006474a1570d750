#pragma once
// The demo's vale opened by the demo's own scripts, as the build packed
// them, over its packed ground: for tests of the scripts without a window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "area_fixture.h"
#include "packed_data.h"
#include "world.h"

class demo_vale_env : public world_script_env {
 protected:
  // Writes the ground and the scripts (game/<name>.lua), then runs `chunk`,
  // which opens the vale, and finds the vale.
  void open_vale(const std::vector<std::string>& scripts, const std::string& chunk) {
    write("world/vale/ground.altimap", packed_file("world", "world/vale/ground.altimap"));
    for (const std::string& name : scripts) {
      const std::string script = packed_file("data", "game/" + name + ".lua");
      ASSERT_FALSE(script.empty()) << name;
      write("game/" + name + ".lua", script);
    }
    quietly(chunk);
    vale = cur_world->find_area("vale");
    ASSERT_TRUE(vale);
  }

  ref<area> vale;
};
