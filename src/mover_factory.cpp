// Builds every kind of mover from its Lua table; it stands above the kinds,
// which include only the interface.
#include <algorithm>
#include <string>

#include "mover.h"
#include "mover_arc.h"
#include "mover_attach.h"
#include "mover_collide.h"
#include "mover_drag.h"
#include "mover_face.h"
#include "mover_follow.h"
#include "mover_hover.h"
#include "mover_jump.h"
#include "mover_line.h"
#include "mover_orbit.h"
#include "mover_path.h"
#include "mover_spin.h"
#include "mover_union.h"
#include "mover_warp.h"
#include "util/log.h"
#include "util/luahelp.h"

namespace {

// Gives the kinds creators of one signature, so a single table can hold them. Kind must derive
// from mover and be default constructible.
template <typename Kind>
mover* make() {
  return new Kind;
}

// A row links a type name to its creator; a new kind cannot be built here until it has one.
struct mover_kind {
  const char* type;
  mover* (*create)();
};

// The names in the order the factory compares them.
const mover_kind kinds[] = {
    {"none", make<mover>},          {"line", make<mover_line>},   {"collide", make<mover_collide>},
    {"union", make<mover_union>},   {"warp", make<mover_warp>},   {"path", make<mover_path>},
    {"face", make<mover_face>},     {"drag", make<mover_drag>},   {"arc", make<mover_arc>},
    {"attach", make<mover_attach>}, {"orbit", make<mover_orbit>}, {"follow", make<mover_follow>},
    {"hover", make<mover_hover>},   {"jump", make<mover_jump>},   {"spin", make<mover_spin>},
};

}  // namespace

ref<mover> generate_mover(area* owner, lua_State* L) {
  // Checked first, since the field reads below index the value on top of the stack.
  if (!lua_istable(L, -1)) {
    log_line('*', "generate mover fatal: not a table");
    return ref<mover>();
  }
  const std::string type = luahelp::table_get_string(L, "type", "");
  // Names are compared exactly, case included. "none" is a valid type and gives a plain mover that
  // does nothing, unlike the empty ref returned on failure.
  const mover_kind* kind =
      std::find_if(std::begin(kinds), std::end(kinds), [&](const mover_kind& k) { return type == k.type; });
  if (kind == std::end(kinds)) {
    log_line('*', "generate mover fatal: unknown type ``", type, "''");
    return ref<mover>();
  }
  mover* made = kind->create();
  // Set before init, so an override can already use the area while reading its table.
  made->owner = owner;
  made->init(L);
  return ref<mover>(made);
}
