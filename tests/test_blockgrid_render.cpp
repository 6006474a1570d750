// A small house drawn on real Mesa: a 4 x 4 building of walls four levels
// high, a floor inside and a roof on top, seen from straight above.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "area.h"
#include "blockgrid.h"
#include "blockgrid_fixture.h"
#include "blocksurf.h"
#include "game.h"
#include "log_capture.h"
#include "lua_test_state.h"
#include "play.h"
#include "scene_window.h"
#include "util/loader.h"
#include "util/rstate.h"
#include "util/texture.h"

namespace {

using rgb_t = std::array<int, 3>;
const rgb_t black{0, 0, 0}, red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, yellow{255, 255, 0};

const char* const house_types = R"({
  air = {walkthrough_flag = true},
  wall = {},
  floor = {floor_flag = true},
  roof = {floor_flag = true},
  ghost = {invisible_flag = true},
})";

class BlockGridDraw : public SceneWindow {
 protected:
  void SetUp() override {
    SceneWindow::SetUp();
    if (HasFatalFailure()) return;
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glColor4f(1, 1, 1, 1);
  }
  void TearDown() override {
    cur_playmode = playmode_none;
    grid_ = ref<blockgrid>();
    glDisable(GL_DEPTH_TEST);
    SceneWindow::TearDown();
  }

  // Gives each named type a texture of one colour.
  void paint(const std::string& type, const rgb_t& c) {
    const unsigned char pixel[4] = {static_cast<unsigned char>(c[0]), static_cast<unsigned char>(c[1]),
                                    static_cast<unsigned char>(c[2]), 255};
    grid_->types[grid_->find_type(type)].texture = create_texture(pixel, 1, 1, GL_RGBA, true, false);
  }

  // Cells 3 to 6 in both directions: walls round the edge at levels 0 to 3,
  // a floor block at level 0 inside, a roof over all of it at level 4.
  void build_house(int size = 10) {
    grid_ = make_blockgrid(lua_.L, "bgd_house", size, size, house_types);
    for (int row = 3; row <= 6; ++row)
      for (int col = 3; col <= 6; ++col) {
        const bool edge = row == 3 || row == 6 || col == 3 || col == 6;
        if (edge)
          put_stack(*grid_, col, row, {"wall", "wall", "wall", "wall", "roof"});
        else
          put_stack(*grid_, col, row, {"floor", "air", "air", "air", "roof"});
      }
    paint("wall", green);
    paint("floor", blue);
    paint("roof", red);
  }

  // Looks straight down on (x, y) from 20 above the ground, +x to the right
  // of the picture and +y toward its bottom.
  void look_down(double x, double y, int pass = 1) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(x, y, -20, x, y, 0, 0, -1, 0);
    glGetDoublev(GL_MODELVIEW_MATRIX, rs_.modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, rs_.projection);
    rs_.compute_frustum();
    rs_.pass = pass;
  }
  void draw(int pass = 1) {
    rs_.pass = pass;
    grid_->render(&rs_);
  }

  lua_test_state lua_;
  ref<blockgrid> grid_;
  rstate rs_;
};

// Golden pixels: the middle of the house, its west wall, and open ground.
struct golden {
  int x, y;
  rgb_t colour;
};

void expect_pixels(const std::vector<golden>& points, const char* what) {
  for (const golden& g : points) {
    const std::array<int, 4> p = GlWindow::pixel(g.x, g.y);
    EXPECT_EQ((rgb_t{p[0], p[1], p[2]}), g.colour) << what << " at " << g.x << ", " << g.y;
  }
}

TEST_F(BlockGridDraw, TheRoofCutsAwayWhileThePlayerIsInside) {
  build_house();
  look_down(5, 5);
  draw();
  expect_pixels({{32, 32, red}, {26, 32, red}, {32, 38, red}, {8, 32, black}}, "outside");
  EXPECT_FALSE(grid_->dirty);

  // On the floor inside: feet at level 1, roof at level 4.
  ASSERT_TRUE(grid_->update_cutaway({{4.5, 4.5, -0.5}}));
  ASSERT_TRUE(grid_->dirty);
  look_down(5, 5);
  draw();
  expect_pixels({{32, 32, blue}, {26, 32, green}, {32, 38, green}, {8, 32, black}}, "inside");

  ASSERT_FALSE(grid_->update_cutaway({{0.5, 0.5, 0}}));
  look_down(5, 5);
  draw();
  expect_pixels({{32, 32, red}, {26, 32, red}}, "left again");
}

TEST_F(BlockGridDraw, TheShadowPassNeverRebuilds) {
  build_house();
  look_down(5, 5);
  draw();
  ASSERT_TRUE(grid_->update_cutaway({{4.5, 4.5, -0.5}}));
  look_down(5, 5);
  glColor4f(1, 1, 1, 1);
  draw(10);
  EXPECT_TRUE(grid_->dirty) << "the rebuild waits for the next pass";
  expect_pixels({{32, 32, {255, 255, 255}}}, "old roof, bare positions");
  look_down(5, 5);
  draw(1);
  EXPECT_FALSE(grid_->dirty);
  expect_pixels({{32, 32, blue}}, "rebuilt");
}

TEST_F(BlockGridDraw, ColourPickingDrawsThePickColourWithoutLight) {
  build_house();
  rs_.pick_name = 203;
  look_down(5, 5);
  glEnable(GL_LIGHTING);
  draw(12);
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING)) << "light back on afterwards";
  glDisable(GL_LIGHTING);
  expect_pixels({{32, 32, {203, 0, 0}}, {26, 32, {203, 0, 0}}, {8, 32, black}}, "colour picking");

  rs_.select_flag = true;
  look_down(5, 5);
  draw(12);
  expect_pixels({{32, 32, red}}, "selection picking draws the textured lists");
}

TEST_F(BlockGridDraw, SectionsOutsideTheViewAreNotDrawn) {
  build_house();
  look_down(5, 5);
  draw();
  // A view whose right-hand plane lies far beyond the house.
  const double planes[6][4] = {{1, 0, 0, -100}, {1, 0, 0, 10},  {0, 1, 0, 10},
                               {0, -1, 0, 10},  {0, 0, 1, 100}, {0, 0, -1, 100}};
  for (int p = 0; p < 6; ++p)
    for (int i = 0; i < 4; ++i) rs_.planes[p][i] = planes[p][i];
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  draw();
  expect_pixels({{32, 32, black}, {26, 32, black}}, "culled");
}

TEST_F(BlockGridDraw, SectionBoundsAndTheLastColumnsOfAnOddSize) {
  grid_ = make_blockgrid(lua_.L, "bgd_odd", 49, 49, house_types);
  put_stack(*grid_, 46, 47, {"air", "air", "wall"});
  put_stack(*grid_, 3, 4, {"air", "air", "roof"});
  paint("wall", yellow);
  look_down(46.5, 47.5);
  draw();
  expect_pixels({{32, 32, yellow}, {20, 32, black}}, "the cell in the last, part section");
  ASSERT_EQ(grid_->drawn_sections.size(), 2u);
  // The roof's section holds one block at level 2 of cell (3, 4).
  const blockgrid::block_section& roof = *grid_->types[grid_->find_type("roof")].sections[0];
  EXPECT_TRUE(roof.non_empty);
  EXPECT_EQ(roof.centre[0], 3.5);
  EXPECT_EQ(roof.centre[1], 4.5);
  EXPECT_EQ(roof.centre[2], -1.5);
  EXPECT_DOUBLE_EQ(roof.radius, std::sqrt(0.5));
  EXPECT_EQ(grid_->types[grid_->find_type("wall")].sections.size(), 25u);
}

TEST_F(BlockGridDraw, BuildModeDrawsTexturedTypesAsTheyAre) {
  build_house();
  put_stack(*grid_, 8, 5, {"ghost"});
  paint("ghost", yellow);
  cur_playmode = playmode_build;
  look_down(5, 5);
  draw();
  EXPECT_TRUE(grid_->drawn_sections.empty()) << "no sections in build mode";
  // (8, 5) lies right of the house at the ground's height.
  expect_pixels({{32, 32, red}, {45, 30, yellow}}, "build mode");
  cur_playmode = playmode_none;
  look_down(5, 5);
  draw();
  expect_pixels({{32, 32, red}, {45, 30, black}}, "invisible again");
}

TEST_F(BlockGridDraw, TheAreaDrawsItsGridsInTheirPassesUnderTheirPickNames) {
  area a;
  a.init(nullptr, "bgd_area", {{10, 10}});
  for (const char* name : {"bgd_a", "bgd_b"}) {
    grid_ = make_blockgrid(lua_.L, name, 10, 10, house_types);
    a.blockgrids.push_back(grid_);
  }
  put_stack(*a.blockgrids[0], 4, 5, {"wall"});
  put_stack(*a.blockgrids[1], 5, 5, {"wall"});
  grid_ = ref<blockgrid>();
  look_down(5, 5, 12);
  a.render(&rs_, 12);
  glDisable(GL_LIGHTING);
  expect_pixels({{30, 30, {200, 0, 0}}, {34, 30, {201, 0, 0}}}, "pass 12");
  for (int pass : {1, 10}) {
    look_down(5, 5);
    rs_.pass = pass;
    a.render(&rs_, pass);
    expect_pixels({{30, 30, {255, 255, 255}}, {34, 30, {255, 255, 255}}}, "untextured walls");
  }
  for (int pass : {0, 2, 3, 8}) {
    look_down(5, 5);
    rs_.pass = pass;
    a.render(&rs_, pass);
    expect_pixels({{30, 30, black}, {34, 30, black}}, "no grids in the other passes");
  }
}

// The demo's house as the build made it: its stackmap from world.glob read
// with the block types of the demo script, from data.glob.
TEST_F(BlockGridDraw, TheDemoHouseHasWallsADoorAndARoofThatCutsAway) {
  loader archives;
  ASSERT_EQ(archives.add_glob(std::string(MARROWVALE_SHARE_DIR) + "/data.glob"), 0);
  ASSERT_EQ(archives.add_glob(std::string(MARROWVALE_SHARE_DIR) + "/world.glob"), 0);
  loader* const saved = loader_instance;
  loader_instance = &archives;
  std::vector<char> script, map;
  ASSERT_EQ(archives.read(script, "game/house.lua"), 0);
  ASSERT_EQ(archives.read(map, "world/vale/house.stackmap"), 0);
  std::string error;
  ASSERT_TRUE(game::run_chunk(lua_.L, script, "house", error)) << error;
  lua_.run("house_types = house.types");
  log_capture log;
  lua_getglobal(lua_.L, "house_types");
  grid_ = blockgrid::create("house", 49, 49, lua_.L);
  lua_pop(lua_.L, 1);
  load_stackmap_bytes(*grid_, std::string(map.begin(), map.end()));
  loader_instance = saved;
  EXPECT_EQ(log.text(), "") << "every type of the file is known, every texture and texgen call works";

  EXPECT_EQ(stack_names(*grid_, 33, 13), (std::vector<std::string>{"floor", "air", "air", "air", "glass", "roof"}));
  blocksurf surf;
  surf.resize(49, 49);
  surf.refresh({grid_});
  // From the ground (z 0) a walker steps onto the door's threshold, not onto a wall.
  EXPECT_EQ(surf.get_nearest_altitude(33, 13, {}, 0), -0.5);
  EXPECT_EQ(surf.get_nearest_altitude(31, 13, {}, 0), -3.0);
  EXPECT_EQ(surf.get_nearest_altitude(33, 10, {}, -0.5), -0.5);

  look_down(33.5, 11);
  draw();
  const std::array<int, 4> roof = pixel(32, 32);
  EXPECT_GT(roof[0], 2 * roof[1]) << "red tiles";
  EXPECT_FALSE(grid_->update_cutaway({{20.5, 20.5, 0}}));
  ASSERT_TRUE(grid_->update_cutaway({{33.5, 10.5, -0.5}}));
  EXPECT_EQ(grid_->cut_level, 6);
  look_down(33.5, 11);
  draw();
  const std::array<int, 4> floor = pixel(32, 32);
  EXPECT_LT(floor[0], 2 * floor[1]) << "brown planks";
  EXPECT_GT(floor[0], floor[2]);
}

}  // namespace
