#pragma once
// Line-oriented reader of game data tables (CSV and the like): each line is
// split into fields at a separator, with "..." quoting, backslash escapes
// inside quotes and "//" comments. Reads a stream; the file name only labels
// the warnings. Lines hold at most 4093 characters; a longer one is cut and
// ends the reading.
#include <iosfwd>
#include <lua.hpp>
#include <string>
#include <vector>

using separator_rows = std::vector<std::vector<std::string>>;

// Appends one row per line read. trim strips blanks from each field;
// keep_empties also keeps fields with nothing in them.
void load_separator_file_into_string_vector(separator_rows& rows, std::istream& in, char separator, bool trim,
                                            bool keep_empties, const std::string& file_name);
// ',' with trimming and empty fields kept.
void load_csv_file_into_vector(separator_rows& rows, std::istream& in, const std::string& file_name);
// ' ' with trimming, empty fields dropped.
void load_space_file_into_vector(separator_rows& rows, std::istream& in, const std::string& file_name);

// The same, pushed as one table of row tables (both counted from 1). Return
// the number of values pushed: 1.
int load_separator_file_into_lua_table(lua_State* L, std::istream& in, char separator, bool trim, bool keep_empties,
                                       const std::string& file_name);
int load_csv_file_into_lua_table(lua_State* L, std::istream& in, const std::string& file_name);
int load_space_file_into_lua_table(lua_State* L, std::istream& in, const std::string& file_name);
