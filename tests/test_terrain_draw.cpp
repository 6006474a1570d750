// Terrains drawn on Mesa, seen from straight above: one tile of a 4 x 4
// terrain is 16 x 16 pixels of the 64 x 64 window, row 0 at the top.
#include <gtest/gtest.h>

#include <vector>

#include "area.h"
#include "play.h"
#include "scene_window.h"
#include "terrain.h"
#include "terrain_fixture.h"
#include "terrasurf.h"

namespace {

class TerrainDraw : public SceneWindow {
 protected:
  void SetUp() override {
    SceneWindow::SetUp();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // x to the right, y downward, and a smaller z (higher ground) nearer.
    glOrtho(0, 4, 4, 0, 10, -10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }

  ref<terrain> make(int w, int h, const std::string& settings) { return maker_.make(w, h, settings); }

  // As the area does after its terrains change.
  static void refresh(const std::vector<ref<terrain>>& terrains, int w, int h) {
    terrasurf solid, visible;
    solid.resize(w, h);
    visible.resize(w, h);
    solid.refresh(terrains, terrasurf::mode_solid);
    for (const auto& t : terrains) t->refresh_points(solid);
    visible.refresh(terrains, terrasurf::mode_visible);
    for (const auto& t : terrains) t->refresh_mesh(visible);
  }

  // Pass 1 as the world sets it up: every drawn pixel marks stencil 1.
  static void render_pass(terrain& t, int pass) {
    rstate rs;
    rs.pass = pass;
    if (pass == 1) {
      glEnable(GL_STENCIL_TEST);
      glStencilFunc(GL_ALWAYS, 1, 1);
      glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    }
    if (pass == 3) glDepthMask(GL_FALSE);
    t.render(&rs, pass);
    glDisable(GL_STENCIL_TEST);
    glDepthMask(GL_TRUE);
  }

  // The pixel at the centre of a tile; rows counted from the top.
  static std::array<int, 3> tile(int col, int row) { return rgb(col * 16 + 8, 63 - (row * 16 + 8)); }
  static int tile_stencil(int col, int row) { return stencil(col * 16 + 8, 63 - (row * 16 + 8)); }

  terrain_maker maker_;
};

void expect_grey(const std::array<int, 3>& pixel, int grey, const char* where) {
  for (int c : pixel) EXPECT_NEAR(c, grey, 2) << where;
}

TEST_F(TerrainDraw, OpaqueTerrainShowsItsColoursInPassOneOnly) {
  // Two white columns at altitude -1, two grey ones at 0.
  ref<terrain> t = make(4, 4, "{init_altitude = 0, min_altitude = -1, max_altitude = 0}");
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 2; ++col) t->set_altitude(col, row, -1);
  refresh({t}, 4, 4);

  for (int pass : {0, 2, 3, 8, 10, 12}) render_pass(*t, pass);
  expect_grey(tile(0, 0), 0, "only pass 1 draws an opaque terrain");

  render_pass(*t, 1);
  expect_grey(tile(0, 0), 255, "white tile");
  expect_grey(tile(0, 2), 255, "white tile");
  expect_grey(tile(2, 1), 64, "grey tile");
  EXPECT_EQ(tile_stencil(2, 1), 1);
  // The fans stop at the last column and row of tiles.
  expect_grey(tile(3, 1), 0, "last column");
  expect_grey(tile(1, 3), 0, "last row");
  EXPECT_EQ(tile_stencil(3, 1), 0);
  EXPECT_FALSE(t->dirty);
}

TEST_F(TerrainDraw, TextureModulatesTheColours) {
  ref<terrain> t = make(4, 4, "{init_altitude = -1}");
  const unsigned char red[4] = {255, 0, 0, 255};
  t->texture = create_texture(red, 1, 1, GL_RGBA, true, false);
  refresh({t}, 4, 4);
  render_pass(*t, 1);
  const std::array<int, 3> p = tile(1, 1);
  EXPECT_NEAR(p[0], 255, 2);
  EXPECT_NEAR(p[1], 0, 2);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

TEST_F(TerrainDraw, TransparentTerrainBlendsInPassThree) {
  ref<terrain> t = make(4, 4, "{init_altitude = -1, transparent_flag = true, transparent_alpha = 0.5}");
  refresh({t}, 4, 4);
  render_pass(*t, 1);
  expect_grey(tile(1, 1), 0, "not in pass 1");
  render_pass(*t, 3);
  expect_grey(tile(1, 1), 128, "half of white over black");
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

TEST_F(TerrainDraw, ReflectionWritesItsStencilValueWithoutColour) {
  ref<terrain> t = make(4, 4, "{init_altitude = -1, reflection_flag = true, reflection_value = 2}");
  refresh({t}, 4, 4);
  render_pass(*t, 1);
  expect_grey(tile(1, 1), 0, "no colour");
  EXPECT_EQ(tile_stencil(1, 1), 2);
  EXPECT_EQ(tile_stencil(3, 3), 0);
  render_pass(*t, 3);
  expect_grey(tile(1, 1), 0, "an opaque reflection is not drawn again");

  // Transparent as well: the mask in pass 1, the surface over it in pass 3.
  glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  ref<terrain> water = make(4, 4,
                            "{init_altitude = -1, reflection_flag = true, reflection_value = 2,"
                            " transparent_flag = true, transparent_alpha = 0.5}");
  refresh({water}, 4, 4);
  render_pass(*water, 1);
  expect_grey(tile(1, 1), 0, "mask only");
  EXPECT_EQ(tile_stencil(1, 1), 2);
  render_pass(*water, 3);
  expect_grey(tile(1, 1), 128, "the surface over the mask");
}

TEST_F(TerrainDraw, TerrainsWithoutAMeshDrawNothing) {
  // Created but never refreshed: no mesh to read.
  ref<terrain> fresh = make(4, 4, "{init_altitude = -1}");
  render_pass(*fresh, 1);
  expect_grey(tile(1, 1), 0, "never refreshed");
  EXPECT_EQ(tile_stencil(1, 1), 0);

  ref<terrain> single = make(1, 1, "{init_altitude = -1}");
  refresh({single}, 1, 1);
  render_pass(*single, 1);
  expect_grey(tile(0, 0), 0, "one tile has no fan and no skirt");
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TerrainDraw, GroundUnderAnotherTerrainIsNotDrawn) {
  // The hill rises in columns 0 and 1, but its shore blend lowers column 1
  // (-0.25) below the ground (-0.5): it tops the ground in column 0 only,
  // and its fans reach one tile beyond.
  ref<terrain> ground = make(4, 4, "{init_altitude = -0.5, min_altitude = -1, max_altitude = 0}");
  ref<terrain> hill = make(4, 4, "{init_altitude = 0.5, min_altitude = -1, max_altitude = 0, min_color = 'ff0000'}");
  for (int row = 0; row < 4; ++row)
    for (int col = 0; col < 2; ++col) hill->set_altitude(col, row, -1);
  refresh({ground, hill}, 4, 4);
  render_pass(*hill, 1);
  const std::array<int, 3> red = tile(0, 1);
  EXPECT_NEAR(red[0], 255, 8);
  EXPECT_NEAR(red[1], 0, 8);
  EXPECT_EQ(tile_stencil(1, 1), 1) << "drawn one tile past the edge";
  expect_grey(tile(2, 1), 0, "the buried part of the hill");
  EXPECT_EQ(tile_stencil(2, 1), 0);
  render_pass(*ground, 1);
  expect_grey(tile(2, 1), 159, "ground at -0.5");
}

TEST_F(TerrainDraw, AreaDrawsEachTerrainUnderItsPickName) {
  ref<area> a(new area);
  a->init(maker_.lua_.L, "bay", {{4, 4}});
  maker_.lua_.push("{init_altitude = -1}");
  a->add_terrain(terrain::create(a.get(), "ground", 4, 4, maker_.lua_.L));
  maker_.lua_.push("{init_altitude = -1.5, transparent_flag = true, transparent_alpha = 0.5}");
  a->add_terrain(terrain::create(a.get(), "water", 4, 4, maker_.lua_.L));
  lua_pop(maker_.lua_.L, 2);
  a->refresh_terrasurfs();

  rstate rs;
  a->render(&rs, 1);
  expect_grey(tile(1, 1), 255, "the ground in pass 1");
  EXPECT_EQ(rs.pick_name, 101);
  a->render(&rs, 4);
  EXPECT_EQ(rs.pick_name, 101) << "terrains are walked in every pass";
  glDepthMask(GL_FALSE);
  a->render(&rs, 3);
  glDepthMask(GL_TRUE);
  // Grey water (its max colour, as max_altitude is its init altitude) at half alpha over the white ground.
  expect_grey(tile(1, 1), (64 + 255) / 2, "the water over it in pass 3");
}

TEST_F(TerrainDraw, BuildModeShowsStoredAltitudesAtOnce) {
  ref<terrain> t = make(4, 4, "{init_altitude = -1}");
  refresh({t}, 4, 4);
  t->set_altitude(1, 1, 0);
  // A red plane at -0.5 drawn after the terrain shows where the ground lies below it.
  auto probe = [&](int mode) {
    const int saved = cur_playmode;
    cur_playmode = mode;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    render_pass(*t, 1);
    glColor4f(1, 0, 0, 1);
    glBegin(GL_QUADS);
    glVertex3f(0, 0, -0.5f);
    glVertex3f(4, 0, -0.5f);
    glVertex3f(4, 4, -0.5f);
    glVertex3f(0, 4, -0.5f);
    glEnd();
    glDisable(GL_DEPTH_TEST);
    cur_playmode = saved;
  };
  probe(playmode_build);
  EXPECT_EQ(tile(1, 1), (std::array<int, 3>{255, 0, 0})) << "the edited point sank below the plane";
  expect_grey(tile(2, 2), 255, "the rest stands above it");
  probe(playmode_explore);
  expect_grey(tile(1, 1), 255, "the mesh waits for the next refresh");
  refresh({t}, 4, 4);
  probe(playmode_explore);
  EXPECT_EQ(tile(1, 1)[1], 0) << "refreshed";
}

}  // namespace
