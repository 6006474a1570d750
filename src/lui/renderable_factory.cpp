// Builds every kind of UI renderable from its Lua table; it stands above the
// kinds, which include only the interface.
#include <string>

#include "lui/renderable.h"
#include "lui/renderable_automap.h"
#include "lui/renderable_box.h"
#include "lui/renderable_grid.h"
#include "lui/renderable_icon.h"
#include "lui/renderable_sprite.h"
#include "lui/renderable_text.h"
#include "lui/renderable_union.h"
#include "util/log.h"
#include "util/luahelp.h"

namespace lui {

ref<renderable> generate_renderable(element* owner, lua_State* L) {
  // Checked first because the field reads below need a table; this is also where a missing key
  // ends up, as nil.
  if (!lua_istable(L, -1)) {
    log_line('*', "generate renderable fatal: not a table");
    return ref<renderable>();
  }
  const std::string type = luahelp::table_get_string(L, "type", "");
  ref<renderable> r;
  // "none" yields a real object whose methods do nothing, so callers can tell a deliberate blank
  // from a failure, which yields an empty handle.
  if (type == "none")
    r = ref<renderable>(new renderable);
  else if (type == "icon")
    r = ref<renderable>(new renderable_icon);
  else if (type == "text")
    r = ref<renderable>(new renderable_text);
  else if (type == "union")
    r = ref<renderable>(new renderable_union);
  else if (type == "box")
    r = ref<renderable>(new renderable_box);
  else if (type == "automap")
    r = ref<renderable>(new renderable_automap);
  else if (type == "grid")
    r = ref<renderable>(new renderable_grid);
  else if (type == "sprite")
    r = ref<renderable>(new renderable_sprite);
  if (!r) {
    log_line('*', "generate renderable fatal: unknown type ``", type, "''");
    return r;
  }
  // The owner is set before lua_init so that the kind's setup can already use it.
  r->set_owner(owner);
  r->lua_init(L);
  return r;
}

ref<renderable> generate_renderable_from_key(element* owner, lua_State* L, const std::string& key) {
  lua_getfield(L, -1, key.c_str());
  ref<renderable> r = generate_renderable(owner, L);
  // Removes the field pushed above, whether or not the build worked; generate_renderable leaves
  // the stack level on its failure paths too.
  lua_pop(L, 1);
  return r;
}

}  // namespace lui
