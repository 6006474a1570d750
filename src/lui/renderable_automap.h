#pragma once
// A map of explored space: a string of cells, row by row ('X' wall, '.'
// open, anything else unknown), cleared of lone walls, grown by one cell,
// and drawn as one small texture of one UI unit per cell. The control key
// "set_automap_rep" replaces the map, at the size given when it was made.
#include <string>

#include "lui/renderable.h"
#include "util/fcolor.h"
#include "util/ref.h"
#include "util/texture.h"

namespace lui {

class renderable_automap : public renderable {
 public:
  // Larger sides are refused: the texture would be out of all proportion.
  static constexpr int max_side = 4096;

  void lua_init(lua_State* L) override;
  void control(const std::map<std::string, std::string>& params) override;
  void update(double) override {}
  void render() override;

  // Clears lone walls and grows the walls and the open cells by one cell.
  void smooth();
  void build_texture();

  double columns = 0, rows = 0;
  // Exactly columns x rows cells: a short map is filled with unknown cells.
  std::string rep;
  fcolor shade_color{1, 1, 1, 1};
  fcolor unknown_color{122 / 255.0f, 124 / 255.0f, 140 / 255.0f, 110 / 255.0f};
  fcolor open_color{97 / 255.0f, 108 / 255.0f, 181 / 255.0f, 178 / 255.0f};
  fcolor wall_color{199 / 255.0f, 207 / 255.0f, 255 / 255.0f, 178 / 255.0f};
  int side = 1;
  double u_extent = 0, v_extent = 0;
  ref<::texture> texture;

 private:
  void set_rep(const std::string& cells);
};

}  // namespace lui
