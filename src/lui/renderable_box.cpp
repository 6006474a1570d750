/*
 * Reads four corner colours and draws them as one blended, untextured quad over the owner's
 * rectangle.
 */
#include "lui/renderable_box.h"

#include <string>

#include "lui/element.h"
#include "lui/quad_batch.h"
#include "util/luahelp.h"

namespace lui {

void renderable_box::lua_init(lua_State* L) {
  const fcolor base = luahelp::table_get_fcolor(L, "color", {1, 1, 1, 0.5f});
  // The base colour is the fallback for each corner, so a table with just "color" gives a uniform
  // box.
  for (int n = 0; n < 4; ++n) corners[n] = luahelp::table_get_fcolor(L, "corner_color" + std::to_string(n), base);
}

void renderable_box::render() {
  if (!owner) return;
  const double x = owner->position.x, y = owner->position.y, w = owner->size.x, h = owner->size.y;
  quad_batch::scope batching;
  quad_batch& batch = ui_batch();
  batch.begin_quad(true, 0);
  // Each colour has to precede its corner, since the batch copies the current colour into the
  // vertex as it is given.
  batch.color(corners[3]);
  batch.corner(0, 1, x, y + h, 0);
  batch.color(corners[2]);
  batch.corner(1, 1, x + w, y + h, 0);
  batch.color(corners[1]);
  batch.corner(1, 0, x + w, y, 0);
  batch.color(corners[0]);
  batch.corner(0, 0, x, y, 0);
}

}  // namespace lui
