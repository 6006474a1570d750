/*
 * Splits a text stream into rows of fields, as nested vectors for C++ or nested tables for Lua.
 * load_separator_file_into_string_vector reads a line at a time and hands it to split_line, which
 * walks it once as a small state machine. The Lua loaders build the whole vector first and then
 * copy it into tables. The csv and space variants only fix the separator and the two flags.
 */
#include "util/separatorfile.h"

#include <cstring>
#include <istream>

#include "util/log.h"
#include "util/stringutil.h"

namespace {

constexpr int line_buffer_size = 4094;  // 4093 characters and the terminator
constexpr int many_rows = 5000;

const char* const warning_prefix = "load separator file into string vector warning: ";

// With ',' and keep_empties, a,"b,c",,d gives four fields: a, then b,c as one, an empty one, and
// d. content tells a field written as "" from one with nothing in it, so the quoted one stays even
// when empties are dropped.
void split_line(const char* line, size_t length, char separator, bool keep_empties, int line_number,
                const std::string& file_name, std::vector<std::string>& row) {
  std::string field;
  bool content = false, escape = false, quoted = false, slash = false;
  auto end_field = [&]() {
    if (content || keep_empties) row.push_back(field);
    field.clear();
    content = false;
  };
  for (size_t i = 0; i < length; ++i) {
    char c = line[i];
    if (escape) {
      field += c;
      escape = false;
      content = true;
    } else if (quoted) {
      if (c == '\\')
        escape = true;
      else if (c == '"')
        quoted = false;
      else
        field += c;
    } else if (slash) {
      if (c == '/') {
        // Closing the field first keeps what stood before the comment. A line that is only a
        // comment gives one empty field with keep_empties, otherwise none.
        end_field();  // a comment: the rest of the line is ignored
        return;
      }
      field += '/';
      field += c;
      slash = false;
      content = true;
    } else if (c == '"') {
      quoted = true;
      content = true;
    } else if (c == '/') {
      // Held back until the next character shows whether a comment starts; 1/2 comes out whole.
      slash = true;
    } else if (c == separator) {
      end_field();
    } else {
      field += c;
      content = true;
    }
  }
  if (escape || quoted) {
    log_line('!', warning_prefix, "line ", line_number, escape ? " ends in an escape" : " ends in a quote");
    log_line('!', "--- debug filename ``", file_name, "''");
  }
  if (slash) {
    // A single '/' at the end of the line is the field's own character.
    field += '/';
    content = true;
  }
  end_field();
}

}  // namespace

void load_separator_file_into_string_vector(separator_rows& rows, std::istream& in, char separator, bool trim,
                                            bool keep_empties, const std::string& file_name) {
  char line[line_buffer_size];
  int row_count = 0;
  // The stream is tested before each read, so the read that meets the end
  // still gives a row: a final newline is followed by one empty line.
  while (in.good()) {
    line[0] = '\0';
    in.getline(line, line_buffer_size);
    // 4093 characters followed by a newline still fit. A longer line sets failbit, which also ends
    // the loop.
    bool cut = in.fail() && !in.eof() && in.gcount() == line_buffer_size - 1;
    size_t length = std::strlen(line);  // a NUL byte ends the line's text
    if (length > 0 && line[length - 1] == '\r') --length;

    std::vector<std::string> row;
    split_line(line, length, separator, keep_empties, row_count, file_name, row);
    // Trimming comes after the split, so blanks at the ends of quoted text go too, and a field
    // holding only a tab stays as an empty string even without keep_empties.
    if (trim)
      for (std::string& field : row) field = trim_blanks(field);
    rows.push_back(std::move(row));
    if (++row_count == many_rows)
      log_line('!', warning_prefix, "``", file_name,
               "'' is 5000 or more lines; could be csv with empty rows or similar corrupt file?");
    if (cut) {
      // row_count has already moved on; minus 1 gives the zero-based number that split_line used
      // for this line.
      log_line('!', warning_prefix, "line ", row_count - 1, " is longer than ", line_buffer_size - 1,
               " characters; reading stops there");
      log_line('!', "--- debug filename ``", file_name, "''");
    }
  }
}

void load_csv_file_into_vector(separator_rows& rows, std::istream& in, const std::string& file_name) {
  load_separator_file_into_string_vector(rows, in, ',', true, true, file_name);
}

void load_space_file_into_vector(separator_rows& rows, std::istream& in, const std::string& file_name) {
  load_separator_file_into_string_vector(rows, in, ' ', true, false, file_name);
}

int load_separator_file_into_lua_table(lua_State* L, std::istream& in, char separator, bool trim, bool keep_empties,
                                       const std::string& file_name) {
  separator_rows rows;
  load_separator_file_into_string_vector(rows, in, separator, trim, keep_empties, file_name);
  // Three slots: the outer table, a row table and the string being stored. On failure nothing is
  // pushed and the result is 0.
  if (!lua_checkstack(L, 3)) return 0;
  lua_createtable(L, static_cast<int>(rows.size()), 0);
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::vector<std::string>& row = rows[i];
    lua_createtable(L, static_cast<int>(row.size()), 0);
    for (size_t j = 0; j < row.size(); ++j) {
      lua_pushlstring(L, row[j].data(), row[j].size());
      lua_rawseti(L, -2, static_cast<int>(j + 1));
    }
    lua_rawseti(L, -2, static_cast<int>(i + 1));
  }
  return 1;
}

int load_csv_file_into_lua_table(lua_State* L, std::istream& in, const std::string& file_name) {
  return load_separator_file_into_lua_table(L, in, ',', true, true, file_name);
}

int load_space_file_into_lua_table(lua_State* L, std::istream& in, const std::string& file_name) {
  return load_separator_file_into_lua_table(L, in, ' ', true, false, file_name);
}
