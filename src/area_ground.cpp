// The area's ground: its terrains by name, the merged terrain surfaces kept
// in step with them, and the queries of where a body stands, steps and lands.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

#include "area.h"
#include "util/loader.h"
#include "util/log.h"
#include "util/luahelp.h"

void area::add_terrain(const ref<terrain>& t) {
  if (!t) return;
  terrains.push_back(t);
  const std::string path = get_dir() + "/" + t->name + ".altimap";
  if (!loader_instance || !loader_instance->exists(path)) return;
  std::vector<char> bytes;
  if (loader_instance->read(bytes, path) != 0) return;
  std::istringstream in(std::string(bytes.begin(), bytes.end()), std::ios::binary);
  t->load_altimap(in);
}

ref<terrain> area::find_terrain(const std::string& terrain_name) const {
  for (const ref<terrain>& t : terrains)
    if (t->name == terrain_name) return t;
  return ref<terrain>();
}

double area::get_altitude(const std::string& terrain_name, int x, int y) const {
  const ref<terrain> t = find_terrain(terrain_name);
  if (!t) {
    log_line('*', "area get altitude fatal: couldn't find terrain ``", terrain_name, "''");
    return 0;
  }
  return t->get_altitude(x, y);
}

void area::set_altitude(const std::string& terrain_name, int x, int y, double altitude) {
  if (!in_area(x, y)) return;
  const ref<terrain> t = find_terrain(terrain_name);
  if (!t) {
    log_line('*', "area set altitude fatal: couldn't find terrain ``", terrain_name, "''");
    return;
  }
  t->set_altitude(x, y, altitude);
  if (terrasurfs[0]) terrasurfs[0]->refresh_point(terrains, x, y, terrasurf::mode_solid);
  if (terrasurfs[1]) terrasurfs[1]->refresh_point(terrains, x, y, terrasurf::mode_visible);
}

void area::refresh_terrasurfs() {
  if (!terrasurfs[0] || !terrasurfs[1]) return;
  // The shore blend reads the solid surface; which mesh is on top, the visible one.
  terrasurfs[0]->refresh(terrains, terrasurf::mode_solid);
  for (const ref<terrain>& t : terrains) t->refresh_points(*terrasurfs[0]);
  terrasurfs[1]->refresh(terrains, terrasurf::mode_visible);
  for (const ref<terrain>& t : terrains) t->refresh_mesh(*terrasurfs[1]);
}

const terrain* area::top_terrain(int x, int y) const {
  if (!in_area(x, y)) return nullptr;
  const terrain* top = nullptr;
  double best = FLT_MAX;
  for (const ref<terrain>& t : terrains) {
    const double altitude = t->get_altitude(x, y);
    if (altitude < best) {
      best = altitude;
      top = t.get();
    }
  }
  return top;
}

ref<terrain> area::get_top_terrain(int x, int y) const {
  const terrain* top = top_terrain(x, y);
  for (const ref<terrain>& t : terrains)
    if (t.get() == top) return t;
  return ref<terrain>();
}

std::string area::get_top_terrain_name(int x, int y) const {
  const terrain* t = top_terrain(x, y);
  return t ? t->name : std::string();
}

double area::get_top_terrain_altitude(int x, int y) const {
  const terrain* t = top_terrain(x, y);
  return t ? t->get_altitude(x, y) : 0;
}

bool area::get_top_terrain_blocking(int x, int y) const {
  const terrain* t = top_terrain(x, y);
  return t && t->blocking_flag;
}

double area::get_top_terrain_cost(int x, int y) const {
  const terrain* t = top_terrain(x, y);
  return t ? t->step_factor : 1.0;
}

void area::get_terrain_fill_set(int x, int y, tile_set& result) const {
  const ref<terrain> start = get_top_terrain(x, y);
  std::vector<vecco<int, 2>> stack{{{x, y}}};
  tile_set visited;
  while (!stack.empty()) {
    const vecco<int, 2> tile = stack.back();
    stack.pop_back();
    if (!in_area(tile[0], tile[1]) || !visited.insert(tile).second) continue;
    if (get_top_terrain(tile[0], tile[1]) != start) continue;
    result.insert(tile);
    stack.push_back({{tile[0] + 1, tile[1]}});
    stack.push_back({{tile[0] - 1, tile[1]}});
    stack.push_back({{tile[0], tile[1] + 1}});
    stack.push_back({{tile[0], tile[1] - 1}});
  }
}

namespace {

// The tile of a coordinate, truncated toward zero; NaN and values beyond an
// int land outside every area.
int tile_of(double c) { return std::isnan(c) ? std::numeric_limits<int>::min() : luahelp::truncate_to_int(c); }

const std::set<std::string> no_barriers;

// The solid terrain surface's altitude at the tile.
double terrain_ground(const area& a, int x, int y) {
  return a.terrasurfs[0] ? a.terrasurfs[0]->get_altitude(x, y) : terrasurf::empty_altitude;
}

// The block surface's standing level nearest to z; 0 for none.
double block_nearest(const area& a, int x, int y, const std::set<std::string>& barriers, double z) {
  return a.blocksurf ? a.blocksurf->get_nearest_altitude(x, y, barriers, z) : 0;
}

}  // namespace

bool area::check_path_step(vecco<double, 3>& position, const std::set<std::string>& barriers) const {
  const int x = tile_of(position[0]), y = tile_of(position[1]);
  // The last column and row never pass.
  if (x < 0 || x >= size[0] - 1 || y < 0 || y >= size[1] - 1) return false;
  const double from = position[2];
  double ground = block_nearest(*this, x, y, barriers, from);
  if (ground == 0) {
    // No standing level (one at exactly 0 counts as none): the terrain decides.
    ground = terrain_ground(*this, x, y);
    position[2] = ground;
    if (get_top_terrain_blocking(x, y)) return false;
  } else {
    position[2] = ground;
  }
  return std::fabs(ground - from) <= 1.25;
}

double area::get_step_altitude(int x, int y, const std::set<std::string>& barriers, double z) const {
  // Two units above the asker: too high to step on.
  if (x < 0 || x > 48 || y < 0 || y > 48) return z - 2;
  const double block = block_nearest(*this, x, y, barriers, z);
  if (block != 0) return block;
  if (get_top_terrain_blocking(x, y)) return z - 2;
  return terrain_ground(*this, x, y);
}

void area::ground_altitude(const vecco<double, 3>& position, double& z) const {
  const int x = tile_of(position[0]), y = tile_of(position[1]);
  const double block = block_nearest(*this, x, y, no_barriers, z);
  if (block == 0) z = terrain_ground(*this, x, y);
}

double area::get_drop_altitude(const vecco<double, 3>& position) const {
  const int x = tile_of(position[0]), y = tile_of(position[1]);
  const double block = blocksurf ? blocksurf->get_drop_altitude(x, y, no_barriers, position[2] - 0.1) : 0;
  return block != 0 ? block : terrain_ground(*this, x, y);
}

double area::get_placement_altitude(int x, int y) const {
  if (!blocksurf) return 0;
  if (!player_inside) return blocksurf->get_top_altitude(x, y, no_barriers);
  double floor = 0;
  for (const ref<blockgrid>& grid : blockgrids)
    if (grid->inside) floor = std::min(floor, grid->get_floor_altitude(x, y));
  return blocksurf->get_nearest_altitude(x, y, no_barriers, floor);
}

vecco<double, 3> area::sense_barrier(int x, int y, int rx, int ry, double z) const {
  const vecco<double, 3> away{{1, 0, 0}};
  if (rx < 0 || ry < 0) return away;
  // Every tile of the window but the centre that fails the step test pulls
  // the sum toward the centre. Over the whole window those pulls cancel, so
  // the sum is the negated pull of the tiles that pass, and only tiles of
  // the area can pass: the walk stays inside the area, however wide the window.
  const long long x0 = std::max<long long>(0LL + x - rx, 0), x1 = std::min<long long>(0LL + x + rx, size[0] - 2LL);
  const long long y0 = std::max<long long>(0LL + y - ry, 0), y1 = std::min<long long>(0LL + y + ry, size[1] - 2LL);
  double sx = 0, sy = 0;
  for (long long j = y0; j <= y1; ++j)
    for (long long i = x0; i <= x1; ++i) {
      if (i == x && j == y) continue;
      vecco<double, 3> probe{{i + 0.5, j + 0.5, z}};
      if (!check_path_step(probe, no_barriers)) continue;
      sx -= static_cast<double>(x - i);
      sy -= static_cast<double>(y - j);
    }
  const double length = std::sqrt(sx * sx + sy * sy);
  if (length == 0) return away;
  return {{sx / length, sy / length, 0}};
}

int area::get_block_label(const vecco<double, 3>& position, bool skip_air) const {
  const int x = tile_of(position[0]), y = tile_of(position[1]);
  const int label = blocksurf ? blocksurf->get_label(x, y, skip_air, position[2]) : 0;
  if (label != 0) return label;
  return terrasurfs[0] ? terrasurfs[0]->get_label(x, y) : 0;
}
