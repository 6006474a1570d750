#include "lui/renderable_box.h"

#include <GL/glew.h>

#include <string>

#include "lui/element.h"
#include "util/luahelp.h"

namespace lui {

void renderable_box::lua_init(lua_State* L) {
  const fcolor base = luahelp::table_get_fcolor(L, "color", {1, 1, 1, 0.5f});
  for (int n = 0; n < 4; ++n) corners[n] = luahelp::table_get_fcolor(L, "corner_color" + std::to_string(n), base);
}

void renderable_box::render() {
  if (!owner) return;
  const double x = owner->position.x, y = owner->position.y, w = owner->size.x, h = owner->size.y;
  glEnable(GL_BLEND);
  glBegin(GL_QUADS);
  glColor4f(corners[3].r, corners[3].g, corners[3].b, corners[3].a);
  glTexCoord2d(0, 1);
  glVertex3d(x, y + h, 0);
  glColor4f(corners[2].r, corners[2].g, corners[2].b, corners[2].a);
  glTexCoord2d(1, 1);
  glVertex3d(x + w, y + h, 0);
  glColor4f(corners[1].r, corners[1].g, corners[1].b, corners[1].a);
  glTexCoord2d(1, 0);
  glVertex3d(x + w, y, 0);
  glColor4f(corners[0].r, corners[0].g, corners[0].b, corners[0].a);
  glTexCoord2d(0, 0);
  glVertex3d(x, y, 0);
  glEnd();
  glDisable(GL_BLEND);
}

}  // namespace lui
