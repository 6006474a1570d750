#pragma once
// Colours registered by name for the UI's scripts.
#include <string>

#include "util/fcolor.h"

namespace lui {

// Replaces any colour of that name.
void register_color(const std::string& name, const fcolor& color);
// Opaque white and a warning for an unknown name.
fcolor get_color(const std::string& name);

}  // namespace lui
