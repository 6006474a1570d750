/*
 * Checks the global tables that turn key names into scancodes and SDL key codes back into names,
 * and the layout aliases that let a second key count as an arrow key. Tests look up a name, then
 * pass the scancode with a hand-made key-state array to is_sdl_key_down, so no real keyboard is
 * needed. The two lookups use different number spaces: names give scancodes, while the reverse
 * lookup takes key codes.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "keys.h"
#include "log_capture.h"

namespace {

// The tables are process globals: every test starts from a built table and
// no layout.
class Keys : public testing::Test {
 protected:
  void SetUp() override {
    init_sdl_keys();
    sdl_key_aliases.clear();
    sdl_layout_set = false;
  }
  std::vector<uint8_t> state_ = std::vector<uint8_t>(SDL_NUM_SCANCODES, 0);

  // Simulates a keyboard with only one key held. A name the table lacks becomes -1, which
  // is_sdl_key_down treats as not pressed.
  bool down_with(const char* name, SDL_Scancode held) {
    std::vector<uint8_t> state(SDL_NUM_SCANCODES, 0);
    state[held] = 1;
    return is_sdl_key_down(get_sdl_key_from_key_name(name), state.data(), static_cast<int>(state.size()));
  }
};

TEST_F(Keys, TablesHoldSdlsOwnNames) {
  EXPECT_EQ(sdl_key_names.size(), 80u);
  EXPECT_EQ(sdl_scancodes.size(), 89u);
  struct {
    // Digit scancodes run from 1 to 9 and then 0, so "1" is 30 and "0" is 30 + 9 = 39.
    const char* name;
    int32_t scancode;
  } scancodes[] = {{"A", 4},  {"UP", 82},  {"SPACE", 44},     {"ESCAPE", 41},     {"0", 39},
                   {"1", 30}, {"F12", 69}, {"NONUSHASH", 50}, {"VOLUMEDOWN", 129}};
  for (const auto& c : scancodes) EXPECT_EQ(get_sdl_key_from_key_name(c.name), c.scancode) << c.name;
  struct {
    // Printable keys use their ASCII code, so 97 gives lower-case "a" although the other table
    // knows "A". Keys without a character are their scancode plus 2^30: UP is 1073741824 + 82 =
    // 1073741906.
    int32_t keycode;
    const char* name;
  } keycodes[] = {{97, "a"},
                  {0, "UNKNOWN"},
                  {1073741906, "UP"},
                  {'0', "0"},
                  {SDLK_BACKQUOTE, "BACKQUOTE"},
                  {SDLK_DELETE, "DELETE"},
                  {SDLK_RCTRL, "RCTRL"}};
  for (const auto& c : keycodes) EXPECT_EQ(get_sdl_key_name_from_sdl_key(c.keycode), c.name) << c.name;

  init_sdl_keys();  // a second build changes nothing
  EXPECT_EQ(sdl_key_names.size(), 80u);
  EXPECT_EQ(sdl_scancodes.size(), 89u);
}

TEST_F(Keys, UnknownNamesAndKeysAreFatalLines) {
  log_capture captured;
  EXPECT_EQ(get_sdl_key_from_key_name("space"), -1);  // case-sensitive
  EXPECT_EQ(get_sdl_key_from_key_name("a"), -1);
  EXPECT_EQ(get_sdl_key_name_from_sdl_key(SDLK_F1), "");
  EXPECT_EQ(get_sdl_key_name_from_sdl_key(SDLK_PERCENT), "");
  EXPECT_EQ(captured.text(),
            "* get sdl key from key name fatal: couldn't find key ``space''\n"
            "* get sdl key from key name fatal: couldn't find key ``a''\n"
            "* get sdl key name from sdl key fatal: couldn't find key name for key 1073741882\n"
            "* get sdl key name from sdl key fatal: couldn't find key name for key 37\n");
}

TEST_F(Keys, ArrowKeysHaveLayoutAliasesOneWay) {
  EXPECT_FALSE(down_with("UP", SDL_SCANCODE_UP)) << "no layout yet: nothing is down";

  set_keyboard_layout("qwerty");
  EXPECT_TRUE(down_with("UP", SDL_SCANCODE_UP));
  EXPECT_TRUE(down_with("UP", SDL_SCANCODE_W));
  EXPECT_TRUE(down_with("UP", SDL_SCANCODE_I));
  EXPECT_TRUE(down_with("LEFT", SDL_SCANCODE_A));
  EXPECT_FALSE(down_with("W", SDL_SCANCODE_UP)) << "aliases work one way";
  EXPECT_FALSE(down_with("UP", SDL_SCANCODE_Z));

  set_keyboard_layout("azerty");
  EXPECT_TRUE(down_with("UP", SDL_SCANCODE_Z));
  EXPECT_FALSE(down_with("UP", SDL_SCANCODE_W)) << "no qwerty alias is left";
  EXPECT_TRUE(down_with("LEFT", SDL_SCANCODE_Q));
  EXPECT_FALSE(down_with("LEFT", SDL_SCANCODE_A));
  EXPECT_TRUE(down_with("DOWN", SDL_SCANCODE_K));
  EXPECT_TRUE(down_with("RIGHT", SDL_SCANCODE_L));

  // Layout names match exactly, so "AZERTY" in capitals falls back to the qwerty aliases like an
  // unknown name does. The size stays 4 because a new layout replaces the old aliases instead of
  // adding to them.
  for (const char* other : {"AZERTY", "", "dvorak"}) {
    set_keyboard_layout(other);
    EXPECT_TRUE(down_with("UP", SDL_SCANCODE_W)) << other;
    EXPECT_EQ(sdl_key_aliases.size(), 4u);
  }
  EXPECT_EQ(sdl_key_aliases[SDL_SCANCODE_LEFT], (std::vector<int32_t>{SDL_SCANCODE_A, SDL_SCANCODE_J}));
}

TEST_F(Keys, ScancodesOutsideTheArrayAreNotRead) {
  set_keyboard_layout("qwerty");
  // Every byte is set, so a false result can only come from the bounds check, not from a released
  // key.
  std::vector<uint8_t> state(8, 1);
  EXPECT_FALSE(is_sdl_key_down(-1, state.data(), 8));
  EXPECT_FALSE(is_sdl_key_down(8, state.data(), 8));
  EXPECT_TRUE(is_sdl_key_down(7, state.data(), 8));
  // UP (82) and all its aliases lie past a short array.
  EXPECT_FALSE(is_sdl_key_down(SDL_SCANCODE_UP, state.data(), 8));
  // The alias W (26) is inside the array even though UP is not.
  std::vector<uint8_t> partial(30, 0);
  // Each alias is checked against the array length by itself; giving up as soon as 82 is found
  // past 30 would miss W at 26.
  partial[SDL_SCANCODE_W] = 1;
  EXPECT_TRUE(is_sdl_key_down(SDL_SCANCODE_UP, partial.data(), 30));
}

}  // namespace
