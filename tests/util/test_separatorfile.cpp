/*
 * Checks the reader that splits text into rows of fields, with quotes, escapes, comments and
 * optional trimming, and its comma and space variants that fill a vector or a Lua table. read_rows
 * wraps the general loader around a string, so most tests compare text with expected rows
 * directly. Tests of damaged or oversized input also capture the log, since such input is reported
 * as a warning and the rows read so far are still returned.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "log_capture.h"
#include "lua_test_state.h"
#include "util/separatorfile.h"

namespace {

// The path is just a label that turns up in warnings; the text comes from the string stream.
separator_rows read_rows(const std::string& text, char separator, bool trim, bool keep_empties) {
  std::istringstream in(text);
  separator_rows rows;
  load_separator_file_into_string_vector(rows, in, separator, trim, keep_empties, "data/table.csv");
  return rows;
}

using row = std::vector<std::string>;

TEST(SeparatorFile, SplitsLines) {
  struct split_case {
    const char* what;
    // A std::string rather than a C string, because one case holds a zero byte in its middle.
    std::string text;
    char separator;
    bool keep_empties;
    separator_rows expected;
  };
  // keep_empties decides about fields, not rows: an empty line gives a row with one empty field
  // when it is set, and a row without fields when it is not. A lone slash is held back until the
  // next character shows whether a comment starts, and in a/,b that character joins the field
  // instead of splitting it. Trimming comes after the quotes are removed, so quoted blanks go too.
  const split_case cases[] = {
      {"empty field kept", "a,,b", ',', true, {{"a", "", "b"}}},
      {"blanks make no fields", "a   b", ' ', false, {{"a", "b"}}},
      {"quoted separator", "\"x,y\",z", ',', true, {{"x,y", "z"}}},
      {"escaped quote", "\"a\\\"b\"", ',', true, {{"a\"b"}}},
      {"backslash outside quotes", "a\\b", ',', true, {{"a\\b"}}},
      {"quotes inside a field", "ab\"c,d\"e", ',', true, {{"abc,de"}}},
      {"empty quotes are content", "\"\" x", ' ', false, {{"", "x"}}},
      {"comment", "a,b // note, more", ',', true, {{"a", "b"}}},
      {"comment line kept", "// note", ',', true, {{""}}},
      {"comment line dropped", "// note", ' ', false, {{}}},
      {"comment inside quotes", "\"a//b\",c", ',', true, {{"a//b", "c"}}},
      {"single slash", "a/b", ',', true, {{"a/b"}}},
      {"slash before a separator", "a/,b", ',', true, {{"a/,b"}}},
      {"slash opens a field", "/x y", ' ', false, {{"/x", "y"}}},
      {"slash at the end", "a,b/", ',', true, {{"a", "b/"}}},
      {"empty line kept", "", ',', true, {{""}}},
      {"empty line dropped", "", ' ', false, {{}}},
      {"final newline gives an empty line", "a,b\n", ',', true, {{"a", "b"}, {""}}},
      {"no final newline", "a\nb", ',', true, {{"a"}, {"b"}}},
      {"tabs and quoted blanks are trimmed", "\t a \t,\" b \"", ',', true, {{"a", "b"}}},
      {"a zero byte ends the line", std::string("a,b\0,c\nd", 8), ',', true, {{"a", "b"}, {"d"}}},
  };
  for (const split_case& c : cases)
    EXPECT_EQ(read_rows(c.text, c.separator, true, c.keep_empties), c.expected) << c.what;

  EXPECT_EQ(read_rows(" a , b ", ',', false, true), (separator_rows{{" a ", " b "}})) << "untrimmed";
}

TEST(SeparatorFile, CrLfReadsAsLf) {
  const std::string lf = "a,b\n\"c\",d // e\n\nf\n";
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(read_rows(crlf, ',', false, true), read_rows(lf, ',', false, true));
  // Trimming is off, so a CR left over by the line reading stays visible.
  EXPECT_EQ(read_rows("a,b\r\r\n", ',', false, true)[0], (row{"a", "b\r"})) << "only one CR is dropped";
}

TEST(SeparatorFile, OpenQuoteOrEscapeWarns) {
  struct warn_case {
    std::string text;
    separator_rows expected;
    std::string log;
  };
  const warn_case cases[] = {
      {"ok\n\"open,x",
       {{"ok"}, {"open,x"}},
       "! load separator file into string vector warning: line 1 ends in a quote\n"
       "! --- debug filename ``data/table.csv''\n"},
      {"\"esc\\",
       {{"esc"}},
       "! load separator file into string vector warning: line 0 ends in an escape\n"
       "! --- debug filename ``data/table.csv''\n"},
  };
  for (const warn_case& c : cases) {
    log_capture captured;
    EXPECT_EQ(read_rows(c.text, ',', true, true), c.expected);
    EXPECT_EQ(captured.text(), c.log);
  }
}

TEST(SeparatorFile, LongLineEndsTheReading) {
  // 4093 characters fit; the line after them is still read.
  std::string fits(4093, 'x');
  log_capture captured;
  separator_rows rows = read_rows(fits + "\nnext", ',', true, true);
  EXPECT_EQ(captured.take(), "");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0].size(), 4093u);
  EXPECT_EQ(rows[1], row{"next"});

  rows = read_rows("first\n" + std::string(5000, 'y') + "\nnever", ',', true, true);
  EXPECT_EQ(captured.text(),
            "! load separator file into string vector warning: line 1 is longer than 4093 characters; "
            "reading stops there\n"
            "! --- debug filename ``data/table.csv''\n");
  // The long line keeps its first 4093 characters as a row. Its other 907 characters and the line
  // after it are not read.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1], row{std::string(4093, 'y')});
}

TEST(SeparatorFile, ManyLinesWarnOnce) {
  std::string text;
  for (int i = 0; i < 6000; ++i) text += "a,b\n";
  log_capture captured;
  separator_rows rows = read_rows(text, ',', true, true);
  EXPECT_EQ(captured.text(),
            "! load separator file into string vector warning: ``data/table.csv'' is 5000 or more lines; "
            "could be csv with empty rows or similar corrupt file?\n");
  // The warning does not stop the reading: 6000 lines, and one empty row after the final newline.
  EXPECT_EQ(rows.size(), 6001u);

  // Appends to what the vector held.
  std::istringstream in("c");
  load_csv_file_into_vector(rows, in, "more.csv");
  EXPECT_EQ(rows.size(), 6002u);
  EXPECT_EQ(rows.back(), row{"c"});
}

TEST(SeparatorFile, Variants) {
  std::istringstream csv(" a ,, b "), space(" a  b ");
  separator_rows rows;
  load_csv_file_into_vector(rows, csv, "x.csv");
  load_space_file_into_vector(rows, space, "x.txt");
  // Both calls add to the same vector. The comma variant keeps the empty middle field, while the
  // space variant makes no fields from repeated blanks; both trim.
  EXPECT_EQ(rows, (separator_rows{{"a", "", "b"}, {"a", "b"}}));
}

TEST(SeparatorFile, LuaTableOfRows) {
  lua_test_state lua;
  int top = lua_gettop(lua.L);
  std::istringstream in("a,b\n\nc , \"d,e\"");
  // The result is the number of values left on the Lua stack, as a C function called from Lua
  // returns it.
  EXPECT_EQ(load_csv_file_into_lua_table(lua.L, in, "t.csv"), 1);
  ASSERT_EQ(lua_gettop(lua.L), top + 1);
  lua.push(R"({{"a", "b"}, {""}, {"c", "d,e"}})");
  EXPECT_TRUE(lua.pop_equal_pair());

  std::istringstream spaced("x  y\n");
  EXPECT_EQ(load_space_file_into_lua_table(lua.L, spaced, "t.txt"), 1);
  // The final newline gives a second row here as well, but an empty table, where the comma variant
  // gives one with an empty string.
  lua.push(R"({{"x", "y"}, {}})");
  EXPECT_TRUE(lua.pop_equal_pair());
  // Each comparison takes both tables off, so the stack must be back at its starting height.
  EXPECT_EQ(lua_gettop(lua.L), top);
}

}  // namespace
