#pragma once
// Block grids for tests: types from Lua source, stacks by type names, and
// stackmap bytes written field by field. Grid names carry a prefix of the
// test's own, since block labels are one registry for the whole process.
#include <lua.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "blockgrid.h"
#include "util/rawio.h"

// A grid made from the type table `types` (Lua source). The state must
// outlive the grid.
inline ref<blockgrid> make_blockgrid(lua_State* L, const std::string& name, int w, int h, const std::string& types) {
  if (luaL_loadstring(L, ("return " + types).c_str()) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
    lua_pop(L, 1);
    return ref<blockgrid>();
  }
  ref<blockgrid> grid = blockgrid::create(name, w, h, L);
  lua_pop(L, 1);
  return grid;
}

// Replaces the cell's stack by blocks of the named types, lowest first.
inline void put_stack(blockgrid& g, int col, int row, const std::vector<std::string>& type_names) {
  blockgrid::stack& s = g.stack_at(col, row);
  s.clear();
  for (const std::string& type_name : type_names) {
    s.emplace_back();
    g.init_block(s.back(), g.find_type(type_name), col, row, static_cast<int>(s.size() - 1));
  }
  g.dirty = true;
}

inline std::vector<std::string> stack_names(const blockgrid& g, int col, int row) {
  std::vector<std::string> names;
  g.get_stack(col, row, names);
  return names;
}

// A stackmap file: magic, size, name table, then one record of indices per
// cell, row by row; cells without a record are empty.
inline std::string stackmap_bytes(int w, int h, const std::vector<std::string>& names,
                                  const std::vector<std::vector<int>>& records, int magic = 0x33001144) {
  std::ostringstream out(std::ios::binary);
  write_int32(out, magic);
  write_int32(out, w);
  write_int32(out, h);
  write_int32(out, static_cast<int>(names.size()));
  for (const std::string& n : names) write_string(out, n);
  for (int cell = 0; cell < w * h; ++cell) {
    const std::vector<int> none;
    const std::vector<int>& r = cell < static_cast<int>(records.size()) ? records[cell] : none;
    write_int32(out, static_cast<int>(r.size()));
    for (int index : r) write_int32(out, index);
  }
  return out.str();
}

inline std::string saved_stackmap(blockgrid& g) {
  std::ostringstream out(std::ios::binary);
  g.save_stackmap(out);
  return out.str();
}

inline void load_stackmap_bytes(blockgrid& g, const std::string& bytes) {
  std::istringstream in(bytes, std::ios::binary);
  g.load_stackmap(in);
}
