/*
 * Spreads the map over many frames: init classifies every tile once, and each update takes a few
 * tiles from a queue into a hidden map, then copies the part near the player into the shown one,
 * which get_rep writes as text. The queue, the visited marks and the hidden map carry over between
 * updates, so init comes first and the position is set before an update that should use it.
 */
#include "automap2.h"

#include <algorithm>
#include <cmath>

#include "area.h"
#include "automap.h"
#include "util/luahelp.h"

namespace {

constexpr int tiles_per_update = 30;
constexpr double restart_distance = 10.0;
constexpr int64_t window_reach = 15;

// A coordinate's tile, truncated toward zero (saturated; NaN gives 0).
int32_t tile_of(double v) { return luahelp::truncate_to_int(v); }

}  // namespace

void automap2::init(const ref<::area>& a, const std::string& rep, double alt) {
  area = a;
  altitude = alt;
  // A null area gives a 0 x 0 map, so the tile loop below never dereferences it.
  width = a ? std::max(0, a->size[0]) : 0;
  height = a ? std::max(0, a->size[1]) : 0;
  cell_count = width * height;
  visible.resize(static_cast<size_t>(cell_count), automap::unexplored);
  if (rep.size() == visible.size()) {
    for (size_t i = 0; i < rep.size(); ++i) {
      if (rep[i] == '.')
        visible[i] = automap::open;
      else if (rep[i] == 'X')
        visible[i] = automap::blocked;
      else if (rep[i] == '?')
        visible[i] = automap::unexplored;
    }
  } else {
    std::fill(visible.begin(), visible.end(), automap::unexplored);
  }
  classes.assign(visible.size(), automap::open);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      classes[static_cast<size_t>(x) + static_cast<size_t>(y) * width] = classify_tile(*a, x, y, altitude);
  revealed = visible;
  visited.assign(visible.size(), false);
}

void automap2::update(double) {
  const std::pair<int32_t, int32_t> here{tile_of(position[0]), tile_of(position[1])};
  if (pending.empty()) {
    origin = position;
    pending.push_back(here);
  } else {
    // The distance is taken from where the fill began, not from the last frame, so many small
    // steps add up to a restart.
    const double dx = position[0] - origin[0], dy = position[1] - origin[1], dz = position[2] - origin[2];
    if (std::sqrt(dx * dx + dy * dy + dz * dz) > restart_distance) {
      origin = position;
      pending.clear();
      pending.push_back(here);
    }
  }

  // Every tile taken counts, whatever becomes of it.
  for (int taken = 0; taken < tiles_per_update && !pending.empty(); ++taken) {
    const auto [x, y] = pending.front();
    pending.pop_front();
    // The player's own tile is queued unchecked, so the bounds are tested here; a width of 20 lets
    // x run from 0 to 17.
    if (x < 0 || x >= width - 2 || y < 0 || y >= height - 2) continue;
    const size_t at = static_cast<size_t>(x) + static_cast<size_t>(y) * width;
    if (visited[at]) continue;
    visited[at] = true;
    if (revealed[at] == automap::open) continue;
    revealed[at] = classes[at];
    if (revealed[at] != automap::open) continue;
    if (x > 0) pending.push_back({x - 1, y});
    if (x < width - 2) pending.push_back({x + 1, y});
    if (y > 0) pending.push_back({x, y - 1});
    if (y < height - 2) pending.push_back({x, y + 1});
  }

  // In 64 bits even a saturated tile can move by the reach without overflow. A player at x = 40 on
  // a wide map gets columns 25 to 54.
  const int64_t tx = here.first, ty = here.second;
  const int64_t c0 = std::max<int64_t>(0, tx - window_reach), c1 = std::min<int64_t>(width - 2, tx + window_reach);
  const int64_t r0 = std::max<int64_t>(0, ty - window_reach), r1 = std::min<int64_t>(height - 2, ty + window_reach);
  for (int64_t y = r0; y < r1; ++y)
    for (int64_t x = c0; x < c1; ++x) {
      const size_t at = static_cast<size_t>(x) + static_cast<size_t>(y) * width;
      visible[at] = revealed[at];
    }
}

std::string automap2::get_rep() const { return automap_rep(visible, static_cast<size_t>(cell_count)); }
