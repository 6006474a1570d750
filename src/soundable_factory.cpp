// Builds every kind of soundable from its Lua table; it stands above the
// kinds, which include only the interface.
#include <algorithm>
#include <iterator>
#include <string>

#include "game_rn.h"
#include "soundable.h"
#include "soundable_once.h"
#include "soundable_repeat.h"
#include "soundable_sequence.h"
#include "soundable_step.h"
#include "soundable_sway.h"
#include "soundable_union.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/nesting_depth.h"

namespace {

template <typename Kind>
soundable* make() {
  return new Kind;
}

struct soundable_kind {
  const char* type;
  soundable* (*create)();
};

// In the order the factory compares them.
const soundable_kind kinds[] = {
    {"none", make<soundable>},
    {"once", make<soundable_once>},
    {"repeat", make<soundable_repeat>},
    {"step", make<soundable_step>},
    {"sway", make<soundable_sway>},
    {"union", make<soundable_union>},
    {"sequence", make<soundable_sequence>},
};

// Unions and sequences build their children through the factory.
nesting_depth nesting;

}  // namespace

ref<soundable> generate_soundable(lua_State* L) {
  if (!lua_istable(L, -1)) {
    log_line('*', "generate soundable fatal: not a table");
    return ref<soundable>();
  }
  if (nesting.full() || !lua_checkstack(L, 8)) {
    log_line('*', "generate soundable fatal: soundables nested too deep");
    return ref<soundable>();
  }
  nesting_depth::level level(nesting);
  const std::string type = luahelp::table_get_string(L, "type", "");
  const soundable_kind* kind =
      std::find_if(std::begin(kinds), std::end(kinds), [&](const soundable_kind& k) { return type == k.type; });
  if (kind == std::end(kinds)) {
    log_line('*', "generate soundable fatal: unknown soundable type ``", type, "''");
    return ref<soundable>();
  }
  // Held from the start, so a Lua error inside init releases it.
  ref<soundable> made(kind->create());
  made->random.seed(static_cast<uint64_t>(game::draw_RN_seed()));
  made->init(L);
  return made;
}
