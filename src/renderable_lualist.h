#pragma once
// Flat textured rectangles facing up (along -z), read anew in every drawn
// pass from a list in the Lua globals, so scripts move, add and remove them
// without touching the renderable: the global `global_table_name` holds a
// table whose field `list_name` is the list, each element a table with "x",
// "y", "z" and the colour "c". Never drawn in the pick pass; no box.
#include <lua.hpp>
#include <string>

#include "renderable.h"
#include "util/texture.h"

class renderable_lualist : public renderable {
 public:
  TRACED_CLASS(renderable_lualist);

  void lua_init(lua_State* L) override;
  void render(particle* body, rstate* rs) override;

  lua_State* lua = nullptr;  // not owned: the state the table came from
  std::string global_table_name;
  std::string list_name;
  ref<::texture> texture;
  vecco<double, 3> size{{0, 0, 0}};  // half size along x and y; z has no effect
  float corner_offsets[4][2] = {};   // in drawing order

 private:
  void draw_list();
};
