/*
 * Drives a UI context with synthetic mouse and key input and checks which elements react, when a
 * drag starts and ends, and how SDL input is translated. The drag tests share a fixture whose Lua
 * script builds the elements. A press arms a draggable element, motion beyond a threshold turns
 * that into a drag, and a release ends it. Tests run an update before reading the handlers' notes.
 * The last two tests stand apart: one compares mouse coordinates across readers, the other checks
 * the conversion from SDL events.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "log_capture.h"
#include "playcontroller_live.h"
#include "ui_env.h"

namespace {

// A 100 x 100 draggable card at the top-left corner with a smaller child,
// over a button of the same size; handlers append to the Lua list `seen`.
class UiDrag : public testing::Test {
 protected:
  void SetUp() override {
    ui.run(R"(
      seen = {}
      local function note(what) return function() seen[#seen + 1] = what end end
      local look = {type = "none"}
      test_dt.add_element("btn", 100, 100, {type = "button", up_renderable = look, down_renderable = look,
                                            over_renderable = look, shortcut_key = "RETURN"})
      test_dt.add_element("card", 100, 100, {type = "none", draggable = true})
      test_dt.add_element("pip", 10, 10, {type = "none"})
      test_dt.hang_desktop(ui.a_ul, ui.f_none, "btn")
      test_dt.hang("btn", ui.a_ul, ui.f_none, "card")
      test_dt.hang("card", ui.a_br, ui.f_none, "pip")
      test_dt.btn.pressed = note("pressed")
      test_dt.card.drag = note("drag")
      test_dt.card.drop = note("drop")
    )");
    // This point lies on both the card and the button but outside "pip", which starts at 90. It is
    // also the origin that the drag distances below are measured from.
    ui.move(50, 50);
    ui.update();
  }
  std::string seen() { return ui.eval("table.concat(seen, ' ')"); }
  bool dragging() { return ui.eval("ui.get_properties('test_dt').drag_flag") == "true"; }

  ui_env ui;
};

TEST_F(UiDrag, PressAndReleaseWithinTheThresholdReachTheElements) {
  EXPECT_TRUE(ui.button(true));
  EXPECT_TRUE(ui.ctx->drag_armed);
  // 3 across and 4 down gives a distance of 5, and the threshold has to be exceeded, so the press
  // still ends as a click.
  EXPECT_FALSE(ui.move(53, 54));  // exactly 5 units away
  EXPECT_FALSE(dragging());
  EXPECT_TRUE(ui.button(false));
  EXPECT_FALSE(ui.ctx->drag_armed);
  ui.update();
  EXPECT_EQ(seen(), "pressed");
}

TEST_F(UiDrag, DragFollowsTheMouseAndDropPutsItBack) {
  ui.button(true);
  EXPECT_FALSE(ui.move(56, 50));
  EXPECT_TRUE(dragging());
  // The origin stays at the press point, 50, while the mouse position has already moved on to 56.
  ui.run(R"(
    local p = ui.get_properties("test_dt")
    assert(p.drag_element == "card" and p.drag_origin_x == 50 and p.drag_origin_y == 50)
    assert(p.drag_anchor_x == 0 and p.mousepos_x == 56 and p.mousepos_z == 0)
  )");
  ui.move(70, 80);
  ui.update();
  EXPECT_EQ(seen(), "drag");
  ref<lui::element> card = ui.element("card"), pip = ui.element("pip");
  // The mouse went from (50, 50) to (70, 80), so the card shifts by (20, 30) and carries its child
  // along from 90 to 110.
  EXPECT_EQ(card->position.x, 20);
  EXPECT_EQ(card->position.y, 30);
  EXPECT_EQ(pip->position.x, 110);
  EXPECT_EQ(ui.eval("ui.get_properties('test_dt').drag_offset_y"), "30");
  // Keys and text go past the UI to the play mode while dragging.
  EXPECT_FALSE(ui.key(true, SDL_SCANCODE_RETURN));
  EXPECT_FALSE(ui.key(false, SDL_SCANCODE_RETURN));
  // The release of button 3 ends a drag that button 1 began. Positions are back at once, before
  // the next update.
  EXPECT_TRUE(ui.button(false, 3));
  EXPECT_EQ(card->position.x, 0);
  EXPECT_EQ(pip->position.x, 90);
  EXPECT_FALSE(dragging());
  ui.update();
  EXPECT_EQ(seen(), "drag drop");
  EXPECT_EQ(ui.eval("ui.get_properties('test_dt').drag_element"), "nil");
}

TEST_F(UiDrag, TheRightButtonArmsToo) {
  EXPECT_FALSE(ui.button(true, 3));  // the button answers button 1 only
  ui.move(50, 90);
  EXPECT_TRUE(dragging());
}

TEST_F(UiDrag, AnElementThatConsumesThePressIsNotArmed) {
  ui.run(
      "test_dt.add_element('grip', 30, 30, {type = 'button', draggable = true, up_renderable = {type = 'none'},"
      " down_renderable = {type = 'none'}, over_renderable = {type = 'none'}})"
      "test_dt.hang('pip', ui.a_ul, ui.f_none, 'grip')");
  ui.update();
  ui.move(95, 95);
  ui.update();
  // The grip hangs at the corner of "pip", so the mouse is over both it and the card. It is
  // draggable too, but taking the press keeps it from being armed.
  EXPECT_TRUE(ui.button(true));
  EXPECT_FALSE(ui.ctx->drag_armed);  // the card behind never saw the press
  ui.move(10, 10);
  EXPECT_FALSE(dragging());
}

TEST_F(UiDrag, DeletingTheDraggedElementEndsTheDragWithoutDrop) {
  ui.button(true);
  ui.move(80, 80);
  ui.update();
  ui.run("test_dt.del_element('card')");
  ui.update();
  // The mouse is still over the button here, yet the earlier press does not turn into a click.
  EXPECT_FALSE(ui.button(false));
  EXPECT_FALSE(dragging());
  ui.update();
  EXPECT_EQ(seen(), "drag");
}

TEST_F(UiDrag, AnArmedElementDeletedBeforeTheMotionIsDisarmed) {
  ui.button(true);
  ui.run("test_dt.del_element('card')");
  ui.update();
  // The motion goes far past the threshold; it finds the armed element gone and disarms instead of
  // starting a drag.
  EXPECT_FALSE(ui.move(90, 90));
  EXPECT_FALSE(ui.ctx->drag_armed);
  EXPECT_FALSE(dragging());
}

TEST_F(UiDrag, TheBackMostDraggableUnderTheMouseIsDragged) {
  ui.run(
      "test_dt.add_element('front', 100, 100, {type = 'none', draggable = true})"
      "test_dt.hang('card', ui.a_ul, ui.f_none, 'front')");
  ui.update();
  // The press lies on "front" and on the card beneath it; the button is further back still but is
  // not draggable.
  ui.button(true);
  ui.move(60, 60);
  EXPECT_EQ(ui.eval("ui.get_properties('test_dt').drag_element"), "card");
}

TEST_F(UiDrag, InactiveElementsGetNoEventsAndKeepTheirMouseover) {
  ref<lui::element> btn = ui.element("btn");
  btn->set_inactive(true);
  EXPECT_TRUE(ui.element("pip")->inactive);
  EXPECT_FALSE(ui.button(true));
  EXPECT_FALSE(ui.ctx->drag_armed);
  ui.move(500, 500);
  // Motion events skip inactive elements, so the flag stays stale until the next update recomputes
  // it.
  EXPECT_TRUE(btn->mouseover);
  ui.update();
  EXPECT_FALSE(btn->mouseover);
}

// Every reader of the mouse counts from the viewport's top-left corner:
// motion events, the contexts' own reading of SDL's mouse and the play
// controller's. The bars above and below the viewport differ, as a window
// larger than the screen leaves them: 20 rows below it (GL counts from
// there), 10 above it, where the mouse counts from.
TEST(UiEvent, EveryMouseReaderCountsFromTheViewportsTopLeftCorner) {
  ui_env ui;
  // These globals outlive the test, so they are put back at its end. The checks are EXPECT, which
  // lets a failing run still reach that code.
  const int old_x = view_x, old_y = view_y, old_height = view_height, old_window = window_height;
  view_x = 80;
  view_y = 20;
  view_height = 570;
  window_height = 600;
  ui_scale = 2;
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  // The bar above the viewport is 600 - 570 - 20 = 10 rows, so window pixel (80, 10) is its
  // top-left corner.
  e.motion.x = 80;
  e.motion.y = 10;
  ui.ctx->handle_event(&e);
  EXPECT_EQ(ui.ctx->mousepos.x, 0);
  EXPECT_EQ(ui.ctx->mousepos.y, 0);
  e.motion.x = 100;
  e.motion.y = 40;
  ui.ctx->handle_event(&e);
  // Pixels are offset first and then divided by the scale: (100 - 80) / 2 = 10 and (40 - 10) / 2 =
  // 15.
  EXPECT_EQ(ui.ctx->mousepos.x, 10);
  EXPECT_EQ(ui.ctx->mousepos.y, 15);

  // SDL's mouse, wherever it stands: no test moves the display's one pointer.
  int sdl_x = 0, sdl_y = 0;
  SDL_GetMouseState(&sdl_x, &sdl_y);
  lui::set_mouse_reader(nullptr);
  ui.update(0);
  EXPECT_EQ(ui.ctx->mousepos.x, (sdl_x - 80) / 2.0);
  EXPECT_EQ(ui.ctx->mousepos.y, (sdl_y - 10) / 2.0);
  playcontroller_live controller;
  int x = 0, y = 0;
  controller.get_mouse_state(&x, &y);
  // The controller subtracts the same corner but does not divide by the UI scale, so its result
  // stays in pixels.
  EXPECT_EQ(x, sdl_x - 80);
  EXPECT_EQ(y, sdl_y - 10);
  view_x = old_x;
  view_y = old_y;
  view_height = old_height;
  window_height = old_window;
}

TEST(UiEvent, FromSdl) {
  struct event_case {
    SDL_Event sdl;
    int type, keycode, scancode, button;
  };
  SDL_Event key{}, up{}, press{}, wheel{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_a;
  key.key.keysym.scancode = SDL_SCANCODE_A;
  up = key;
  up.type = SDL_KEYUP;
  press.type = SDL_MOUSEBUTTONDOWN;
  press.button.button = 3;
  wheel.type = SDL_MOUSEWHEEL;
  const event_case cases[] = {{key, 1, SDLK_a, SDL_SCANCODE_A, 0},
                              {up, 0, SDLK_a, SDL_SCANCODE_A, 0},
                              {press, 4, 0, 0, 3},
                              {wheel, 7, 0, 0, 0}};
  for (const event_case& c : cases) {
    // A fresh event for each case keeps fields from carrying over, so the zeros expected for
    // unrelated fields mean something.
    lui::event e;
    e.from_sdl(c.sdl);
    EXPECT_EQ(e.type, c.type);
    EXPECT_EQ(e.keycode, c.keycode);
    EXPECT_EQ(e.scancode, c.scancode);
    EXPECT_EQ(e.button, c.button);
  }
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  // The conversion has to stop at the array's size, since a search for a terminator would run past
  // its end.
  std::memset(text.text.text, 'x', sizeof text.text.text);  // no terminator at all
  lui::event e;
  e.from_sdl(text);
  EXPECT_EQ(e.type, 2);
  EXPECT_EQ(e.text, std::string(sizeof text.text.text, 'x'));
}

}  // namespace
