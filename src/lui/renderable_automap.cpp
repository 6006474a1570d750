/*
 * Turns a string of map cells into a texture and draws it as a single quad at the owner's
 * position. Setup and a control message take the same path: set_rep fits the string to the grid,
 * smooth cleans and grows it, build_texture colours it. The order matters, because smooth and
 * build_texture index rep by columns and rows without checking its length. Rendering just uses the
 * finished texture.
 */
#include "lui/renderable_automap.h"

#include <GL/glew.h>

#include <cmath>
#include <vector>

#include "lui/element.h"
#include "lui/quad_batch.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/stringutil.h"

namespace lui {

namespace {

// A channel of 0 to 1 as a byte, truncated; values outside are held to the ends.
unsigned char channel(float value) {
  const float scaled = value * 255;
  // Written as a negated comparison so that NaN also gives 0; casting it to a byte would be
  // undefined. 0.5 scales to 127.5 and becomes 127.
  if (!(scaled > 0)) return 0;
  return scaled >= 255 ? 255 : static_cast<unsigned char>(scaled);
}

// A count of cells: whole, never negative.
double read_count(double value) {
  // NaN and negative sizes both end as 0, so the later casts to size_t are well defined.
  if (!(value > 0)) return 0;
  return std::trunc(value);
}

}  // namespace

void renderable_automap::lua_init(lua_State* L) {
  const std::pair<double, double> size = luahelp::table_get_vec2(L, "rep_size", {0, 0});
  columns = read_count(size.first);
  rows = read_count(size.second);
  if (columns > max_side || rows > max_side) {
    log_line('*', "renderable automap lua init fatal: rep size (", size.first, ",", size.second, ") out of range ",
             max_side);
    // An empty grid keeps the rest of the setup valid: rep becomes empty, the loops do nothing and
    // the texture is one transparent texel.
    columns = rows = 0;
  }
  set_rep(luahelp::table_get_string(L, "rep", ""));
  shade_color = luahelp::table_get_fcolor(L, "shade_color", {1, 1, 1, 1});
  smooth();
  // The smallest power of two that holds both sides: 50 x 30 cells give a side of 64.
  side = 1;
  while (columns > side || rows > side) side *= 2;
  u_extent = (columns - 2) / side;
  v_extent = (rows - 2) / side;
  unknown_color = luahelp::table_get_fcolor(L, "unknown_color", unknown_color);
  open_color = luahelp::table_get_fcolor(L, "open_color", open_color);
  wall_color = luahelp::table_get_fcolor(L, "wall_color", wall_color);
  build_texture();
}

void renderable_automap::set_rep(const std::string& cells) {
  // Missing cells are unknown; characters past the last cell are ignored.
  rep = cells;
  rep.resize(static_cast<size_t>(columns) * static_cast<size_t>(rows), '?');
}

// The first pass opens walls with no wall among their eight neighbours; the second gives each
// inner cell the strongest kind in its 3 x 3 block, wall before open before unknown. A lone wall
// in unknown space therefore ends as a 3 x 3 patch of open cells, if it lies away from the border.
void renderable_automap::smooth() {
  const int w = static_cast<int>(columns), h = static_cast<int>(rows);
  auto count_around = [w](const std::string& cells, int j, int i, char c) {
    int n = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) n += cells[static_cast<size_t>(j + dx) + static_cast<size_t>(i + dy) * w] == c;
    return n;
  };
  // Both passes read the map as it was before the pass; the border stays.
  std::string next = rep;
  // Leaving out the border keeps the neighbour reads inside the string; a map under 3 cells on
  // either side passes through unchanged.
  for (int i = 1; i < h - 1; ++i)
    for (int j = 1; j < w - 1; ++j) {
      const size_t at = static_cast<size_t>(j) + static_cast<size_t>(i) * w;
      // The count includes the cell itself, so 1 means that no neighbour is a wall.
      if (rep[at] == 'X' && count_around(rep, j, i, 'X') == 1) next[at] = '.';
    }
  rep = next;
  for (int i = 1; i < h - 1; ++i)
    for (int j = 1; j < w - 1; ++j) {
      const size_t at = static_cast<size_t>(j) + static_cast<size_t>(i) * w;
      if (count_around(rep, j, i, 'X'))
        next[at] = 'X';
      else if (count_around(rep, j, i, '.'))
        next[at] = '.';
      else
        next[at] = ' ';
    }
  rep = next;
}

void renderable_automap::build_texture() {
  const size_t n = static_cast<size_t>(side);
  // Texels beyond the map stay zero, hence fully transparent.
  std::vector<unsigned char> pixels(n * n * 4, 0);
  const int w = static_cast<int>(columns), h = static_cast<int>(rows);
  for (int i = 0; i < h; ++i)
    for (int j = 0; j < w; ++j) {
      const char c = rep[static_cast<size_t>(j) + static_cast<size_t>(i) * w];
      const fcolor& color = c == '.' ? open_color : c == 'X' ? wall_color : unknown_color;
      // The map's rows are columns long but the texture's are side long, so the two indices
      // differ: with 50 columns and side 64, cell (3, 2) is character 103 and texel 131.
      unsigned char* texel = &pixels[(static_cast<size_t>(j) + static_cast<size_t>(i) * n) * 4];
      texel[0] = channel(color.r);
      texel[1] = channel(color.g);
      texel[2] = channel(color.b);
      texel[3] = channel(color.a);
    }
  texture = create_texture(pixels.data(), side, side, GL_RGBA, false, false);
}

void renderable_automap::control(const std::map<std::string, std::string>& params) {
  const std::string cells = strmap_get_string(params, "set_automap_rep");
  // A message without the key, or with an empty map, leaves the present map and texture alone.
  if (cells.empty()) return;
  // Columns, rows, side and the extents stay as lua_init set them, so the new string is cut or
  // filled to the old size.
  set_rep(cells);
  smooth();
  build_texture();
}

void renderable_automap::render() {
  const double x = owner ? owner->position.x : 0, y = owner ? owner->position.y : 0;
  quad_batch::scope batching;
  quad_batch& batch = ui_batch();
  batch.color(shade_color);
  batch.begin_quad(true, texture ? texture->gl_name : 0);
  batch.corner(0, v_extent, x, y + rows, 0);
  batch.corner(u_extent, v_extent, x + columns, y + rows, 0);
  batch.corner(u_extent, 0, x + columns, y, 0);
  batch.corner(0, 0, x, y, 0);
  // The corners above already hold the shade colour; this affects what is drawn next, so the shade
  // does not leak into it.
  batch.color(1, 1, 1, 1);
}

}  // namespace lui
