#include <gtest/gtest.h>

#include "log_capture.h"
#include "renderable_lualist.h"
#include "renderable_test_env.h"

namespace {

class RenderableLualist : public renderable_test {
 protected:
  void SetUp() override {
    renderable_test::SetUp();
    if (HasFatalFailure()) return;
    // Red at the top row, green at the bottom row.
    put_file("data/two.png", rgba_png(1, 2, {255, 0, 0, 255, 0, 255, 0, 255}));
    put_png("data/white.png", 1, 1, {255, 255, 255, 255});
  }
  // Draws the pass and checks the Lua stack is left as it was.
  void draw_checked(renderable& r, int pass) {
    const int top = lua_gettop(lua.L);
    draw(r, pass);
    EXPECT_EQ(lua_gettop(lua.L), top);
  }
};

const std::array<int, 4> red{255, 0, 0, 255}, green{0, 255, 0, 255}, white{255, 255, 255, 255};

TEST_F(RenderableLualist, TheListIsReadAgainInEveryPass) {
  lua.run("spots = {marks = {{x = -2, y = -2, c = '0000ff'}}}");
  ref<renderable> r = build(
      "{type = 'lualist', global_table_name = 'spots', list_name = 'marks', texture = 'data/white.png', "
      "size_x = 0.5, size_y = 0.5, size_z = 9}");
  draw_checked(*r, 1);
  EXPECT_EQ(at(-2.4, -1.6), (std::array<int, 4>{0, 0, 255, 255}));  // a unit square; z has no effect
  EXPECT_FALSE(lit(at(-2.6, -2)));
  lua.run("table.insert(spots.marks, {x = 2, y = 1})");
  draw_checked(*r, 3);
  EXPECT_EQ(at(2, 1), white);  // without "c": opaque white
  EXPECT_TRUE(lit(at(-2, -2)));
  draw_checked(*r, 12);
  EXPECT_FALSE(lit(at(2, 1)));
  lua.run("spots.marks = {}");
  draw_checked(*r, 1);
  EXPECT_FALSE(lit(at(2, 1)));
  lua.run("spots = nil");
  draw_checked(*r, 1);
  EXPECT_FALSE(lit(at(-2, -2)));
}

TEST_F(RenderableLualist, TheImageRunsAlongYTheOtherWayFromThePatterns) {
  lua.run("renderable_lualist = {[''] = {{x = 0, y = 0}}}");
  ref<renderable> r = build("{type = 'lualist', texture = 'data/two.png', size_x = 2, size_y = 2}");
  draw_checked(*r, 1);
  EXPECT_EQ(at(0, -1.5), red);
  EXPECT_EQ(at(0, 1.5), green);
}

// Elements that are neither tables nor strings cannot be indexed; reading
// them outside a protected call would end the program.
TEST_F(RenderableLualist, ElementsThatAreNotTablesOrStringsAreSkipped) {
  lua.run("spots = {marks = {5, true, {x = 2, y = 2, c = 'ff0000'}, 'loose', function() end}}");
  ref<renderable> r = build(
      "{type = 'lualist', global_table_name = 'spots', list_name = 'marks', texture = 'data/white.png', "
      "size_x = 0.5, size_y = 0.5}");
  draw_checked(*r, 1);
  EXPECT_EQ(at(2, 2), red);
  EXPECT_EQ(at(0, 0), white);  // a string reads as a table without keys
}

TEST_F(RenderableLualist, WithoutItsTextureItDrawsNothing) {
  lua.run("renderable_lualist = {[''] = {{}}}");
  log_capture log;
  ref<renderable> r = build("{type = 'lualist', texture = 'data/none.png', size_x = 1, size_y = 1}");
  EXPECT_NE(log.text().find("! renderable lualist lua init warning: body texture ``data/none.png'' not found\n"),
            std::string::npos)
      << log.text();
  draw_checked(*r, 1);
  EXPECT_FALSE(lit(at(0, 0)));
  EXPECT_EQ(get_renderable_radius(*r), 0);
}

}  // namespace
