#include "trans.h"

#include <GL/glew.h>

#include <string>

#include "trans_blackout.h"
#include "trans_rip.h"
#include "trans_slide.h"
#include "trans_warp.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/viewport.h"

void trans::begin_pixel_projection() { push_pixel_projection(); }

void trans::end_pixel_projection() {
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  pop_pixel_projection();
}

ref<trans> generate_trans(lua_State* L) {
  if (!lua_istable(L, -1)) {
    log_line('*', "generate trans fatal: not a table");
    return ref<trans>();
  }
  const std::string type = luahelp::table_get_string(L, "type", "");
  trans* t = nullptr;
  if (type == "none")
    t = new trans;
  else if (type == "slide")
    t = new trans_slide;
  else if (type == "rip")
    t = new trans_rip;
  else if (type == "warp")
    t = new trans_warp;
  else if (type == "blackout")
    t = new trans_blackout;
  else {
    log_line('*', "generate trans fatal: unknown type ``", type, "''");
    return ref<trans>();
  }
  // Held before init reads the table, so a script error raised there still frees it.
  ref<trans> result(t);
  result->init(L);
  return result;
}
