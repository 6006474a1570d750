#pragma once
// Areas drawn as text for the navigation tests: one character per tile, row
// after row (y grows downward), on a ground terrain at altitude 0.
//   '.' open ground        '#' a blocking wall
//   '^' ground at -1.5, too high to step onto from 0
//   'm' mud at -0.25: walkable, step cost 3
//   'l' a lowland at -1.0: walkable from 0, and 1.0 lower
// The last column and row of an area never pass the path step, so a map's
// walkable part is all but its last column and row.
#include <lua.hpp>
#include <string>
#include <vector>

#include "area.h"
#include "area_fixture.h"
#include "terrain.h"

class nav_test_env : public area_test_env {
 protected:
  ref<area> make_area(const std::string& name, const std::vector<std::string>& rows) {
    const int h = static_cast<int>(rows.size()), w = h ? static_cast<int>(rows[0].size()) : 0;
    ref<area> a(new area);
    a->init(L, name, {{w, h}});
    log_capture quiet;
    a->get_dir();
    add_terrain(*a, "ground", "{init_altitude = 0}");
    add_terrain(*a, "wall", "{init_altitude = 5, blocking_flag = true}");
    add_terrain(*a, "ledge", "{init_altitude = 5}");
    add_terrain(*a, "mud", "{init_altitude = 5, step_factor = 3}");
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) switch (rows[y][x]) {
          case '#':
            a->set_altitude("wall", x, y, -1);
            break;
          case '^':
            a->set_altitude("ledge", x, y, -1.5);
            break;
          case 'm':
            a->set_altitude("mud", x, y, -0.25);
            break;
          case 'l':
            a->set_altitude("ground", x, y, 1.0);
            break;
        }
    a->refresh_terrasurfs();
    return a;
  }

  ref<terrain> add_terrain(area& a, const std::string& name, const std::string& settings) {
    luaL_dostring(L, ("return " + settings).c_str());
    ref<terrain> t = terrain::create(&a, name, a.size[0], a.size[1], L);
    lua_pop(L, 1);
    a.add_terrain(t);
    return t;
  }

  // A path as "(x,y,z) (x,y,z) ...", positions in the default six-digit format.
  static std::string shown(const std::vector<vecco<double, 3>>& path) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    for (size_t i = 0; i < path.size(); ++i)
      out << (i ? " " : "") << "(" << path[i][0] << "," << path[i][1] << "," << path[i][2] << ")";
    return out.str();
  }
};
