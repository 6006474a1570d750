/*
 * Checks how buttons and icons answer the mouse, the keyboard and control messages, and which
 * sounds they start. Events go in through `ui` and their return value tells whether an element
 * took them; entering with the mouse is noticed in update(), not on the move. Handlers count in
 * Lua and sounds are counted as busy voices of the fixture's own mixer, so a test frees the voices
 * before a step whose sound it wants to count alone.
 */
#include <gtest/gtest.h>

#include "audio_fixture.h"
#include "aurex_mixer.h"
#include "log_capture.h"
#include "lui/element_button.h"
#include "lui/element_icon.h"
#include "lui/renderable_text.h"
#include "ui_env.h"

namespace {

// A 100 x 100 button at the top-left corner with two shortcuts, a
// 100 x 100 icon beside it, and a mixer of two voices for their sounds;
// handlers count their calls in the Lua table `calls`.
class UiButton : public testing::Test {
 protected:
  void SetUp() override {
    mixer.init(2);
    // The elements play through the global mixer, so it points at the test's own until TearDown
    // puts the old one back.
    old_mixer = mixer_instance;
    mixer_instance = &mixer;
    // The icon is centred on the top edge, so it covers x from (800 - 100) / 2 = 350 to 450; tests
    // reach it at (400, 50).
    ui.run(R"(
      calls = {pressed = 0, clicked = 0}
      local look = {type = "none"}
      test_dt.add_element("b", 100, 100, {type = "button", up_renderable = look, down_renderable = look,
        over_renderable = look, shortcut_key = "RETURN", shortcut_key1 = "N",
        over_sound = {sample = "hover.wav"}, pressed_sound = {sample = "press.wav", volume = 0.7}})
      test_dt.hang_desktop(ui.a_ul, ui.f_none, "b")
      test_dt.b.pressed = function() calls.pressed = calls.pressed + 1 end
      test_dt.add_element("i", 100, 100, {type = "icon", clickable = true,
        renderable = {type = "text", font = "none here"}})
      test_dt.hang_desktop(ui.a_u, ui.f_none, "i")
      test_dt.i.clicked = function() calls.clicked = calls.clicked + 1 end
    )");
    ui.update();
    // The casts hold because the chunk above made "b" a button and "i" an icon.
    button = static_cast<lui::element_button*>(ui.element("b").get());
    icon = static_cast<lui::element_icon*>(ui.element("i").get());
  }
  void TearDown() override { mixer_instance = old_mixer; }

  int pressed() { return std::stoi(ui.eval("calls.pressed")); }
  int playing() { return mixer.count_ready_voices(); }
  void free_voices() {
    for (ref<aurex_voice>& v : mixer.voices) v->set_state(0);
  }

  aurex_mixer mixer;
  aurex_mixer* old_mixer = nullptr;
  ui_env ui;
  lui::element_button* button = nullptr;
  lui::element_icon* icon = nullptr;
};

TEST_F(UiButton, ClickOverTheButton) {
  ui.move(50, 50);
  ui.update();
  EXPECT_EQ(playing(), 1);  // the over sound, on entering
  free_voices();
  EXPECT_TRUE(ui.button(true));
  EXPECT_TRUE(button->mouse_pressed);
  EXPECT_EQ(pressed(), 0);
  EXPECT_TRUE(ui.button(false));
  EXPECT_EQ(pressed(), 1);
  // Press and release together start one sound. PressElsewhereReleaseOver shows that it belongs to
  // the release.
  EXPECT_EQ(playing(), 1);
  EXPECT_FLOAT_EQ(mixer.voices[0]->volume, 0.7f);
  ui.update();
  EXPECT_EQ(playing(), 1);  // no second enter while the mouse stays
}

TEST_F(UiButton, PressOverReleaseElsewhere) {
  ui.move(50, 50);
  ui.update();
  ui.button(true);
  ui.move(500, 500);
  // The button still takes the release that ends its own press, but makes no call and forgets the
  // press.
  EXPECT_TRUE(ui.button(false));
  EXPECT_EQ(pressed(), 0);
  EXPECT_FALSE(button->mouse_pressed);
}

TEST_F(UiButton, PressElsewhereReleaseOver) {
  ui.move(500, 500);
  EXPECT_FALSE(ui.button(true));
  ui.move(50, 50);
  free_voices();
  // The handler runs for a release over the button even without a press there, yet the event is
  // not taken and goes on to others.
  EXPECT_FALSE(ui.button(false));
  EXPECT_EQ(pressed(), 1);
  EXPECT_EQ(playing(), 1);
}

TEST_F(UiButton, OtherMouseButtonsDoNothing) {
  ui.move(50, 50);
  EXPECT_FALSE(ui.button(true, 3));
  EXPECT_FALSE(ui.button(false, 3));
  EXPECT_EQ(pressed(), 0);
}

TEST_F(UiButton, Shortcuts) {
  ui.move(500, 500);
  free_voices();
  EXPECT_FALSE(ui.key(false, SDL_SCANCODE_RETURN));  // up without down
  EXPECT_EQ(pressed(), 0);
  EXPECT_TRUE(ui.key(true, SDL_SCANCODE_RETURN));
  EXPECT_TRUE(button->key_pressed);
  // Another key going down and up while the shortcut is held neither counts nor cancels it.
  EXPECT_FALSE(ui.key(true, SDL_SCANCODE_A));
  EXPECT_FALSE(ui.key(false, SDL_SCANCODE_A));
  EXPECT_TRUE(ui.key(false, SDL_SCANCODE_RETURN));
  EXPECT_TRUE(ui.key(true, SDL_SCANCODE_N));
  EXPECT_TRUE(ui.key(false, SDL_SCANCODE_N));
  EXPECT_EQ(pressed(), 2);
  EXPECT_EQ(playing(), 0);  // keys play no sound
}

TEST_F(UiButton, AnUnknownShortcutNameMatchesNoKey) {
  log_capture log;
  ui.run("test_dt.add_element('k', 10, 10, {type = 'button', shortcut_key = 'NOPE'})");
  EXPECT_NE(log.text().find("* get sdl key from key name fatal: couldn't find key ``NOPE''\n"), std::string::npos);
  EXPECT_NE(log.text().find("* generate renderable fatal: not a table\n"), std::string::npos);
  ui.update();
  ui.run("test_dt.hang_desktop(ui.a_br, ui.f_none, 'k') test_dt.k.pressed = function() calls.pressed = 99 end");
  ui.update();
  for (int code = 0; code < SDL_NUM_SCANCODES; code += 1) {
    // These two belong to the fixture's button "b" and would raise the count. A match by "k" would
    // set it to 99.
    if (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_N) continue;
    ui.key(true, static_cast<SDL_Scancode>(code));
    ui.key(false, static_cast<SDL_Scancode>(code));
  }
  EXPECT_EQ(pressed(), 0);
}

TEST_F(UiButton, AutoSizeWithoutAnUpLookKeepsTheSize) {
  ui.run("test_dt.add_element('a', 33, 44, {type = 'button', auto_size = true})");
  ui.update();
  EXPECT_EQ(ui.element("a")->size.x, 33);
  EXPECT_EQ(ui.element("a")->size.y, 44);
}

TEST_F(UiButton, AFullMixerPlaysNothingAndTheNextFreeVoicePlays) {
  for (ref<aurex_voice>& v : mixer.voices) v->set_state(1);
  ui.move(50, 50);
  log_capture log;
  ui.update();
  // take() also empties the capture, so the check at the end covers the click alone.
  EXPECT_EQ(log.take(), "! aurex mixer allocate voice warning: out of voices\n");
  mixer.voices[1]->set_state(0);
  ui.button(true);
  ui.button(false);
  EXPECT_EQ(playing(), 2);
  EXPECT_EQ(log.text(), "");
}

TEST_F(UiButton, IconClicksOnThePressOnlyWhenClickable) {
  ui.move(400, 50);
  ui.update();
  // An icon calls its handler on the press, unlike a button, and lets the release pass.
  EXPECT_TRUE(ui.button(true));
  EXPECT_FALSE(ui.button(false));
  EXPECT_FALSE(ui.button(true, 2));
  EXPECT_EQ(ui.eval("calls.clicked"), "1");
  icon->clickable = false;
  EXPECT_FALSE(ui.button(true));
  EXPECT_EQ(ui.eval("calls.clicked"), "1");
}

TEST_F(UiButton, IconForwardsControlToItsLook) {
  ui.run("test_dt.control('i', {alpha = 0.25, alpha_rate = 1})");
  ui.update(0.5);
  auto* text = static_cast<lui::renderable_text*>(icon->renderable.get());
  // The control sets alpha to 0.25 and the rate adds 1 a second: 0.25 + 0.5 * 1 = 0.75.
  EXPECT_DOUBLE_EQ(text->alpha, 0.75);
  EXPECT_FLOAT_EQ(text->color.a, 0.75f);
}

TEST_F(UiButton, AnIconWithoutALookDoesNothingInItsUpdate) {
  ui.run("test_dt.add_element('bare', 10, 10, {type = 'icon', auto_size = true})");
  ui.update();
  // The first update adds the element and this one hangs it, so that the next has it under the
  // mouse at (5, 5).
  ui.run("test_dt.hang_desktop(ui.a_ul, ui.f_none, 'bare')");
  ui.update();
  ref<lui::element> bare = ui.element("bare");
  ui.move(5, 5);
  ui.update();
  EXPECT_TRUE(bare->mouseover);
  EXPECT_FALSE(bare->was_mouseover);  // no base update, so no enter detection
  EXPECT_EQ(bare->size.x, 10);
}

}  // namespace
