#pragma once
// The UI renderable factory: "type" of the definition table selects the kind.
#include <lua.hpp>
#include <string>

#include "lui/renderable.h"
#include "util/ref.h"

namespace lui {

// Builds the kind described by the table on top of the stack with the owner
// set, then runs its lua_init; empty after a '*' line. The stack stays as it was.
ref<renderable> generate_renderable(element* owner, lua_State* L);
// generate_renderable of the field `key` of the table on top of the stack.
ref<renderable> generate_renderable_from_key(element* owner, lua_State* L, const std::string& key);

}  // namespace lui
