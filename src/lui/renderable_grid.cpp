/*
 * Lays out a list of renderables in rows and columns of equal cells. lua_init builds the children
 * in reading order, update passes time to them, and render draws each one under its own matrix
 * translation, so a child needs no knowledge of its place.
 */
#include "lui/renderable_grid.h"

#include <GL/glew.h>

#include <cstdint>

#include "lui/element.h"
#include "lui/quad_batch.h"
#include "lui/renderable.h"
#include "util/log.h"
#include "util/luahelp.h"

namespace lui {

void renderable_grid::lua_init(lua_State* L) {
  const std::pair<double, double> cell = luahelp::table_get_vec2(L, "cell_size", {32, 32});
  cell_width = cell.first;
  cell_height = cell.second;
  const std::pair<double, double> grid = luahelp::table_get_vec2(L, "grid_size", {1, 1});
  columns = luahelp::truncate_to_int(grid.first);
  rows = luahelp::truncate_to_int(grid.second);
  cells.clear();
  lua_getfield(L, -1, "renderables");
  const size_t count = lua_istable(L, -1) ? lua_rawlen(L, -1) : 0;
  for (size_t i = 1; i <= count; ++i) {
    lua_rawgeti(L, -1, static_cast<int>(i));
    // The cells get no owner; their place comes from the translation in render, which already
    // includes the grid owner's position.
    ref<renderable> r = generate_renderable(nullptr, L);
    if (!r)
      log_line('!', "renderable grid lua init warning: couldn't initialize element ", i, ", will render as empty");
    // A failed cell is stored as an empty handle, so the cells after it keep their places and the
    // count still matches the grid.
    cells.push_back(r);
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
}

void renderable_grid::update(double dt) {
  for (ref<renderable>& cell : cells)
    if (cell) cell->update(dt);
}

void renderable_grid::render() {
  // Multiplied in 64 bits so that large sizes cannot overflow int. A mismatch draws nothing, which
  // keeps the index below within the list.
  if (static_cast<int64_t>(columns) * rows != static_cast<int64_t>(cells.size())) {
    log_line('*', "renderable grid fatal: grid size (", columns, ",", rows, ") out of range ", cells.size());
    return;
  }
  const double ox = owner ? owner->position.x : 0, oy = owner ? owner->position.y : 0;
  quad_batch::scope batching;
  quad_batch& batch = ui_batch();
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      // Row by row: with 3 columns, row 1 and column 2 give index 5.
      ref<renderable>& cell = cells[static_cast<size_t>(j) + static_cast<size_t>(i) * columns];
      if (!cell) continue;
      batch.flush();  // each cell under its own translation
      glPushMatrix();
      glTranslated(j * cell_width + ox, i * cell_height + oy, 0);
      cell->render();
      // Waiting quads take the matrix in force when they are drawn, so they must go out before the
      // pop.
      batch.flush();
      glPopMatrix();
    }
  }
}

rpos renderable_grid::get_size() { return {columns * cell_width, rows * cell_height, 0}; }

}  // namespace lui
