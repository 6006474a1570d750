/*
 * Merges two sources per cell: solidity copied from the block grids by a refresh, and barrier
 * counts raised and lowered between refreshes. The altitude queries walk both together through one
 * template that reports where a walker can stand, and differ only in which reported level they
 * keep. A resize must come first, since until then there are no cells and the queries answer 0. A
 * refresh rebuilds solidity but leaves the barrier counts alone.
 */
#include "blocksurf.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "blocklabel.h"
#include "util/log.h"

namespace {

// An unnamed barrier blocks everyone, even when the allowed set contains the empty name.
bool blocks(const std::string& barrier, const std::set<std::string>& allowed) {
  return barrier.empty() || allowed.count(barrier) == 0;
}

// Calls f(level) for each standing level of the cell, lowest first, until f
// returns false. Level top is never blocked, so there is always one.
template <typename F>
void for_each_standing(const blocksurf::cell& c, const std::set<std::string>& allowed, F f) {
  size_t barrier_height = 0;
  for (const auto& [barrier, counts] : c.barriers)
    if (blocks(barrier, allowed)) barrier_height = std::max(barrier_height, counts.size());
  const size_t top = std::max(c.solid.size(), barrier_height) + 1;
  auto blocked = [&](size_t i) {
    if (i < c.solid.size() && c.solid[i]) return true;
    for (const auto& [barrier, counts] : c.barriers)
      if (i < counts.size() && counts[i] != 0 && blocks(barrier, allowed)) return true;
    return false;
  };
  // Starting as blocked makes level 0 a standing level in an empty cell. With solid levels 0 and
  // 2, top is 4 and f gets 1 and 3; level 4 is free but lies over free level 3, so it is skipped.
  bool below_blocked = true;  // the ground
  for (size_t i = 0; i <= top; ++i) {
    const bool here = blocked(i);
    if (!here && below_blocked && !f(static_cast<long long>(i))) return;
    below_blocked = here;
  }
}

double altitude_of(long long level) { return -0.5 * static_cast<double>(level); }

}  // namespace

long long blocksurf::level_of(double z) {
  // Truncation goes toward zero: z = -1.3 gives 2.6 and level 2, while z = 0.3 gives -0.6 and
  // still level 0. Only from z = 0.5 upward in value do levels turn negative.
  const double level = std::trunc(z * -2);
  if (std::isnan(level)) return 0;
  // Far beyond any stack either way, and safe to convert.
  return static_cast<long long>(std::clamp(level, -1e15, 1e15));
}

void blocksurf::resize(int width, int height) {
  w = std::max(width, 0);
  h = std::max(height, 0);
  // Assigning fresh cells also drops every barrier count, so barriers must be counted again after
  // a resize.
  cells.assign(static_cast<size_t>(w) * h, cell());
}

void blocksurf::refresh(const std::vector<ref<blockgrid>>& grids) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) refresh_point(grids, x, y);
}

void blocksurf::refresh_point(const std::vector<ref<blockgrid>>& grids, int x, int y) {
  if (!in_grid(x, y)) {
    log_line('*', "blocksurf refresh point fatal: point ", x, ", ", y, " out of range");
    return;
  }
  cell& c = cells[static_cast<size_t>(x) + static_cast<size_t>(y) * w];
  c.solid.clear();
  for (const ref<blockgrid>& grid : grids) {
    // A grid of another size has no stack here.
    if (!grid || !grid->in_grid(x, y)) continue;
    const blockgrid::stack& s = grid->stack_at(x, y);
    for (size_t i = 0; i < s.size(); ++i) {
      const bool solid = !grid->is_block_walkthrough(s[i]);
      // Grids overlap in one cell: a level is solid if any grid blocks it, while its label is that
      // of the last grid reaching it.
      if (i < c.solid.size()) {
        if (solid) c.solid[i] = true;
      } else {
        // Here i equals the list's size, because i climbs by one from 0, so appending lands on the
        // right level.
        c.solid.push_back(solid);
      }
      if (c.labels.size() < i + 1) c.labels.resize(i + 1, 0);
      const int type = s[i].type;
      c.labels[i] = type >= 0 && type < static_cast<int>(grid->types.size()) ? grid->types[type].label : 0;
    }
  }
}

bool blocksurf::is_solid(int x, int y, double z) const {
  if (!in_grid(x, y)) return false;
  const cell& c = cells[static_cast<size_t>(x) + static_cast<size_t>(y) * w];
  const long long level = level_of(z);
  return level >= 0 && level < static_cast<long long>(c.solid.size()) && c.solid[static_cast<size_t>(level)];
}

// Callers check for empty cells first: with a zero width or height the clamp's bounds would be
// reversed, which is undefined.
const blocksurf::cell& blocksurf::clamped_cell(int x, int y) const {
  x = std::clamp(x, 0, w - 1);
  y = std::clamp(y, 0, h - 1);
  return cells[static_cast<size_t>(x) + static_cast<size_t>(y) * w];
}

int blocksurf::get_label(int x, int y, bool skip_air, double z) const {
  if (cells.empty()) return 0;
  const cell& c = clamped_cell(x, y);
  const long long level = level_of(z);
  if (level < 0 || level >= static_cast<long long>(c.labels.size())) return 0;
  if (!skip_air) return c.labels[static_cast<size_t>(level)];
  // Searches downward past air labels, so a point in the air gets the label of what lies beneath
  // it; 0 if only air is found.
  for (long long i = level; i >= 0; --i) {
    const int label = c.labels[static_cast<size_t>(i)];
    if (!blocklabel::is_label_air(label)) return label;
  }
  return 0;
}

double blocksurf::get_top_altitude(int x, int y, const std::set<std::string>& allowed) const {
  if (cells.empty()) return 0;
  long long highest = 0;
  for_each_standing(clamped_cell(x, y), allowed, [&](long long s) {
    // Levels arrive lowest first, so the last one written is the top.
    highest = s;
    return true;
  });
  return altitude_of(highest);
}

double blocksurf::get_nearest_altitude(int x, int y, const std::set<std::string>& allowed, double z) const {
  if (cells.empty()) return 0;
  // Also a cutoff: a standing level 1000 or more away is not taken, and if none is nearer the
  // result is 0.
  double best = 1000;
  long long nearest = -1;
  for_each_standing(clamped_cell(x, y), allowed, [&](long long s) {
    // Strictly nearer: of two levels equally near the lower one stays.
    const double d = std::abs(altitude_of(s) - z);
    if (d < best) {
      best = d;
      nearest = s;
    }
    return true;
  });
  return nearest < 0 ? 0 : altitude_of(nearest);
}

double blocksurf::get_drop_altitude(int x, int y, const std::set<std::string>& allowed, double z) const {
  if (cells.empty()) return 0;
  const long long start = level_of(z);
  long long landing = -1;
  for_each_standing(clamped_cell(x, y), allowed, [&](long long s) {
    // Levels above the start end the walk. From z = -1.2, level 2, with standing levels 1 and 3,
    // the walk stops at 3 and lands on 1, altitude -0.5.
    if (s > start) return false;
    landing = s;
    return true;
  });
  return landing < 0 ? 0 : altitude_of(landing);
}

void blocksurf::inc_barrier(int x, int y, int level, const std::string& label_name, const std::string& barrier_name) {
  if (!in_grid(x, y) || level < 0) return;
  if (level > max_barrier_level) {
    log_line('*', "blocksurf inc barrier fatal: level ", level, " above the highest level ", max_barrier_level,
             "; x = ", x, " y = ", y);
    return;
  }
  cell& c = cells[static_cast<size_t>(x) + static_cast<size_t>(y) * w];
  // Registered as not air, so a downward label search stops at the barrier.
  const int label = blocklabel::get_label_id(blocklabel::kind_barrier, label_name, false);
  const size_t at = static_cast<size_t>(level);
  if (c.labels.size() < at + 1) c.labels.resize(at + 1, 0);
  c.labels[at] = label;
  std::vector<int>& counts = c.barriers[barrier_name];
  if (counts.size() < at + 1) counts.resize(at + 1, 0);
  ++counts[at];
}

void blocksurf::dec_barrier(int x, int y, int level, const std::string& barrier_name) {
  if (!in_grid(x, y) || level < 0) return;
  // An unknown name gets an empty list here, which the size check below then reports.
  std::vector<int>& counts = cells[static_cast<size_t>(x) + static_cast<size_t>(y) * w].barriers[barrier_name];
  const size_t at = static_cast<size_t>(level);
  if (at >= counts.size()) {
    log_line('*', "blocksurf dec barrier fatal: z = ", level, " out of range; x = ", x, " y = ", y);
  } else if (counts[at] == 0) {
    // Refusing to go below zero matters because any nonzero count, negative too, would block the
    // level.
    log_line('*', "blocksurf dec barrier fatal: already zero at z = ", level, ", x = ", x, " y = ", y);
  } else {
    --counts[at];
  }
}

// Includes names whose counts have all returned to zero, since lowering a count does not erase its
// entry.
void blocksurf::get_barrier_sets(std::set<std::string>& names) const {
  for (const cell& c : cells)
    for (const auto& entry : c.barriers)
      if (!entry.first.empty()) names.insert(entry.first);
}
