#pragma once
// The element factory: "type" of the definition table selects the kind.
#include <lua.hpp>
#include <string>

#include "lui/element.h"

namespace lui {

// Builds the kind named by the definition table on top of the stack, binds
// it and runs its lua_init, then applies "z_offset" and "draggable"; empty
// after a '*' line. The element joins the context only through the
// context's insertion queue.
ref<element> generate_element(context* c, const std::string& element_name, const rpos& element_size, lua_State* L);

}  // namespace lui
