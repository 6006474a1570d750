/*
 * Drives the Lua-facing ui table with scripts and synthetic mouse events, then checks the outcome
 * in Lua, in the C++ context and in the log. Each test runs on a fresh ui_env, so it starts with a
 * new Lua state and an empty 800 x 600 context named test_dt. Scripts add and hang elements first;
 * an update must follow before their positions and mouseover state can be relied on. Most log
 * checks compare the whole text, so one extra line fails them.
 */
#include <gtest/gtest.h>

#include "log_capture.h"
#include "lui/color.h"
#include "lui/ui_table.h"
#include "ui_env.h"

namespace {

class UiTable : public testing::Test {
 protected:
  ui_env ui;
};

// The nine anchors count row by row from 0 for a_ul to 8 for a_br; Lua lists start at 1, hence the
// i - 1.
TEST_F(UiTable, TheUiTableHoldsItsFunctionsAndConstants) {
  ui.run(R"(
    for _, f in ipairs({"add_element", "hang", "hang_desktop", "get_properties", "register_font",
                        "register_color", "control", "is_mouseover"}) do
      assert(type(ui[f]) == "function", f)
    end
    local names = {"a_ul", "a_u", "a_ur", "a_l", "a_c", "a_r", "a_bl", "a_b", "a_br"}
    for i, n in ipairs(names) do assert(ui[n] == i - 1, n) end
    assert(ui.f_none == 0 and ui.f_x == 1 and ui.f_xy == 2 and ui.f_y == 3)
    for _, f in ipairs({"add_element", "del_element", "hang", "hang_desktop", "control", "get_properties"}) do
      assert(type(test_dt[f]) == "function", f)
    end
  )");
}

// Before the first update the new element already has properties, with x and y still 0, but
// is_mouseover does not find it: it returns no value at all and logs a line.
TEST_F(UiTable, PropertiesOfTheContextAndOfANewElement) {
  log_capture log;
  ui.run(R"(
    local p = ui.get_properties("test_dt")
    assert(p.name == "test_dt" and p.w == 800 and p.h == 600 and p.drag_flag == false)
    assert(p.drag_element == nil and p.drag_origin_x == nil and p.drag_offset_x == nil)
    assert(p.mousepos_x == 0 and p.mousepos_y == 0 and p.mousepos_z == 0)
    test_dt.add_element("fresh", 40, 30, {type = "none", draggable = true})
    test_dt.hang_desktop(ui.a_br, ui.f_none, "fresh")
    local e = test_dt.get_properties("fresh")
    assert(e.name == "fresh" and e.w == 40 and e.h == 30 and e.x == 0 and e.y == 0)
    assert(e.mouseover == false and e.draggable == true)
    assert(select("#", ui.is_mouseover("test_dt", "fresh")) == 0)
  )");
  EXPECT_EQ(log.take(), "* script is mouseover fatal: couldn't find element ``fresh''\n");
  // The 40 x 30 element hangs in the lower right corner of the 800 x 600 context, at 800 - 40 =
  // 760 and 600 - 30 = 570, so this point lies inside it.
  ui.move(790, 590);
  ui.update();
  ui.run(R"(
    local e = test_dt.fresh.get_properties()
    assert(e.x == 760 and e.y == 570 and e.mouseover == true)
    assert(ui.is_mouseover("test_dt", "fresh") == true)
  )");
  EXPECT_EQ(log.text(), "");
}

TEST_F(UiTable, AnElementTableStandsForItsName) {
  ui.run(R"(
    test_dt.add_element("p", 100, 100, {type = "none"})
    test_dt.add_element("c", 10, 10, {type = "none"})
    ui.hang_desktop("test_dt", ui.a_c, ui.f_none, {name = "p"})
    ui.hang("test_dt", {name = "p"}, ui.a_br, ui.f_none, {name = "c"}, "ignored", 42)
  )");
  ui.update();
  // p is centred, so its left edge is at (800 - 100) / 2 = 350; c sits in its lower right corner,
  // at 350 + 100 - 10 = 440. The two surplus arguments to hang change nothing.
  EXPECT_EQ(ui.element("c")->position.x, 440);
  ui.run("assert(test_dt.get_properties({name = 'c'}).x == 440)");
}

TEST_F(UiTable, Colours) {
  log_capture log;
  // Registering red again replaces it without a log line, so the alpha of 0.5 wins. An alpha left
  // out counts as 0, not 1.
  ui.run("ui.register_color('red', 1, 0, 0) ui.register_color('red', 1, 0, 0, 0.5) ui.register_color('half', 1, 0, 0)");
  fcolor half = lui::get_color("half");
  EXPECT_EQ(half.r, 1);
  EXPECT_EQ(half.a, 0);
  EXPECT_EQ(lui::get_color("red").a, 0.5f);
  EXPECT_EQ(log.text(), "");
  fcolor white = lui::get_color("mauve");
  EXPECT_EQ(white.r + white.g + white.b + white.a, 4);
  EXPECT_EQ(log.text(),
            "! lui get color warning: couldn't find color ``mauve'' in registered colors map, returning white\n");
}

TEST_F(UiTable, AMissingContextLogsTwoLinesAndChangesNothing) {
  // The chunk to run, and the second line it must log, without the leading mark.
  struct missing_case {
    const char* call;
    const char* line;
  };
  const missing_case cases[] = {
      {"ui.add_element('nope', 'e', 1, 1, {type = 'none'})", "script new element fatal: context ``nope'' not found"},
      {"ui.hang('nope', 'a', 0, 0, 'b')", "script hang element fatal: context ``nope'' not found"},
      {"ui.hang_desktop('nope', 0, 0, 'b')", "script hang element fatal: context ``nope'' not found"},
      {"ui.control('nope', 'e', {})", "script control fatal: context ``nope'' not found"},
      {"assert(select('#', ui.get_properties('nope')) == 0)", "script get element fatal: context ``nope'' not found"},
      {"assert(select('#', ui.is_mouseover('nope', 'e')) == 0)",
       "script is mouseover fatal: context ``nope'' not found"},
      {"nope.del_element('e')", "script del element fatal: context ``nope'' not found"},
  };
  // A context table kept after its context is gone.
  auto gone = std::make_unique<lui::context>();
  gone->init(ui.L, "nope", {1, 1, 0});
  ui.run("kept = nope");
  gone.reset();
  // Putting the kept table back under its global name lets the last case call a method of a
  // context that no longer exists.
  ui.run("nope = kept");
  for (const missing_case& c : cases) {
    // A new capture for each case keeps its two lines apart from the others: first the failed
    // lookup, then the complaint of the function that was called.
    log_capture log;
    ui.run(c.call);
    EXPECT_EQ(log.text(), std::string("* get context fatal: couldn't find context nope\n* ") + c.line + "\n") << c.call;
  }
  EXPECT_TRUE(ui.ctx->insertions.empty());
}

// Names that are neither strings nor numbers count as the empty name.
TEST_F(UiTable, NamesOfOtherTypesAreTheEmptyName) {
  log_capture log;
  // Only the first two calls fail, as a table and nil give an empty context name. The number 12 is
  // a valid element name and becomes the string key '12'.
  ui.run(R"(
    ui.get_properties({}, true)
    ui.add_element(nil, print, 1, 1, {type = "none"})
    test_dt.add_element(12, 1, 1, {type = "none"})
    test_dt.hang_desktop(0, 0, 12)
  )");
  EXPECT_EQ(log.text(),
            "* get context fatal: couldn't find context \n"
            "* script get element fatal: context ``'' not found\n"
            "* get context fatal: couldn't find context \n"
            "* script new element fatal: context ``'' not found\n");
  ui.update();
  EXPECT_TRUE(ui.element("12"));
  EXPECT_EQ(ui.eval("type(test_dt['12'])"), "table");
}

// Handlers run protected: an error is logged and the UI goes on.
TEST_F(UiTable, AHandlerErrorIsLoggedAndContained) {
  ui.run(R"(
    count = 0
    local look = {type = "none"}
    test_dt.add_element("b", 100, 100, {type = "button", up_renderable = look, down_renderable = look,
                                        over_renderable = look, draggable = true})
    test_dt.hang_desktop(ui.a_ul, ui.f_none, "b")
    test_dt.b.pressed = function() count = count + 1; error("no luck") end
  )");
  ui.move(50, 50);
  ui.update();
  const int top = lua_gettop(ui.L);
  log_capture log;
  // Each press and release is one click. The handler counts before it raises its error, so a count
  // of 2 shows that the first failure did not stop the second call.
  EXPECT_TRUE(ui.button(true));
  EXPECT_TRUE(ui.button(false));
  EXPECT_TRUE(ui.button(true));
  EXPECT_TRUE(ui.button(false));
  EXPECT_EQ(lua_gettop(ui.L), top);
  EXPECT_EQ(ui.eval("count"), "2");
  const std::string lines = log.take();
  // Only the fixed start of the message and the error text are searched for, because the chunk
  // name and line between them depend on the script.
  EXPECT_NE(lines.find("! lui element fire event warning: error calling handler test_dt.b.pressed (has 0 params)\n"
                       "! --- [string \""),
            std::string::npos)
      << lines;
  EXPECT_NE(lines.find("no luck"), std::string::npos);
}

// Whatever the scripts did to the tables on the way to a handler, nothing
// breaks and nothing is called.
TEST_F(UiTable, MissingOrReplacedTablesOnTheWayToAHandler) {
  // From here on, an ordinary read of an unset global raises an error, so firing an event must get
  // past a missing test_dt without setting that off.
  ui.run(R"(
    test_dt.add_element("e", 10, 10, {type = "none"})
    setmetatable(_G, {__index = function(_, k) error("strict: " .. tostring(k)) end})
  )");
  ui.update();
  // Taken while the tables are intact, so that events can still be fired once Lua no longer leads
  // to the element.
  ref<lui::element> e = ui.element("e");
  // The damage adds up from the inside out: the handler, the element's table, the context's table,
  // then the global itself. The order matters, since the first two need test_dt to be a table
  // still.
  const char* const breakages[] = {"test_dt.e.drag = 'not a function'", "test_dt.e = 5", "test_dt = 'gone'",
                                   "rawset(_G, 'test_dt', nil)"};
  log_capture log;
  for (const char* breakage : breakages) {
    ui.run(breakage);
    const int top = lua_gettop(ui.L);
    e->fire_event("drag");
    e->fire_event_with_arg("drag", "x");
    EXPECT_EQ(lua_gettop(ui.L), top);
  }
  EXPECT_EQ(log.text(), "");
}

}  // namespace
