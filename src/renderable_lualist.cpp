/*
 * Reads its texture, its half size and the names of a global table and a list once, then walks
 * that list in Lua on each drawn pass and emits one quad per usable element. lua_init must run
 * first, since render returns while the Lua state or the texture is unset. render leaves the list
 * on top of the Lua stack for draw_list, which reads it there and restores the stack height after
 * each element.
 */
#include "renderable_lualist.h"

#include <GL/glew.h>

#include "util/loader.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/rstate.h"

void renderable_lualist::lua_init(lua_State* L) {
  lua = L;
  global_table_name = luahelp::table_get_string(L, "global_table_name", "renderable_lualist");
  list_name = luahelp::table_get_string(L, "list_name", "");
  const std::string name = luahelp::table_get_string(L, "texture", "");
  texture = loader_instance->load_texture(name, true, false);
  if (!texture) log_line('!', "renderable lualist lua init warning: body texture ``", name, "'' not found");
  size = luahelp::table_get_vec3(L, "size", {{0, 0, 0}});
  const float sx = static_cast<float>(size[0]), sy = static_cast<float>(size[1]);
  // With size 2, 1 the corners are (-2, -1), (-2, 1), (2, 1), (2, -1); draw_list pairs them by
  // index with its texture coordinates, so both tables must keep the same order.
  const float offsets[4][2] = {{-sx, -sy}, {-sx, sy}, {sx, sy}, {sx, -sy}};
  for (int i = 0; i < 4; ++i) {
    corner_offsets[i][0] = offsets[i][0];
    corner_offsets[i][1] = offsets[i][1];
  }
}

void renderable_lualist::render(particle*, rstate* rs) {
  if (rs->pass == 12 || !texture || !lua) return;
  lua_rawgeti(lua, LUA_REGISTRYINDEX, LUA_RIDX_GLOBALS);
  lua_getfield(lua, -1, global_table_name.c_str());
  if (!lua_istable(lua, -1)) {
    lua_pop(lua, 2);
    return;
  }
  lua_getfield(lua, -1, list_name.c_str());
  if (lua_istable(lua, -1)) draw_list();
  // Drops the list, the named table and the globals, whether or not the list was a table.
  lua_pop(lua, 3);
}

void renderable_lualist::draw_list() {
  static const float texcoords[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  glBindTexture(GL_TEXTURE_2D, texture->gl_name);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_COLOR_MATERIAL);
  glNormal3f(0, 0, -1);
  glBegin(GL_QUADS);
  // Raw length and raw reads bypass metatables, so only elements stored in the list itself count;
  // a hole reads as nil and is skipped.
  const int count = static_cast<int>(lua_rawlen(lua, -1));
  for (int i = 1; i <= count; ++i) {
    lua_rawgeti(lua, -1, i);
    // The typed getters index the element, which raises outside any
    // protected call for a number or a boolean: those are skipped. A string
    // has no keys of its own and draws at the origin in white.
    double x = 0, y = 0, z = 0;
    fcolor c{1, 1, 1, 1};
    const int type = lua_type(lua, -1);
    if (type == LUA_TTABLE) {
      x = luahelp::table_get_number(lua, "x", 0);
      y = luahelp::table_get_number(lua, "y", 0);
      z = luahelp::table_get_number(lua, "z", 0);
      c = luahelp::table_get_fcolor(lua, "c", {1, 1, 1, 1});
    }
    // Popped before the type test, so that a skipped element cannot stay on the stack.
    lua_pop(lua, 1);
    if (type != LUA_TTABLE && type != LUA_TSTRING) continue;
    glColor4f(c.r, c.g, c.b, c.a);
    for (int k = 0; k < 4; ++k) {
      glTexCoord2f(texcoords[k][0], texcoords[k][1]);
      glVertex3f(static_cast<float>(x + corner_offsets[k][0]), static_cast<float>(y + corner_offsets[k][1]),
                 static_cast<float>(z));
    }
  }
  glEnd();
  glDisable(GL_COLOR_MATERIAL);
  glDisable(GL_TEXTURE_2D);
}
