#pragma once
// Key names as scripts write them, to and from SDL's numbers, and the letter
// keys that double the arrow keys for the chosen keyboard layout. The names
// are SDL's own constant names without their prefix: keycodes lower case
// ("a", "UP"), scancodes upper case ("A", "UP").
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// SDL keycode -> name; the keys the explore script hears about.
extern std::map<int32_t, std::string> sdl_key_names;
// Name (exact bytes, case-sensitive) -> SDL scancode; the keys scripts can ask about.
extern std::map<std::string, int32_t> sdl_scancodes;
// Arrow-key scancode -> its alias scancodes, in order; rebuilt by set_keyboard_layout.
extern std::map<int32_t, std::vector<int32_t>> sdl_key_aliases;
extern bool sdl_keys_built;
extern bool sdl_layout_set;

// Fills the two name tables; later calls do nothing.
void init_sdl_keys();
// "azerty" exactly gives the azerty aliases, any other text the qwerty ones.
void set_keyboard_layout(const std::string& layout);
// -1 with a fatal line for an unknown name.
int32_t get_sdl_key_from_key_name(const std::string& name);
// "" with a fatal line for a keycode without a name.
std::string get_sdl_key_name_from_sdl_key(int32_t keycode);
// Whether the key or one of its aliases is held in an SDL keyboard-state
// array of `length` bytes; always false before a layout is set.
bool is_sdl_key_down(int32_t scancode, const uint8_t* key_state, int length);
// Empties the three tables; the flags stay.
void clear_sdl_keys();
