/*
 * Builds small terrains from Lua settings, merges them into a terrasurf and reads back an altitude
 * and a terrain label for chosen tiles. The smallest altitude takes a tile, since smaller means
 * higher ground. Solid and visible modes differ in which terrains count and which altitude is
 * read, so the overlapping terrains get values that lead to a different winner in each mode.
 */
#include <gtest/gtest.h>

#include "terrain_fixture.h"
#include "terrasurf.h"

namespace {

class Terrasurf : public testing::Test {
 protected:
  terrain_maker maker_;
  // Render altitudes as the stored ones: no bump, smoothing or shore to think about.
  ref<terrain> make(int w, int h, const std::string& settings, const std::string& name) {
    ref<terrain> t = maker_.make(w, h, settings, name);
    for (terrain::point& p : t->points) p.render_altitude = p.altitude;
    return t;
  }
  static terrasurf surface(const std::vector<ref<terrain>>& terrains, int w, int h, int mode) {
    terrasurf s;
    s.resize(w, h);
    s.refresh(terrains, mode);
    return s;
  }
};

TEST_F(Terrasurf, SolidAndVisibleModesOnOverlappingTerrains) {
  ref<terrain> ground = make(3, 2, "{init_altitude = 0.5}", "ground");
  ref<terrain> water = make(3, 2, "{init_altitude = -0.2, transparent_flag = true}", "water");
  ref<terrain> rock = make(3, 2, "{init_altitude = 0, solid_offset = 0.3}", "rock");
  // Point 5 of a terrain 3 wide is column 2, row 1 (1 * 3 + 2). Solid mode must not follow this
  // change: -0.6 + 0.3 would be -0.3 and beat the water's -0.2, which the edited surface below
  // still expects there.
  rock->points[5].render_altitude = -0.6f;
  const std::vector<ref<terrain>> all{ground, water, rock};

  const terrasurf solid = surface(all, 3, 2, terrasurf::mode_solid);
  const terrasurf visible = surface(all, 3, 2, terrasurf::mode_visible);
  for (int col = 0; col < 3; ++col) {
    // Solid: water at -0.2 beats rock at 0 + 0.3 and ground at 0.5.
    EXPECT_FLOAT_EQ(solid.get_altitude(col, 0), -0.2f);
    EXPECT_EQ(solid.get_label(col, 0), water->label);
    // Visible: water does not count; rock shows its render altitude, without the offset.
    EXPECT_FLOAT_EQ(visible.get_altitude(col, 0), 0);
    EXPECT_EQ(visible.get_label(col, 0), rock->label);
  }
  EXPECT_FLOAT_EQ(visible.get_altitude(2, 1), -0.6f);

  // Equal values: the terrain added first keeps the tile.
  ref<terrain> twin = make(3, 2, "{init_altitude = 0.5}", "twin");
  const terrasurf tie = surface({ground, twin}, 3, 2, terrasurf::mode_solid);
  EXPECT_EQ(tie.get_label(1, 1), ground->label);
  const terrasurf tie_reversed = surface({twin, ground}, 3, 2, terrasurf::mode_solid);
  EXPECT_EQ(tie_reversed.get_label(1, 1), twin->label);

  // One tile recomputed after an edit; the others keep their last refresh.
  terrasurf edited = surface(all, 3, 2, terrasurf::mode_solid);
  ground->set_altitude(1, 1, -3);
  // This second edit gets no refresh_point of its own, so tile (2, 1) must go on reading the
  // water's -0.2.
  ground->set_altitude(2, 1, -3);
  edited.refresh_point(all, 1, 1, terrasurf::mode_solid);
  // Column 7 is outside the surface and must be ignored. Clamped as reads are, it would land on
  // (2, 1) and pick up the -3.
  edited.refresh_point(all, 7, 1, terrasurf::mode_solid);
  EXPECT_FLOAT_EQ(edited.get_altitude(1, 1), -3);
  EXPECT_EQ(edited.get_label(1, 1), ground->label);
  EXPECT_FLOAT_EQ(edited.get_altitude(2, 1), -0.2f);
}

TEST_F(Terrasurf, UncoveredTilesReadTenWithLabelZero) {
  const terrasurf none = surface({}, 2, 2, terrasurf::mode_solid);
  // An altitude of 12 is larger than the 10 of an uncovered tile, so this terrain never wins a
  // tile and the surface reads as if it had no terrains.
  ref<terrain> deep = make(2, 2, "{init_altitude = 12}", "deep");
  const terrasurf below = surface({deep}, 2, 2, terrasurf::mode_visible);
  for (const terrasurf* s : {&none, &below})
    for (int k = 0; k < 4; ++k) {
      EXPECT_FLOAT_EQ(s->get_altitude(k % 2, k / 2), 10);
      EXPECT_EQ(s->get_label(k % 2, k / 2), 0);
    }
  // A surface without tiles has nothing to clamp onto.
  for (auto [w, h] : {std::pair{0, 0}, {0, 4}, {4, 0}}) {
    const terrasurf empty = surface({deep}, w, h, terrasurf::mode_solid);
    EXPECT_FLOAT_EQ(empty.get_altitude(0, 0), 10);
    EXPECT_EQ(empty.get_label(-1, 2), 0);
  }
}

TEST_F(Terrasurf, PositionsOutsideReadTheNearestBorderTile) {
  ref<terrain> t = make(4, 5, "{init_altitude = 0}", "ground");
  // Each tile gets its own value, so a reading tells which tile it came from: (11, 5) clamps to
  // (3, 4) and gives -(3 + 40) = -43.
  for (int row = 0; row < 5; ++row)
    for (int col = 0; col < 4; ++col) t->set_altitude(col, row, -(col + 10 * row));
  const terrasurf s = surface({t}, 4, 5, terrasurf::mode_solid);
  EXPECT_FLOAT_EQ(s.get_altitude(-5, 3), s.get_altitude(0, 3));
  EXPECT_FLOAT_EQ(s.get_altitude(0, 3), -30);
  EXPECT_FLOAT_EQ(s.get_altitude(4 + 7, 5), -43);
  EXPECT_FLOAT_EQ(s.get_altitude(2, -1), -2);
}

}  // namespace
