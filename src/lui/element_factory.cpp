// Builds every kind of element from its Lua table; it stands above the kinds,
// which include only the interface.
#include <string>

#include "lui/context.h"
#include "lui/element.h"
#include "lui/element_button.h"
#include "lui/element_dragarea.h"
#include "lui/element_entrybox.h"
#include "lui/element_icon.h"
#include "lui/element_move.h"
#include "lui/element_slide.h"
#include "lui/element_textbox.h"
#include "util/log.h"
#include "util/luahelp.h"

namespace lui {

// Expects the element's Lua table on top of the stack. On failure it logs the reason and returns
// an empty ref, which the caller has to test for.
ref<element> generate_element(context* c, const std::string& element_name, const rpos& element_size, lua_State* L) {
  if (!c) {
    log_line('*', "generate element fatal: no parent context; name ", element_name);
    return ref<element>();
  }
  if (!lua_istable(L, -1)) {
    log_line('*', "generate element fatal: not a table; name ", element_name);
    return ref<element>();
  }
  const std::string type = luahelp::table_get_string(L, "type", "");
  ref<element> e;
  // The plain base class serves as "none". A table without a "type" yields an empty string,
  // matches no kind and ends in the error below.
  if (type == "none")
    e = ref<element>(new element);
  else if (type == "button")
    e = ref<element>(new element_button);
  else if (type == "icon")
    e = ref<element>(new element_icon);
  else if (type == "textbox")
    e = ref<element>(new element_textbox);
  else if (type == "entrybox")
    e = ref<element>(new element_entrybox);
  else if (type == "slide")
    e = ref<element>(new element_slide);
  else if (type == "dragarea")
    e = ref<element>(new element_dragarea);
  else if (type == "move")
    e = ref<element>(new element_move);
  if (!e) {
    log_line('*', "generate element fatal: unknown type ``", type, "''");
    return e;
  }
  // Binding must come before lua_init, because the kinds rely on it there: element_textbox derives
  // its lines per page from the size, and element_entrybox publishes its text through the Lua
  // state.
  e->bind(c, element_name, element_size, L);
  e->lua_init(L);
  // Read after lua_init, so these two settings replace whatever a kind put there, with 0 and false
  // when the keys are missing. An element_slide sets its own z_offset again at each update.
  e->z_offset = luahelp::table_get_number(L, "z_offset", 0);
  e->draggable = luahelp::table_get_bool(L, "draggable", false);
  return e;
}

}  // namespace lui
