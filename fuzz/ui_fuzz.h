#pragma once
// What the fuzz targets of the script UI share: a Lua panic that ends the
// run loudly (a Lua error must never escape the UI library), and the UI's
// scale and mouse fixed once per process.
#include <cstdio>
#include <cstdlib>
#include <lua.hpp>

#include "lui/context.h"
#include "screen.h"

namespace ui_fuzz {

inline int escaped_error(lua_State* L) {
  std::fprintf(stderr, "Lua error escaped: %s\n", lua_tostring(L, -1));
  std::abort();
}

inline void set_up_once() {
  static bool once = [] {
    ui_scale = 1;
    lui::set_mouse_reader([](int& x, int& y) { x = y = 7; });
    return true;
  }();
  (void)once;
}

}  // namespace ui_fuzz
