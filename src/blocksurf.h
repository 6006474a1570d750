#pragma once
// The walkability of an area's block grids: for every tile and block level
// whether a grid has a solid block there, which block label is there, and
// how many barriers of each name stand there. Level i is the slice from
// altitude -0.5 (i + 1) to -0.5 i; a walker on level i stands at -0.5 i.
// A standing level is a free level over a blocked one; below level 0 lies
// the ground, which always counts as blocked.
//
// Altitude queries answer 0 where there is no standing level: the area then
// asks the terrain surface.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "blockgrid.h"
#include "util/ref.h"
#include "util/tracer.h"

class blocksurf {
 public:
  // Barriers above this level are refused: their counts would need lists that long.
  static constexpr int max_barrier_level = 10000;

  struct cell {
    std::vector<bool> solid;                           // as high as the highest stack at the last refresh
    std::vector<int> labels;                           // grows as needed, 0 where nothing was written
    std::map<std::string, std::vector<int>> barriers;  // counts per level; entries stay
  };

  TRACED_CLASS(blocksurf);
  int w = 0, h = 0;
  std::vector<cell> cells;  // w * h, index x + y * w

  void resize(int w, int h);
  void refresh(const std::vector<ref<blockgrid>>& grids);
  void refresh_point(const std::vector<ref<blockgrid>>& grids, int x, int y);

  bool is_solid(int x, int y, double z) const;
  int get_label(int x, int y, bool skip_air, double z) const;
  double get_top_altitude(int x, int y, const std::set<std::string>& allowed) const;
  double get_nearest_altitude(int x, int y, const std::set<std::string>& allowed, double z) const;
  double get_drop_altitude(int x, int y, const std::set<std::string>& allowed, double z) const;

  void inc_barrier(int x, int y, int level, const std::string& label_name, const std::string& barrier_name);
  void dec_barrier(int x, int y, int level, const std::string& barrier_name);
  void get_barrier_sets(std::set<std::string>& names) const;
  // The barrier names counted at the tile's cell (the nearest cell outside
  // the grid, as the altitude queries take it), each visited in byte order.
  template <typename F>
  void for_each_barrier_name(int x, int y, F f) const {
    if (cells.empty()) return;
    for (const auto& entry : clamped_cell(x, y).barriers)
      if (!entry.first.empty()) f(entry.first);
  }

  // The level an altitude lies in: the integer part of z * -2.
  static long long level_of(double z);

 private:
  bool in_grid(int x, int y) const { return x >= 0 && x < w && y >= 0 && y < h; }
  const cell& clamped_cell(int x, int y) const;
  // The standing levels of a cell for a walker who may pass `allowed`, lowest first.
  std::vector<long long> standing_levels(const cell& c, const std::set<std::string>& allowed) const;
};
