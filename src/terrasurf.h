#pragma once
// The merged ground of an area's terrains: per tile the lowest altitude (the
// highest ground, as z grows downward) among the terrains and the block label
// of the terrain that gives it. An area keeps two: the solid surface (mode 0,
// stored altitude plus solid offset, every terrain) that the ground queries
// read, and the visible surface (mode 1, render altitudes, transparent
// terrains left out) that decides which terrain's mesh is on top.
#include <vector>

#include "util/ref.h"
#include "util/tracer.h"

class terrain;

class terrasurf {
 public:
  TRACED_CLASS(terrasurf);

  static constexpr int mode_solid = 0;
  static constexpr int mode_visible = 1;
  // The altitude of a tile that no terrain covers.
  static constexpr float empty_altitude = 10;

  int w = 0;
  int h = 0;
  std::vector<float> altitudes;  // row-major, col + row * w
  std::vector<int> labels;       // 0 where no terrain gave the altitude

  virtual ~terrasurf() = default;

  // Every tile at altitude 0 with label 0; a negative size counts as 0.
  void resize(int w, int h);
  // Every tile, from the terrains in the area's order.
  void refresh(const std::vector<ref<terrain>>& terrains, int mode);
  // One tile; nothing for a tile outside the surface.
  void refresh_point(const std::vector<ref<terrain>>& terrains, int col, int row, int mode);

  // Positions outside read the nearest border tile. A surface without tiles
  // reads as uncovered ground: altitude 10, label 0.
  double get_altitude(int col, int row) const;
  int get_label(int col, int row) const;

 private:
  // The index of the border tile nearest to (col, row); -1 without tiles.
  int clamped_index(int col, int row) const;
};
