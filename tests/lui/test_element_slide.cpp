// The elements that shape how a subtree moves or takes input: move, slide
// and drag area.
#include <gtest/gtest.h>

#include "lui/element_move.h"
#include "lui/element_slide.h"
#include "ui_env.h"

namespace {

class UiShapers : public testing::Test {
 protected:
  // Hangs a 100 x 100 button "b" under the element, at its top-left corner;
  // its presses count in `pressed`.
  void hang_button(const std::string& parent) {
    ui.run("pressed = 0 test_dt.add_element('b', 100, 100, {type = 'button'}) test_dt.hang('" + parent +
           "', ui.a_ul, ui.f_none, 'b') test_dt.b.pressed = function() pressed = pressed + 1 end");
  }
  bool click() {
    const bool down = ui.button(true);
    return ui.button(false) && down;
  }
  ui_env ui;
};

TEST_F(UiShapers, MoveFollowsTheMouseOrItsLastCommand) {
  ui.run(R"(
    test_dt.add_element('chase', 10, 10, {type = 'move', chase_mouse_flag = true, mouse_offset_z = 5,
      offset_z_flag = true, offset_z = 99})
    test_dt.add_element('still', 10, 10, {type = 'move'})
    test_dt.add_element('flat', 10, 10, {type = 'move', offset_z_flag = true, offset_z = -2})
    for _, name in ipairs({'chase', 'still', 'flat'}) do test_dt.hang_desktop(ui.a_ul, ui.f_none, name) end
  )");
  ui.move(30, 40);
  ui.update();
  ref<lui::element> chase = ui.element("chase"), still = ui.element("still"), flat = ui.element("flat");
  EXPECT_EQ(chase->offset.x, 30);
  EXPECT_EQ(chase->offset.y, 40);
  EXPECT_EQ(chase->offset.z, 5);
  ui.move(7, 9);
  ui.run(R"(
    for _, name in ipairs({'chase', 'still', 'flat'}) do
      test_dt.control(name, {move = true, move_offset_x = 11, move_offset_y = 12, move_offset_z = 13})
    end
    test_dt.control('still', {move_offset_x = 99}))");
  ui.update();
  EXPECT_EQ(chase->offset.x, 7);  // the mouse wins over the command
  EXPECT_EQ(chase->offset.z, 5);
  EXPECT_EQ(still->offset.x, 11);  // a command without "move" is ignored
  EXPECT_EQ(still->offset.z, 13);
  EXPECT_EQ(flat->offset.y, 12);
  EXPECT_EQ(flat->offset.z, -2);  // the forced z wins
  ui.update();
  // The offset moves the element at the next layout.
  EXPECT_EQ(still->position.x, 11);
  EXPECT_EQ(still->position.y, 12);
  ui.run("test_dt.control('still', {move = 1})");
  ui.update();
  ui.update();
  EXPECT_EQ(still->position.x, 0);
}

TEST_F(UiShapers, SlideGlidesInAndTakesInputOnlyAtRest) {
  ui.run(R"(test_dt.add_element('s', 100, 100, {type = 'slide', out_offset_y = 370, base_offset_x = 5, z_offset = 3})
            test_dt.hang_desktop(ui.a_ul, ui.f_none, 's'))");
  hang_button("s");
  ui.update(0);
  ref<lui::element> s = ui.element("s"), b = ui.element("b");
  auto* slide = static_cast<lui::element_slide*>(s.get());
  EXPECT_TRUE(s->inactive);
  EXPECT_EQ(s->offset.y, 370);
  EXPECT_EQ(s->offset.x, 5);
  EXPECT_EQ(s->z_offset, 0);  // the update overrides the definition's
  // 370 units at 1850 a second: 0.2 s, ten frames of 0.02 s.
  ui.update(0);
  EXPECT_EQ(slide->current_offset.y, 370);  // dt 0 leaves it where it is
  for (int frame = 1; frame <= 10; ++frame) {
    ui.update(0.02);
    EXPECT_NEAR(slide->current_offset.y, 370 - 37 * frame, 1e-9) << frame;
    EXPECT_EQ(s->inactive, frame < 10) << frame;
    EXPECT_EQ(b->inactive, frame < 10) << frame;
  }
  EXPECT_EQ(slide->current_offset.y, 0);
  ui.update(0.02);
  EXPECT_EQ(b->position.x, 5);
  EXPECT_EQ(b->position.y, 0);
  ui.move(50, 50);
  EXPECT_TRUE(click());
  EXPECT_EQ(ui.eval("pressed"), "1");

  // Out again: inactive and in front from the next update.
  ui.run("test_dt.control('s', {out = 1})");
  ui.update(0.02);
  EXPECT_TRUE(b->inactive);
  EXPECT_EQ(s->z_offset, 10);
  EXPECT_FALSE(click());
  // Any other command turns it round, from where it is.
  ui.run("test_dt.control('s', {back = 1})");
  ui.update(0.02);
  EXPECT_EQ(slide->current_offset.y, 0);
  EXPECT_EQ(s->z_offset, 0);
  EXPECT_FALSE(b->inactive);
}

TEST_F(UiShapers, SlideWithoutAnOutPlaceRestsAtOnce) {
  ui.run("test_dt.add_element('s', 10, 10, {type = 'slide'}) test_dt.hang_desktop(ui.a_ul, ui.f_none, 's')");
  ui.update(0);
  EXPECT_FALSE(ui.element("s")->inactive);
  // A diagonal glide keeps its direction and lands exactly.
  ui.run(
      "test_dt.control('s', {out = true}) test_dt.add_element('d', 10, 10, {type = 'slide', out_offset_x = 3000,"
      " out_offset_y = 4000}) test_dt.hang_desktop(ui.a_ul, ui.f_none, 'd')");
  ui.update(0);
  auto* d = static_cast<lui::element_slide*>(ui.element("d").get());
  ui.update(1);
  EXPECT_NEAR(d->current_offset.x, 3000 - 1110, 1e-9);
  EXPECT_NEAR(d->current_offset.y, 4000 - 1480, 1e-9);
  for (int i = 0; i < 2; ++i) ui.update(1);
  EXPECT_EQ(d->current_offset.x, 0);
  EXPECT_EQ(d->current_offset.y, 0);
}

TEST_F(UiShapers, DragAreaEventsAndFilter) {
  ui.run(R"(
    calls = {}
    local function note(s) calls[#calls + 1] = s end
    for _, name in ipairs({'open', 'wall'}) do
      test_dt.add_element(name, 200, 200, {type = 'dragarea', filter_flag = name == 'wall'})
      test_dt[name].clickdown = function() note(name .. ' down') end
      test_dt[name].clickup = function() note(name .. ' up') end
      test_dt[name].key_escape = function() note(name .. ' escape') end
    end
    test_dt.hang_desktop(ui.a_ul, ui.f_none, 'open')
    test_dt.hang_desktop(ui.a_ur, ui.f_none, 'wall')
  )");
  hang_button("open");
  ui.update();
  // The open area, with the button over it: the button takes a click that
  // begins on it.
  ui.move(50, 50);
  EXPECT_TRUE(click());
  EXPECT_EQ(ui.eval("#calls"), "0");
  // Beside the button the press passes through the open area; released
  // over the button, which does not take it, it reaches the areas beneath.
  ui.move(150, 150);
  EXPECT_FALSE(ui.button(true));
  ui.move(50, 50);
  EXPECT_FALSE(ui.button(false));
  EXPECT_EQ(ui.eval("pressed"), "2");
  ui.move(150, 150);
  EXPECT_FALSE(ui.button(false, 3));
  EXPECT_FALSE(ui.key(false, SDL_SCANCODE_ESCAPE));
  EXPECT_FALSE(ui.key(true, SDL_SCANCODE_ESCAPE));
  // The filtering area swallows everything while the mouse is over it.
  ui.move(700, 50);
  EXPECT_TRUE(ui.button(true));
  EXPECT_TRUE(ui.button(false));
  EXPECT_TRUE(ui.key(true, SDL_SCANCODE_A));
  EXPECT_TRUE(ui.key(false, SDL_SCANCODE_ESCAPE));
  EXPECT_TRUE(ui.move(701, 51));
  ui.move(400, 400);
  EXPECT_FALSE(ui.key(true, SDL_SCANCODE_A));
  EXPECT_FALSE(ui.button(true, 2));
  EXPECT_EQ(ui.eval("table.concat(calls, ',')"),
            "open down,wall up,open up,wall escape,open escape,"
            "wall down,wall up,wall escape");
}

}  // namespace
