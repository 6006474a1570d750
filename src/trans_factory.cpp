// Builds every kind of transition from its Lua table; it stands above the
// kinds, which include only the interface.
#include <string>

#include "trans.h"
#include "trans_blackout.h"
#include "trans_rip.h"
#include "trans_slide.h"
#include "trans_warp.h"
#include "util/log.h"
#include "util/luahelp.h"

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
