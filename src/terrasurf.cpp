/*
 * Keeps for each tile the smallest altitude among a list of terrains, which is the highest ground,
 * and the label of the terrain that gave it. resize() must come first; refresh() then fills the
 * grid through refresh_point(), which also serves to update a single tile. Reads outside the grid
 * take the nearest tile.
 */
#include "terrasurf.h"

#include <algorithm>

#include "terrain.h"

void terrasurf::resize(int w_, int h_) {
  w = std::max(w_, 0);
  h = std::max(h_, 0);
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  altitudes.assign(n, 0.0f);
  labels.assign(n, 0);
}

void terrasurf::refresh(const std::vector<ref<terrain>>& terrains, int mode) {
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) refresh_point(terrains, col, row, mode);
}

// Where no terrain lies below empty_altitude, the tile keeps that value and label 0. With solid
// heights of -2 and 1, the -2 wins and its label is stored.
void terrasurf::refresh_point(const std::vector<ref<terrain>>& terrains, int col, int row, int mode) {
  if (col < 0 || col >= w || row < 0 || row >= h) return;
  float best = empty_altitude;
  int label = 0;
  for (const ref<terrain>& t : terrains) {
    if (!t) continue;
    float value;
    if (mode == mode_visible) {
      if (t->transparent_flag) continue;
      value = static_cast<float>(t->get_render_altitude(col, row));
    } else {
      value = static_cast<float>(t->get_altitude(col, row) + t->solid_offset);
    }
    // Strictly lower: of equal altitudes the terrain added first keeps the tile.
    if (value < best) {
      best = value;
      label = t->label;
    }
  }
  const size_t at = static_cast<size_t>(col) + static_cast<size_t>(row) * static_cast<size_t>(w);
  altitudes[at] = best;
  labels[at] = label;
}

int terrasurf::clamped_index(int col, int row) const {
  if (w <= 0 || h <= 0) return -1;
  col = std::clamp(col, 0, w - 1);
  row = std::clamp(row, 0, h - 1);
  return col + row * w;
}

double terrasurf::get_altitude(int col, int row) const {
  const int at = clamped_index(col, row);
  return at < 0 ? empty_altitude : altitudes[static_cast<size_t>(at)];
}

int terrasurf::get_label(int col, int row) const {
  const int at = clamped_index(col, row);
  return at < 0 ? 0 : labels[static_cast<size_t>(at)];
}
