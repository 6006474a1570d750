#pragma once
// Terrains made from Lua settings text for the terrain and surface tests,
// without an area and without the loader (no textures are looked up).
#include <gtest/gtest.h>

#include <string>

#include "log_capture.h"
#include "lua_test_state.h"
#include "terrain.h"
#include "util/loader.h"

class terrain_maker {
 public:
  terrain_maker() : old_loader_(loader_instance) { loader_instance = nullptr; }
  ~terrain_maker() { loader_instance = old_loader_; }
  terrain_maker(const terrain_maker&) = delete;
  terrain_maker& operator=(const terrain_maker&) = delete;

  // settings: a Lua table constructor such as "{init_altitude = -2}".
  ref<terrain> make(int w, int h, const std::string& settings = "{}", const std::string& name = "ground") {
    lua_.push(settings);
    ref<terrain> t = terrain::create(nullptr, name, w, h, lua_.L);
    lua_pop(lua_.L, 1);
    return t;
  }
  // Stored altitudes row after row.
  static void set_rows(terrain& t, const std::vector<std::vector<double>>& rows) {
    for (size_t r = 0; r < rows.size(); ++r)
      for (size_t c = 0; c < rows[r].size(); ++c) t.set_altitude(int(c), int(r), rows[r][c]);
  }

  lua_test_state lua_;

 private:
  loader* old_loader_;
};
