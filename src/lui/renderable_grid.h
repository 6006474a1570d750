#pragma once
// A table of UI renderables in equal cells, row by row. The cells have no
// owner element: each draws relative to the corner of its cell, so the
// kinds that need their owner's rectangle draw nothing inside a grid.
#include <vector>

#include "lui/renderable.h"
#include "util/ref.h"

namespace lui {

class renderable_grid : public renderable {
 public:
  void lua_init(lua_State* L) override;
  void update(double dt) override;
  // Nothing, with a '*' line, when the cells do not fill the grid exactly.
  void render() override;
  rpos get_size() override;

  int columns = 1, rows = 1;
  double cell_width = 32, cell_height = 32;
  // Row-major; a cell whose definition failed is an empty handle.
  std::vector<ref<renderable>> cells;
};

}  // namespace lui
