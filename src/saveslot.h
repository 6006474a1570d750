#pragma once
// The three save slots, "savegame1.dat" to "savegame3.dat" in the user
// folder. A slot file is a 12-byte header (magic 4465169, the file's whole
// length, the word checksum of the bytes from offset 12) followed by the
// serialised value of the script global `session_data`.
#include <cstdint>
#include <iosfwd>
#include <lua.hpp>
#include <string>
#include <vector>

struct saveslot_entry {
  std::string filename;  // without folder
  bool active = false;   // exists and is valid
  bool invalid = false;  // exists and is not
};

constexpr int saveslot_count = 3;
constexpr int32_t saveslot_magic = 4465169;
constexpr int saveslot_header_bytes = 12;

// "savegame" + (index + 1) + ".dat".
std::string saveslot_filename(int index);

// The three entries, validating every file there; a missing file logs
// nothing. A failure is logged at every listing, but a file is read again
// only when its size, modification time or inode changed since its last
// check (or it changed just before that check, within its time's grain).
std::vector<saveslot_entry> list_saveslots(const std::string& folder);

// Skips the header without checking it and pushes the one value after it.
void read_saveslot_value(lua_State* L, std::istream& in);
// The same from the file at the path, streamed; nil when it is not a
// regular file that can be opened.
void push_saveslot_file_value(lua_State* L, const std::string& path);

// `session_data` from the slot, or the new-game script for an empty or
// corrupted one.
void load_saveslot_file(const std::string& folder, int index, lua_State* L);
// `session_data` into the slot; the old file stays whole until the new one
// is. True when the slot file was replaced; else `error` is the errno of the
// first failure, or 0 for a slot outside the table.
bool save_saveslot_file(const std::string& folder, int index, lua_State* L, int* error = nullptr);
// Removes a valid slot's file; a corrupted one stays.
void del_saveslot_file(const std::string& folder, int index);
