// The area's ground: its terrains by name, the merged terrain surfaces kept
// in step with them, and the queries of where a body stands, steps and lands.
#include <cfloat>
#include <sstream>
#include <vector>

#include "area.h"
#include "util/loader.h"
#include "util/log.h"
#include "util/ofstream_atomic.h"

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

ref<terrain> area::get_top_terrain(int x, int y) const {
  if (!in_area(x, y)) return ref<terrain>();
  ref<terrain> top;
  double best = FLT_MAX;
  for (const ref<terrain>& t : terrains) {
    const double altitude = t->get_altitude(x, y);
    if (altitude < best) {
      best = altitude;
      top = t;
    }
  }
  return top;
}

std::string area::get_top_terrain_name(int x, int y) const {
  const ref<terrain> t = get_top_terrain(x, y);
  return t ? t->name : std::string();
}

double area::get_top_terrain_altitude(int x, int y) const {
  const ref<terrain> t = get_top_terrain(x, y);
  return t ? t->get_altitude(x, y) : 0;
}

bool area::get_top_terrain_blocking(int x, int y) const {
  const ref<terrain> t = get_top_terrain(x, y);
  return t && t->blocking_flag;
}

double area::get_top_terrain_cost(int x, int y) const {
  const ref<terrain> t = get_top_terrain(x, y);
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

int area::save_altimaps() {
  int result = 0;
  for (const ref<terrain>& t : terrains) {
    const std::string path = get_dir() + "/" + t->name + ".altimap";
    ofstream_atomic out(path, std::ios::out | std::ios::binary);
    if (!out) {
      log_line('*', "area save altimaps fatal: couldn't open ``", path, "''");
      result = -1;
      continue;
    }
    t->save_altimap(out);
    out.close();
    if (out.fail()) {
      log_line('*', "area save altimaps fatal: couldn't write ``", path, "''");
      result = -1;
    }
  }
  return result;
}
