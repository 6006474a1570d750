// Builds every kind of lens effect from its Lua table; it stands above the
// kinds, which include only the interface.
#include <string>

#include "lenseffect.h"
#include "lenseffect_alphatint.h"
#include "lenseffect_blink.h"
#include "lenseffect_rainy.h"
#include "lenseffect_wavy.h"
#include "util/log.h"
#include "util/luahelp.h"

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
