/*
 * Draws one blended string through the font found at load; without a font, or in the pick pass, it
 * draws nothing.
 */
#include "renderable_text.h"

#include <GL/glew.h>

#include "util/log.h"
#include "util/luahelp.h"
#include "util/rstate.h"

void renderable_text::lua_init(lua_State* L) {
  const std::string name = luahelp::table_get_string(L, "font", "pixel");
  font = lui::get_font(name);
  if (!font) log_line('!', "renderable text lua init warning: can't get font ``", name, "''");
  text = luahelp::table_get_string(L, "text", "");
  scale = luahelp::table_get_vec3(L, "scale", {{1, 1, 1}});
  offset = luahelp::table_get_vec3(L, "offset", {{0, 0, 0}});
  upright_flag = luahelp::table_get_bool(L, "upright_flag", false);
}

void renderable_text::render(particle*, rstate* rs) {
  if (rs->pass == 12 || !font) return;
  const rpos s{scale[0], scale[1], scale[2]};
  const double width = font->text_width(s, text);
  glPushMatrix();
  glTranslated(offset[0], offset[1], offset[2]);
  if (upright_flag) glRotated(-90, 0, 1, 0);
  // The rotation issued last acts on the glyphs first: the line's x axis turns to -y and its y
  // axis to +x, and only then is the text stood upright.
  glRotated(-90, 0, 0, 1);
  glEnable(GL_BLEND);
  glColor4f(1, 1, 1, 1);
  font->draw_string({-0.5 * width, -scale[1], 0}, s, text, false);
  glDisable(GL_BLEND);
  glPopMatrix();
}
