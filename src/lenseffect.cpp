#include "lenseffect.h"

#include <GL/glew.h>

#include <string>

#include "lenseffect_alphatint.h"
#include "lenseffect_blink.h"
#include "lenseffect_rainy.h"
#include "lenseffect_wavy.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/viewport.h"

void lenseffect::draw_viewport_quad() {
  glBegin(GL_QUADS);
  glVertex3d(0, view_height, -0.5);
  glVertex3d(view_width, view_height, -0.5);
  glVertex3d(view_width, 0, -0.5);
  glVertex3d(0, 0, -0.5);
  glEnd();
}

void lenseffect::begin_overlay() {
  push_pixel_projection();
  glDepthMask(GL_FALSE);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
}

void lenseffect::end_overlay() {
  glColor4f(1, 1, 1, 1);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  pop_pixel_projection();
}

ref<lenseffect> generate_lenseffect(lua_State* L) {
  if (!lua_istable(L, -1)) {
    log_line('*', "generate lenseffect fatal: not a table");
    return ref<lenseffect>();
  }
  const std::string type = luahelp::table_get_string(L, "type", "");
  lenseffect* effect = nullptr;
  if (type == "none")
    effect = new lenseffect;
  else if (type == "wavy")
    effect = new lenseffect_wavy;
  else if (type == "blink")
    effect = new lenseffect_blink;
  else if (type == "alphatint")
    effect = new lenseffect_alphatint;
  else if (type == "rainy")
    effect = new lenseffect_rainy;
  else {
    log_line('*', "generate lenseffect fatal: unknown type ``", type, "''");
    return ref<lenseffect>();
  }
  // Held before init reads the table, so a script error raised there still frees it.
  ref<lenseffect> result(effect);
  result->init(L);
  return result;
}
