/*
 * Checks when a compile renderable draws its base and when it replays a recorded display list. A
 * probe put in as the base counts its renders and updates, so a replay shows as correct pixels
 * with an unchanged count. Colour picking bypasses the list, because the pick colour changes from
 * draw to draw.
 */
#include <gtest/gtest.h>

#include "log_capture.h"
#include "renderable_compile.h"
#include "renderable_cube.h"
#include "renderable_test_env.h"

namespace {

using RenderableCompile = renderable_test;

const std::array<int, 4> blue{0, 0, 255, 255};

// A compile renderable around a probe, as lua_init would make it.
ref<renderable> compile_of(pass_probe*& probe) {
  lua_test_state lua;
  lua.push("{type = 'compile', base = {type = 'none'}}");
  ref<renderable> r = generate_renderable(lua.L);
  // The ref stored in base keeps the probe alive; the raw pointer is handed out for reading the
  // counters and must not outlive the renderable.
  probe = new pass_probe;
  static_cast<renderable_compile&>(*r).base = ref<renderable>(probe);
  return r;
}

TEST_F(RenderableCompile, RecordsTheFirstPassOnceAndReplaysItEverAfter) {
  pass_probe* probe = nullptr;
  ref<renderable> r = compile_of(probe);
  // The shadow-map pass comes first: its drawing is what every pass replays.
  draw(*r, 10);
  EXPECT_EQ(probe->renders, 1);
  EXPECT_EQ(at(0, 0), blue);
  for (int pass : {1, 3, 8, 10, 1}) {
    draw(*r, pass);
    EXPECT_EQ(at(0, 0), blue) << pass;
  }
  // With select_flag set, pass 12 replays the list like the other passes, so the count stays at 1
  // after seven draws.
  rs.select_flag = true;
  draw(*r, 12);
  EXPECT_EQ(at(0, 0), blue);
  EXPECT_EQ(probe->renders, 1);
  r->update(nullptr, 1);
  EXPECT_EQ(probe->updates, 0);  // the base is never updated
}

TEST_F(RenderableCompile, ColourPickingDrawsTheBaseDirectlyEvenBeforeARecording) {
  pass_probe* probe = nullptr;
  ref<renderable> r = compile_of(probe);
  rs.select_flag = false;
  draw(*r, 12);
  draw(*r, 12);
  EXPECT_EQ(probe->renders, 2);
  // Picking neither records nor marks the list as recorded. Pass 1 then records, which is the
  // third render, and the last picking pass makes the fourth.
  EXPECT_TRUE(static_cast<renderable_compile&>(*r).needs_record);
  draw(*r, 1);
  draw(*r, 12);
  EXPECT_EQ(probe->renders, 4);
}

TEST_F(RenderableCompile, ACompileInsideAnotherIsRecordedIntoTheOuterList) {
  ref<renderable> r = build(
      "{type = 'compile', base = {type = 'union', renderables = {"
      "{type = 'compile', base = {type = 'cube', color = 'ff0000', center_x = -2}},"
      "{type = 'cube', color = '00ff00', center_x = 2}}}}");
  // OpenGL does not allow one list to be opened while another is being recorded. The first frame
  // records and the later ones replay, so a missing inner cube would show there.
  for (int frame = 0; frame < 3; ++frame) {
    draw(*r, 1);
    EXPECT_EQ(at(-2, 0), (std::array<int, 4>{255, 0, 0, 255})) << frame;
    EXPECT_EQ(at(2, 0), (std::array<int, 4>{0, 255, 0, 255})) << frame;
  }
}

TEST_F(RenderableCompile, WithoutABaseThereIsNoListAndNothingIsDrawn) {
  log_capture log;
  ref<renderable> r = build("{type = 'compile'}");
  EXPECT_EQ(log.text(),
            "! generate renderable from table: element ``base'' is not a table\n"
            "* renderable compile lua init fatal: couldn't generate base renderable\n");
  EXPECT_FALSE(static_cast<renderable_compile&>(*r).list);
  draw(*r, 1);
  EXPECT_FALSE(lit(at(0, 0)));
}

}  // namespace
