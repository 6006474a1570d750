#pragma once
// The binary form of one Lua value, as save slots and script data files keep
// it: a 32-bit little-endian tag (the Lua type number) and its payload.
//   0 nil; 1 boolean, int32 0/1; 3 number, double; 4 string, int32 length
//   and the bytes; 5 table, int32 pair count and the pairs, key then value.
// Functions, userdata and threads are written as the bare tag and read back
// as nil. No header, version or checksum: whatever holds a value adds those.
#include <iosfwd>
#include <lua.hpp>

namespace luahelp {

// Tables nested deeper than this are written and read as nil: the reader
// takes outside bytes, and neither side may recurse without bound.
constexpr int lua_object_max_depth = 256;

// Writes the value at the index; the stack is unchanged. A table met again
// inside itself is written as nil.
void fput_lua_object(lua_State* L, int index, std::ostream& out);

// Reads one value and pushes exactly one value, whatever the bytes are: it
// stops at the end of the stream or at an input error (which leaves the
// stream bad), and never raises a Lua error.
void fget_lua_object(lua_State* L, std::istream& in);

// The value as text for people, tables indented by three blanks per depth.
void dump_lua_object(lua_State* L, int index, std::ostream& out, int depth);

}  // namespace luahelp
