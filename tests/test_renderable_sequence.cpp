/*
 * Checks how a sequence renderable walks through its steps, a Lua list in which tables are things
 * to show and numbers are waits in seconds. update() moves the position along and leaves the
 * chosen step in current, which is what draw() shows. The tests compare current with the
 * renderables held in the steps, then draw to see that the picture agrees.
 */
#include <gtest/gtest.h>

#include "log_capture.h"
#include "renderable_cube.h"
#include "renderable_sequence.h"
#include "renderable_test_env.h"

namespace {

using RenderableSequence = renderable_test;

// The two cubes differ in place as well as colour, spanning x from -2.5 to -1.5 and from 1.5 to
// 2.5, so one pixel at each centre tells which is shown.
const char* const a_cube = "{type = 'cube', color = 'ff0000', center_x = -2, radius_x = 0.5, radius_y = 0.5}";
const char* const b_cube = "{type = 'cube', color = '00ff00', center_x = 2, radius_x = 0.5, radius_y = 0.5}";

// Meant for show steps. Callers may keep the raw pointer of the returned reference because the
// step goes on holding the renderable.
ref<renderable> shown(renderable& r, size_t step) { return static_cast<renderable_sequence&>(r).steps[step].shown; }
renderable* current(renderable& r) { return static_cast<renderable_sequence&>(r).current.get(); }

TEST_F(RenderableSequence, WaitsHoldTheShownRenderableUntilTheyRunDown) {
  ref<renderable> r = build(std::string("{type = 'sequence', steps = {") + a_cube + ", 1, " + b_cube + ", 1}}");
  ASSERT_EQ(static_cast<renderable_sequence&>(*r).steps.size(), 4u);
  renderable* a = shown(*r, 0).get();
  renderable* b = shown(*r, 2).get();
  EXPECT_EQ(current(*r), a);  // before the first update
  // Updates of a quarter second: B from the 6th, A again from the 11th, every ten.
  for (int update = 1; update <= 30; ++update) {
    r->update(nullptr, 0.25);
    // A one-second wait holds for five updates, one more than its four quarters. Update 6 gives
    // phase 5 and so B, update 11 gives phase 0 and A again, and update 30 gives phase 9, still B.
    const int phase = (update - 1) % 10;
    EXPECT_EQ(current(*r), phase >= 5 ? b : a) << update;
  }
  draw(*r, 1);  // B, the 30th update being in its half
  EXPECT_FALSE(lit(at(-2, 0)));
  EXPECT_TRUE(lit(at(2, 0)));
}

TEST_F(RenderableSequence, ShowStepsWithoutWaitsAlternateOnEveryUpdate) {
  ref<renderable> r = build(std::string("{type = 'sequence', steps = {") + a_cube + ", " + b_cube + "}}");
  renderable* a = shown(*r, 0).get();
  renderable* b = shown(*r, 1).get();
  for (int update = 1; update <= 6; ++update) {
    // An update stops at the next show step even with no wait between them; running on would loop
    // without end. Odd updates show A, even ones B.
    r->update(nullptr, 0.1);
    EXPECT_EQ(current(*r), update % 2 ? a : b) << update;
  }
  draw(*r, 1);
  EXPECT_FALSE(lit(at(-2, 0)));
  EXPECT_TRUE(lit(at(2, 0)));
}

TEST_F(RenderableSequence, WithoutLoopingTheLastShownStaysAndKeepsUpdating) {
  ref<renderable> r = build(
      "{type = 'sequence', noloop_flag = true, steps = {{type = 'none'}, 0.5, {type = 'cube', color_rate_r = 1}}}");
  auto& s = static_cast<renderable_sequence&>(*r);
  for (int i = 0; i < 20; ++i) r->update(nullptr, 0.25);
  // Index 3 is one past the last step, where the sequence rests.
  EXPECT_EQ(s.index, 3);
  EXPECT_EQ(s.current, s.steps[2].shown);
  const float red = static_cast<renderable_cube&>(*s.current).color.r;
  r->update(nullptr, 0.25);
  // A red rate of 1 per second over 0.25 seconds adds 0.25, which shows that the resting step
  // still gets its updates.
  EXPECT_FLOAT_EQ(static_cast<renderable_cube&>(*s.current).color.r, red + 0.25f);
}

TEST_F(RenderableSequence, ReadsWaitsFromNumericStringsAndIgnoresOtherValues) {
  log_capture log;
  ref<renderable> r = build("{type = 'sequence', steps = {'2', true, 'soon', {type = 'none'}, {type = 'bogus'}}}");
  auto& s = static_cast<renderable_sequence&>(*r);
  EXPECT_EQ(log.text(),
            "* generate renderable fatal: unknown renderable type ``bogus''\n"
            "! renderable sequence init warning: couldn't initialize step 5, skipping\n");
  // Of five entries two are kept. True and 'soon' are dropped without a message, and the warning's
  // 5 is the entry's place in the Lua list, not in the kept steps.
  ASSERT_EQ(s.steps.size(), 2u);
  EXPECT_EQ(s.steps[0].kind, renderable_sequence::step_wait);
  EXPECT_EQ(s.steps[0].seconds, 2);
  EXPECT_EQ(s.steps[1].kind, renderable_sequence::step_show);

  for (const char* table : {"{type = 'sequence', steps = 'abc'}", "{type = 'sequence'}"}) {
    ref<renderable> empty = build(table);
    EXPECT_TRUE(static_cast<renderable_sequence&>(*empty).steps.empty()) << table;
    empty->update(nullptr, 1);
    draw(*empty, 1);
    // With nothing to enclose, the box keeps its starting extent.
    EXPECT_EQ(box(*empty).lo[0], renderable_empty_extent);
  }
}

TEST_F(RenderableSequence, TheBoxHoldsEveryShowStep) {
  // The renderable is gone once this statement ends, so the box must have taken its extents by
  // then. It covers both cubes though only one is shown at a time: -2 - 0.5 and 2 + 0.5.
  box b(*build(std::string("{type = 'sequence', steps = {") + a_cube + ", 1, " + b_cube + "}}"));
  EXPECT_EQ(b.lo[0], -2.5);
  EXPECT_EQ(b.hi[0], 2.5);
}

}  // namespace
