// Builds every kind of renderable from its Lua table; it stands above the
// kinds, which include only the interface.
#include <string>

#include "renderable.h"
#include "renderable_animate.h"
#include "renderable_billboard.h"
#include "renderable_chain.h"
#include "renderable_compile.h"
#include "renderable_cube.h"
#include "renderable_effect.h"
#include "renderable_fire.h"
#include "renderable_linkage.h"
#include "renderable_lualist.h"
#include "renderable_multicube.h"
#include "renderable_multigrass.h"
#include "renderable_pattern.h"
#include "renderable_physics.h"
#include "renderable_picture.h"
#include "renderable_ripple.h"
#include "renderable_sequence.h"
#include "renderable_sound.h"
#include "renderable_sway.h"
#include "renderable_text.h"
#include "renderable_transform.h"
#include "renderable_unbound.h"
#include "renderable_union.h"
#include "renderable_water.h"
#include "util/log.h"
#include "util/luahelp.h"

namespace {

// Each instantiation is a plain function with the same signature, which is what lets one table
// hold them all. Kind needs a default constructor. The raw pointer belongs to the caller, which
// puts it into a ref at once.
template <typename Kind>
renderable* make() {
  return new Kind;
}

// A new kind needs its include and one row in the table below.
struct kind_entry {
  const char* type;
  renderable* (*make)();
};

// Names are matched in this order.
const kind_entry kinds[] = {
    {"none", make<renderable>},
    {"cube", make<renderable_cube>},
    {"animate", make<renderable_animate>},
    {"physics", make<renderable_physics>},
    {"union", make<renderable_union>},
    {"compile", make<renderable_compile>},
    {"picture", make<renderable_picture>},
    {"fire", make<renderable_fire>},
    {"transform", make<renderable_transform>},
    {"effect", make<renderable_effect>},
    {"sound", make<renderable_sound>},
    {"pattern", make<renderable_pattern>},
    {"billboard", make<renderable_billboard>},
    {"chain", make<renderable_chain>},
    {"unbound", make<renderable_unbound>},
    {"water", make<renderable_water>},
    {"sway", make<renderable_sway>},
    {"ripple", make<renderable_ripple>},
    {"sequence", make<renderable_sequence>},
    {"linkage", make<renderable_linkage>},
    {"multigrass", make<renderable_multigrass>},
    {"multicube", make<renderable_multicube>},
    {"lualist", make<renderable_lualist>},
    {"text", make<renderable_text>},
};

}  // namespace

// Expects the table on top of the Lua stack and leaves it there. A kind's lua_init may call back
// into this function for its children, so nested tables recurse. Failures are logged and give an
// empty handle, which callers have to test for; despite the wording of the messages nothing is
// aborted.
ref<renderable> generate_renderable(lua_State* L) {
  if (!lua_istable(L, -1)) {
    log_line('*', "generate renderable fatal: not a table");
    return ref<renderable>();
  }
  const std::string type = luahelp::table_get_string(L, "type", "");
  for (const kind_entry& kind : kinds) {
    // The match is exact and case-sensitive.
    if (type != kind.type) continue;
    // Held before it reads its table: a Lua error there unwinds through this
    // frame and the handle releases the object and whatever children it built.
    ref<renderable> r(kind.make());
    // The kind reads its settings from the same stack top, so nothing may be left pushed above the
    // table before this call.
    r->lua_init(L);
    return r;
  }
  log_line('*', "generate renderable fatal: unknown renderable type ``", type, "''");
  return ref<renderable>();
}

// quiet silences only the complaint about an element that is not a table; errors inside a table
// that is present are still logged.
ref<renderable> generate_renderable_from_table(lua_State* L, const std::string& key, bool quiet) {
  lua_getfield(L, -1, key.c_str());
  ref<renderable> r;
  if (lua_istable(L, -1))
    r = generate_renderable(L);
  else if (!quiet)
    log_line('!', "generate renderable from table: element ``", key, "'' is not a table");
  // lua_getfield pushes one value even for a missing key (nil), so one pop puts the parent table
  // back on top in either case.
  lua_pop(L, 1);
  return r;
}
