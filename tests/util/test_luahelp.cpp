/*
 * Checks the luahelp functions that read and write Lua tables from C++. A test pushes a table,
 * calls helpers that work on the top of the stack, and compares the results and any warnings, the
 * latter through a log_capture. The rule common to the tests is stack balance: getters and setters
 * leave the height as it was, while get_path_table adds one value unless its path is empty. The
 * fixture checks the height again once a test is over.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "log_capture.h"
#include "lua_test_state.h"
#include "util/luahelp.h"

namespace {

// Holds a Lua state and the height expected at the end of a test. A test that pushes values of its
// own must pop them before it returns, or TearDown reports a changed stack.
class LuahelpTest : public testing::Test {
 protected:
  // Pushes the table and remembers the stack height every helper must keep.
  void push_table(const std::string& source) {
    lua.push(source);
    // Taken after the push, so the table itself counts as part of the expected height.
    top = lua_gettop(lua.L);
  }
  void TearDown() override {
    // A negative top means that no height is expected: either no table was pushed or the test
    // popped its tables itself.
    if (top >= 0) {
      EXPECT_EQ(lua_gettop(lua.L), top) << "the stack changed";
    }
  }

  lua_test_state lua;
  int top = -1;
};

// The getters convert between numbers and strings as Lua does, but booleans are not converted
// either way: yes read as a string or a number gives the default, and so does 1 read as a boolean.
TEST_F(LuahelpTest, TypedGetters) {
  push_table(R"({n = 2, s = "0.5", one = 1, yes = true, no = false, z = "a\0b", word = "x"})");
  lua_State* L = lua.L;
  EXPECT_EQ(luahelp::table_get_string(L, "n", "d"), "2");
  EXPECT_EQ(luahelp::table_get_string(L, "z", "d"), "a");  // cut at the zero byte
  EXPECT_EQ(luahelp::table_get_string(L, "yes", "d"), "d");
  EXPECT_EQ(luahelp::table_get_string(L, "missing", "d"), "d");
  EXPECT_EQ(luahelp::table_get_number(L, "s", -1), 0.5);
  // A string that isn't a number gives the default, unlike "0.5" above, which converts.
  EXPECT_EQ(luahelp::table_get_number(L, "word", -1), -1);
  EXPECT_EQ(luahelp::table_get_number(L, "yes", -1), -1);
  EXPECT_EQ(luahelp::table_get_bool(L, "one", false), false);
  EXPECT_EQ(luahelp::table_get_bool(L, "s", true), true);
  EXPECT_EQ(luahelp::table_get_bool(L, "yes", false), true);
  EXPECT_EQ(luahelp::table_get_bool(L, "no", true), false);
  // Reading n as a string must not have turned the stored number into a string.
  lua_getfield(L, -1, "n");
  EXPECT_EQ(lua_type(L, -1), LUA_TNUMBER);
  lua_pop(L, 1);
}

// A vector is spread over keys made of the name and _x, _y or _z. With only pos_y = 7 present, the
// default (1, 2, 3) becomes (1, 7, 3).
TEST_F(LuahelpTest, VectorsReadEachComponentWithItsDefault) {
  push_table(R"({pos_y = 7, at_x = "3", at_y = 4})");
  vecco<double, 3> v = luahelp::table_get_vec3(lua.L, "pos", vecco<double, 3>{{1, 2, 3}});
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], 7);
  EXPECT_EQ(v[2], 3);
  // at_x is the string "3", so components accept numeric strings too.
  EXPECT_EQ(luahelp::table_get_vec2(lua.L, "at", {0, 0}), std::make_pair(3.0, 4.0));
}

// A colour is six hex digits, or eight with alpha, in either case. Each pair is divided by 255:
// ff8000 gives 255/255, 128/255 and 0, and the missing alpha becomes 1.
TEST_F(LuahelpTest, ParseColour) {
  struct colour_case {
    const char* text;
    fcolor expected;
    bool warns;
  };
  // Only a wrong length warns, and it gives all zeros, alpha included. The right length with bad
  // digits, as in gg0000, stays silent and keeps alpha 1.
  const colour_case cases[] = {
      {"ff8000", {1, 128 / 255.0f, 0, 1}, false},
      {"FF800080", {1, 128 / 255.0f, 0, 128 / 255.0f}, false},
      {"00Aa0f", {0, 170 / 255.0f, 15 / 255.0f, 1}, false},
      {"gg0000", {0, 0, 0, 1}, false},  // other characters count as 0
      {"#ff8000", {0, 0, 0, 0}, true},
      {"fff", {0, 0, 0, 0}, true},
  };
  for (const colour_case& c : cases) {
    log_capture captured;
    fcolor got = luahelp::parse_fcolor(c.text);
    std::string out = captured.text();
    EXPECT_FLOAT_EQ(got.r, c.expected.r) << c.text;
    EXPECT_FLOAT_EQ(got.g, c.expected.g) << c.text;
    EXPECT_FLOAT_EQ(got.b, c.expected.b) << c.text;
    EXPECT_FLOAT_EQ(got.a, c.expected.a) << c.text;
    EXPECT_EQ(out, c.warns ? "! luahelp table getfcolor warning: improperly formatted color string ``" +
                                 std::string(c.text) + "''\n"
                           : "")
        << c.text;
  }
}

// The key itself is tried first. If it is missing or badly formed, color_r, color_g, color_b and
// color_a are read one by one, each with the default's component.
TEST_F(LuahelpTest, TableColourFallsBackToComponentKeys) {
  const fcolor d{0.1f, 0.2f, 0.3f, 0.4f};
  struct table_case {
    const char* table;
    fcolor expected;
    const char* log;
  };
  // In the first row "abc" has the wrong length, so it warns and then only color_g replaces a
  // default. In the second the number 123456 is read as the text "123456", which is a valid
  // colour, so color_r is ignored.
  const table_case cases[] = {
      {R"({color = "abc", color_g = 0.5})",
       {0.1f, 0.5f, 0.3f, 0.4f},
       "! luahelp table getfcolor warning: improperly formatted color string ``abc''\n"},
      {R"({color = 123456, color_r = 0})", {0x12 / 255.0f, 0x34 / 255.0f, 0x56 / 255.0f, 1}, ""},
      {R"({})", d, ""},
      {R"({color_a = 1})", {0.1f, 0.2f, 0.3f, 1}, ""},
  };
  for (const table_case& c : cases) {
    push_table(c.table);
    log_capture captured;
    fcolor got = luahelp::table_get_fcolor(lua.L, "color", d);
    EXPECT_EQ(captured.text(), c.log) << c.table;
    EXPECT_FLOAT_EQ(got.r, c.expected.r) << c.table;
    EXPECT_FLOAT_EQ(got.g, c.expected.g) << c.table;
    EXPECT_FLOAT_EQ(got.b, c.expected.b) << c.table;
    EXPECT_FLOAT_EQ(got.a, c.expected.a) << c.table;
    // push_table overwrites top in each round, so the height has to be checked here, before the
    // table is popped.
    EXPECT_EQ(lua_gettop(lua.L), top);
    lua_pop(lua.L, 1);
  }
  // The tables are gone, so TearDown must not compare against the last one's height.
  top = -1;
}

TEST_F(LuahelpTest, FaceAndStringLists) {
  push_table(R"({faces = {"top", "back", true}, names = {"b", "a", "b", 3, {}}, plain = "top"})");
  log_capture captured;
  // The result is a mask of face bits: top is 1 and back is 32, together 33. The boolean adds
  // nothing but a warning.
  EXPECT_EQ(luahelp::table_get_faces(lua.L, "faces"), 33);
  EXPECT_EQ(captured.take(), "! luahelp getfaces warning: encountered non-string element, skipping\n");

  // The set drops the second "b" and sorts the rest. The number 3 counts as a string and becomes
  // "3"; only the nested table is skipped with a warning.
  EXPECT_EQ(luahelp::table_get_strings(lua.L, "names"), (std::set<std::string>{"3", "a", "b"}));
  EXPECT_EQ(captured.take(), "! luahelp getstrings warning: encountered non-string element, skipping\n");

  // Not a table: nothing, silently.
  EXPECT_EQ(luahelp::table_get_faces(lua.L, "plain"), 0);
  EXPECT_TRUE(luahelp::table_get_strings(lua.L, "missing").empty());
  EXPECT_EQ(captured.text(), "");
}

TEST_F(LuahelpTest, StringMap) {
  push_table(R"({x = 1, y = "two", on = true, off = false, [3] = "three", [2.5] = 0.25, t = {}})");
  // The old entry must be gone afterwards: the map is replaced, not added to.
  std::map<std::string, std::string> map{{"stale", "gone"}};
  luahelp::get_string_map(lua.L, map);
  const std::map<std::string, std::string> expected{
      {"x", "1.000000"}, {"y", "two"}, {"on", "1"}, {"3", "three"}, {"2.5", "0.250000"}};
  EXPECT_EQ(map, expected);
  // The number keys were converted on copies: they are still numbers.
  lua_rawgeti(lua.L, -1, 3);
  EXPECT_STREQ(lua_tostring(lua.L, -1), "three");
  lua_pop(lua.L, 1);
}

TEST_F(LuahelpTest, SettersStoreAndRemove) {
  push_table(R"({gone = 1})");
  lua_State* L = lua.L;
  // The length is given because building the string from the literal alone would already stop at
  // the zero byte.
  luahelp::table_set_string(L, "s", std::string("a\0b", 3));
  luahelp::table_set_number(L, "n", 2.5);
  luahelp::table_set_bool(L, "b", true);
  luahelp::table_set_vec3(L, "p", vecco<double, 3>{{1, 2, 3}});
  luahelp::table_set_new_table(L, "t");
  luahelp::table_set_nil(L, "gone");
  EXPECT_EQ(luahelp::table_get_string(L, "s", ""), "a");
  lua_getfield(L, -1, "s");
  EXPECT_EQ(lua_rawlen(L, -1), 1u);  // stored only up to the zero byte
  lua_pop(L, 1);
  EXPECT_EQ(luahelp::table_get_number(L, "n", 0), 2.5);
  EXPECT_TRUE(luahelp::table_get_bool(L, "b", false));
  vecco<double, 3> p = luahelp::table_get_vec3(L, "p", vecco<double, 3>{{0, 0, 0}});
  // Each component gets its own decimal place, 1 + 20 + 300 = 321, so one sum catches a lost or
  // swapped component.
  EXPECT_EQ(p[0] + 10 * p[1] + 100 * p[2], 321);
  lua_getfield(L, -1, "t");
  EXPECT_TRUE(lua_istable(L, -1));
  // The table t now lies on top, so the outer table is at -2.
  lua_getfield(L, -2, "gone");
  EXPECT_TRUE(lua_isnil(L, -1));
  lua_pop(L, 2);
}

TEST_F(LuahelpTest, PathTable) {
  lua.run(R"(world = {triggers = {meadow = {marker = 1}}, flat = 5})");
  lua_State* L = lua.L;
  // No table is pushed here; the path starts from a global, so the expected height is set by hand.
  top = lua_gettop(L);

  // The path has no length argument: a null pointer ends it, and the failure paths below carry one
  // as well.
  const char* found[] = {"world", "triggers", "meadow", nullptr};
  luahelp::get_path_table(L, found);
  ASSERT_EQ(lua_gettop(L), top + 1);
  lua_getfield(L, -1, "marker");
  EXPECT_EQ(lua_tonumber(L, -1), 1);
  // Removes the marker and the table that get_path_table pushed.
  lua_pop(L, 2);

  struct failure_case {
    std::vector<const char*> path;
    std::string log;
  };
  // A missing key and a value that isn't a table fail alike, and log the segment followed by the
  // full path. A first segment that isn't a global table logs a single line under another mark.
  const failure_case failures[] = {
      {{"world", "nothere", "meadow", nullptr},
       "! luahelp get path table fatal: couldn't get subpath ``nothere''\n"
       "! --- fullpath is: \n"
       "! --- ``world''\n"
       "! --- ``nothere''\n"
       "! --- ``meadow''\n"},
      {{"world", "flat", nullptr},
       "! luahelp get path table fatal: couldn't get subpath ``flat''\n"
       "! --- fullpath is: \n"
       "! --- ``world''\n"
       "! --- ``flat''\n"},
      {{"nowhere", "triggers", nullptr}, "* luahelp get path table fatal: global nowhere isn't a table\n"},
  };
  for (const failure_case& c : failures) {
    log_capture captured;
    luahelp::get_path_table(L, c.path.data());
    EXPECT_EQ(captured.text(), c.log);
    // Exactly one nil in place of the result.
    ASSERT_EQ(lua_gettop(L), top + 1) << c.path[1];
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
  }

  // With no segments nothing is pushed, not even nil, so a caller must not pop a result in this
  // case.
  const char* empty[] = {nullptr};
  log_capture captured;
  luahelp::get_path_table(L, empty);
  EXPECT_EQ(captured.text(),
            "* luahelp get path table fatal: didn't pass any path segments in, not pushing anything\n");
  EXPECT_EQ(lua_gettop(L), top);
}

}  // namespace
