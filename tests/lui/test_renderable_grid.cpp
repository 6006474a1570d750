// The grid and automap UI renderables.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include "log_capture.h"
#include "lui/renderable.h"
#include "lui/renderable_automap.h"
#include "lui/renderable_grid.h"
#include "lui/renderable_icon.h"
#include "ui_gl.h"

namespace {

// Helpers for looking inside automaps: map() reaches the fields of one made from Lua, and texels()
// turns its texture into a string that can be compared with the map's own rows.
class UiGridLooks : public UiGl {
 protected:
  // The cast is unchecked, so the renderable must have been made with type 'automap'.
  static lui::renderable_automap& map(const ref<lui::renderable>& r) {
    return *static_cast<lui::renderable_automap*>(r.get());
  }
  // The texels of a map's texture, one character a texel: '.' open, 'X'
  // wall, '?' unknown, '0' transparent, '*' anything else.
  static std::string texels(const lui::renderable_automap& m) {
    // The texture is square, side texels each way, so the string has side characters a row,
    // including the padding past the map. Reading it needs the GL context and leaves the map's
    // texture bound.
    std::vector<unsigned char> pixels(m.side * m.side * 4);
    glBindTexture(GL_TEXTURE_2D, m.texture->gl_name);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::string out;
    for (size_t i = 0; i < pixels.size(); i += 4) {
      const unsigned char* p = &pixels[i];
      // Exact bytes of a cell's colour and alpha; a map given other colours shows up as '*', or as
      // '0' when the four channels are zero.
      if (p[0] == 97 && p[1] == 108 && p[2] == 181 && p[3] == 178)
        out += '.';
      else if (p[0] == 199 && p[1] == 207 && p[2] == 255 && p[3] == 178)
        out += 'X';
      else if (p[0] == 122 && p[1] == 124 && p[2] == 140 && p[3] == 110)
        out += '?';
      else
        out += p[0] + p[1] + p[2] + p[3] == 0 ? '0' : '*';
    }
    return out;
  }
};

TEST_F(UiGridLooks, CellsMustFillTheGrid) {
  const std::string cell = "{type = 'automap', rep_size_x = 4, rep_size_y = 4}";
  std::string five =
      "{type = 'grid', cell_size_x = 10, cell_size_y = 20, grid_size_x = 3, grid_size_y = 2.7, renderables = {";
  // The list is left open after its trailing comma, which Lua allows, so that a sixth cell can be
  // appended further down.
  for (int i = 0; i < 5; ++i) five += cell + ",";
  ref<lui::renderable> short_grid = make(five + "}}");
  // The 2.7 rows are cut to 2, giving 3 * 10 by 2 * 20. That needs six cells, one more than there
  // are.
  EXPECT_EQ(short_grid->get_size().x, 30);
  EXPECT_EQ(short_grid->get_size().y, 40);
  log_capture log;
  // A grid short of cells draws none of them, and reports it again at each render.
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(feedback([&] { short_grid->render(); }).empty());
  EXPECT_EQ(log.take(),
            "* renderable grid fatal: grid size (3,2) out of range 5\n"
            "* renderable grid fatal: grid size (3,2) out of range 5\n");

  // Six definitions, the fourth unknown: that cell stays blank.
  ref<lui::renderable> grid = make(five + "{type = 'gizmo'}}}");
  EXPECT_EQ(log.take(),
            "* generate renderable fatal: unknown type ``gizmo''\n"
            "! renderable grid lua init warning: couldn't initialize element 6, will render as empty\n");
  // The unknown type was written last, as element 6 counting from 1. The swap puts its blank at
  // index 3, the start of the second row, to show that a blank in the middle doesn't shift the
  // cells after it.
  std::swap(static_cast<lui::renderable_grid*>(grid.get())->cells[3],
            static_cast<lui::renderable_grid*>(grid.get())->cells[5]);
  owner_at owner(2, 3);
  grid->set_owner(&owner);
  auto q = quads(feedback([&] { grid->render(); }));
  ASSERT_EQ(q.size(), 5u);
  // Row by row from the owner's corner; the blank cell is column 0 of row 1.
  const double corners[5][2] = {{2, 3}, {12, 3}, {22, 3}, {12, 23}, {22, 23}};
  // A cell's corner is the owner's plus column * 10 and row * 20, so index 4 of the list, column 2
  // of row 1, is at 2 + 20, 3 + 20. Taking the smallest x and y makes the order of a quad's
  // corners irrelevant.
  for (int i = 0; i < 5; ++i) {
    double x0 = 1e9, y0 = 1e9;
    for (const vertex& v : q[i]) x0 = std::min(x0, v.x), y0 = std::min(y0, v.y);
    EXPECT_NEAR(x0, corners[i][0], 1e-3) << i;
    EXPECT_NEAR(y0, corners[i][1], 1e-3) << i;
  }
  EXPECT_EQ(log.text(), "");
  // A depth of 1 is the base matrix alone, so rendering must pop what it pushes, past a blank cell
  // too.
  GLint depth = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 1);
}

TEST_F(UiGridLooks, CellsHaveNoOwner) {
  ref<lui::renderable> grid = make(R"({type = 'grid', grid_size_x = 2, renderables = {
      {type = 'box'}, {type = 'icon', icon_texture = 'atlas.png', blink_time = 1}}})");
  auto* g = static_cast<lui::renderable_grid*>(grid.get());
  ASSERT_EQ(g->cells.size(), 2u);
  EXPECT_EQ(g->cells[0]->owner, nullptr);
  owner_at owner(0, 0);
  grid->set_owner(&owner);
  // The grid has an owner now, but its box and icon cells still draw nothing, as they have none to
  // take a size from. The automaps above could draw because their size comes from their cell
  // counts.
  EXPECT_TRUE(feedback([&] { grid->render(); }).empty());
  grid->update(0.25);
  // Updates do reach the cells: the icon's timer runs down from its blink_time, 1 - 0.25.
  EXPECT_EQ(static_cast<lui::renderable_icon*>(g->cells[1].get())->blink_timer, 0.75);
  const rpos size = make("{type = 'grid'}")->get_size();
  EXPECT_EQ(size.x, 32);
  EXPECT_EQ(size.y, 32);
  EXPECT_EQ(size.z, 0);
  // A grid inside a grid passes the cell's corner on.
  ref<lui::renderable> nested = make(R"({type = 'grid', grid_size_x = 2, cell_size_x = 20, renderables = {
      {type = 'none'}, {type = 'grid', cell_size_y = 5, grid_size_y = 2, renderables = {
        {type = 'automap', rep_size_x = 3, rep_size_y = 3}, {type = 'automap', rep_size_x = 3, rep_size_y = 3}}}}})");
  auto q = quads(feedback([&] { nested->render(); }));
  ASSERT_EQ(q.size(), 2u);
  // The outer grid puts the inner one at x 20 and the inner grid puts its second row at y 5, so
  // the second quad must show both offsets added up.
  EXPECT_NEAR(std::min({q[1][0].y, q[1][1].y, q[1][2].y, q[1][3].y}), 5, 1e-3);
  EXPECT_NEAR(std::min({q[1][0].x, q[1][1].x, q[1][2].x, q[1][3].x}), 20, 1e-3);
}

TEST_F(UiGridLooks, AutomapSizes) {
  struct size_case {
    const char* keys;
    double columns, rows;
    int side;
    double u, v;
  };
  // Sizes lose their fraction, and negative ones become 0. side is the smallest power of two that
  // holds the larger size, at least 1. The extents are the size less 2, over side: 20 by 12 gives
  // 32, 18 / 32 and 10 / 32, and sizes below 2 give negative extents.
  const size_case cases[] = {
      {"rep_size_x = 3, rep_size_y = 3", 3, 3, 4, 0.25, 0.25},
      {"rep_size_x = 2, rep_size_y = 2", 2, 2, 2, 0, 0},
      {"rep_size_x = 20, rep_size_y = 12", 20, 12, 32, 18.0 / 32, 10.0 / 32},
      {"rep_size_x = 5, rep_size_y = 1", 5, 1, 8, 3.0 / 8, -1.0 / 8},
      {"rep_size_x = -5, rep_size_y = 3.9", 0, 3, 4, -0.5, 0.25},
      {"", 0, 0, 1, -2, -2},
  };
  for (const size_case& c : cases) {
    ref<lui::renderable> r = make(std::string("{type = 'automap', ") + c.keys + "}");
    const lui::renderable_automap& m = map(r);
    EXPECT_EQ(m.columns, c.columns) << c.keys;
    EXPECT_EQ(m.rows, c.rows) << c.keys;
    EXPECT_EQ(m.side, c.side) << c.keys;
    EXPECT_EQ(m.u_extent, c.u) << c.keys;
    EXPECT_EQ(m.v_extent, c.v) << c.keys;
    EXPECT_EQ(m.rep.size(), c.columns * c.rows) << c.keys;
    const rpos size = r->get_size();
    EXPECT_EQ(size.x + size.y, 0) << c.keys;
  }
  log_capture log;
  ref<lui::renderable> huge = make("{type = 'automap', rep_size_x = 4097, rep_size_y = 2, rep = 'XX'}");
  EXPECT_EQ(log.text(), "* renderable automap lua init fatal: rep size (4097,2) out of range 4096\n");
  // One size over the limit voids both, even though 2 rows would have been fine.
  EXPECT_EQ(map(huge).columns + map(huge).rows, 0);
  EXPECT_EQ(map(huge).side, 1);
  ref<lui::renderable> tall = make("{type = 'automap', rep_size_x = 2, rep_size_y = 1e12}");
  // The log still holds the first message, so the comparison starts at the last '*'. The size is
  // reported as given, not squeezed into an int.
  EXPECT_EQ(log.text().substr(log.text().rfind('*')),
            "* renderable automap lua init fatal: rep size (2,1e+12) out of range 4096\n");
  EXPECT_EQ(map(tall).rep, "");
  // The limit itself is still allowed.
  ref<lui::renderable> largest = make("{type = 'automap', rep_size_x = 4096, rep_size_y = 1}");
  EXPECT_EQ(map(largest).side, 4096);
}

TEST_F(UiGridLooks, AutomapSmoothing) {
  struct smooth_case {
    const char* rep;
    double columns, rows;
    const char* want;
  };
  // Smoothing first opens walls that have no wall among their eight neighbours, then rewrites each
  // inner cell from its neighbourhood: a wall there wins over open, open over unknown. Border
  // cells keep their value.
  const smooth_case cases[] = {
      // A lone wall goes; the open cell then spreads over the inner 3 x 3.
      {"?????"
       "?????"
       "??X??"
       "?????"
       "?????",
       5, 5,
       "?????"
       "?...?"
       "?...?"
       "?...?"
       "?????"},
      // Two walls side by side stay and grow into their neighbourhood.
      {"?????"
       "?????"
       "??XX?"
       "?????"
       "?????",
       5, 5,
       "?????"
       "?XXX?"
       "?XXX?"
       "?XXX?"
       "?????"},
      // Nothing known around an inner cell makes it blank.
      {"??????"
       "??????"
       "??????"
       "?????.",
       6, 4,
       "??????"
       "?    ?"
       "?   .?"
       "?????."},
      // No inner cell: nothing changes.
      {"X.X.", 2, 2, "X.X."},
      // Missing cells are unknown; extra ones are dropped.
      {"X", 3, 2, "X?????"},
      {"..........", 3, 3, "........."},
  };
  for (const smooth_case& c : cases) {
    ref<lui::renderable> r = make("{type = 'automap', rep_size_x = " + std::to_string(c.columns) +
                                  ", rep_size_y = " + std::to_string(c.rows) + ", rep = '" + c.rep + "'}");
    EXPECT_EQ(map(r).rep, c.want) << c.rep;
  }
  // The texture holds the cells' colours, transparent past the map.
  ref<lui::renderable> r =
      make("{type = 'automap', rep_size_x = 5, rep_size_y = 3, rep = 'X.?..X.X.X....X', unknown_color = '00000000'}");
  // The definition made unknown cells transparent, which texels() couldn't tell from the padding.
  // This colour reads as '?', and it takes a rebuild to get it into the texture.
  map(r).unknown_color = {122 / 255.0f, 124 / 255.0f, 140 / 255.0f, 110 / 255.0f};
  map(r).build_texture();
  // In the middle row, column 1 sees walls in column 0 and column 3 sees walls in column 4, so
  // both turn to wall. Column 2 stays open between them, because the spread reads the cells as
  // they were before it began.
  EXPECT_EQ(texels(map(r)),
            "X.?..000"
            "XX.XX000"  // the lone wall in the middle goes
            "....X000"
            "00000000"
            "00000000"
            "00000000"
            "00000000"
            "00000000");
  // A new map of the same size.
  r->control({{"set_automap_rep", "..............."}});
  EXPECT_EQ(texels(map(r)).substr(0, 16), ".....000.....000");
  // An empty map and an unknown key are both ignored, so the previous map stays.
  r->control({{"set_automap_rep", ""}, {"other", "X"}});
  EXPECT_EQ(map(r).rep, "...............");
}

TEST_F(UiGridLooks, AutomapDrawsOneUnitACell) {
  owner_at owner(6, 4);
  ref<lui::renderable> r = make("{type = 'automap', rep_size_x = 20, rep_size_y = 12}", &owner);
  auto q = quads(feedback([&] { r->render(); }));
  ASSERT_EQ(q.size(), 1u);
  // The quad covers 20 by 12 units from the owner's corner, while its texture coordinates span two
  // texels fewer each way.
  for (const vertex& v : q[0]) {
    EXPECT_TRUE(v.x == 6 || v.x == 26) << v.x;
    EXPECT_TRUE(v.y == 4 || v.y == 16) << v.y;
    EXPECT_NEAR(v.s, v.x == 6 ? 0 : 18.0 / 32, 1e-6);
    EXPECT_NEAR(v.t, v.y == 4 ? 0 : 10.0 / 32, 1e-6);
  }
  // Open cells, shaded red, over the white background.
  ui->run(R"(gl_dt.add_element('m', 40, 40, {type = 'icon', renderable = {type = 'automap',
               rep_size_x = 40, rep_size_y = 40, rep = string.rep('.', 1600), shade_color = 'ff0000'}})
             gl_dt.hang_desktop(ui.a_ul, ui.f_none, 'm'))");
  ui->update();
  glClear(GL_COLOR_BUFFER_BIT);
  ui->ctx->render();
  // 97 of red at 178 / 255 over white: 255 - 178 + 97 * 178 / 255.
  EXPECT_TRUE(near(ui_pixel(20, 20), {145, 77, 77, 255}, 2));
  EXPECT_EQ(ui_pixel(50, 50), (std::array<int, 4>{255, 255, 255, 255}));
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  // The red shade would have left green at 0, so a 1 shows that drawing put the colour back to
  // white.
  EXPECT_EQ(colour[1], 1);
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

}  // namespace
