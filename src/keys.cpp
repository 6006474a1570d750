/*
 * Translates between SDL key numbers and the names scripts use, and answers whether a key is held,
 * counting letter keys as doubles of the arrows. init_sdl_keys copies two constant row tables into
 * maps, one keyed by keycode for naming keys, the other keyed by name for finding scancodes.
 * set_keyboard_layout must run before is_sdl_key_down can report a key as held; the key state
 * itself comes from the caller on each call. The maps and flags are globals shared by these
 * functions.
 */
#include "keys.h"

#include <SDL.h>

#include "util/log.h"

std::map<int32_t, std::string> sdl_key_names;
std::map<std::string, int32_t> sdl_scancodes;
std::map<int32_t, std::vector<int32_t>> sdl_key_aliases;
bool sdl_keys_built = false;
bool sdl_layout_set = false;

namespace {

// One row type serves both tables: the code is an SDL keycode in one and a scancode in the other.
// The two numberings differ, so a code from one must not be looked up in the other.
struct key_row {
  int32_t code;
  const char* name;
};

// clang-format off
#define KEYCODE(NAME) {SDLK_##NAME, #NAME}
// The macro pastes and quotes the same argument, so code and name cannot drift apart: KEYCODE(a)
// gives SDLK_a with "a". A key without a row has no name for scripts; F1, for one, is only among
// the scancodes.
const key_row keycode_rows[] = {
    KEYCODE(UNKNOWN),  KEYCODE(BACKSPACE),  KEYCODE(TAB),        KEYCODE(CLEAR),        KEYCODE(RETURN),
    KEYCODE(PAUSE),    KEYCODE(ESCAPE),     KEYCODE(SPACE),      KEYCODE(EXCLAIM),      KEYCODE(QUOTEDBL),
    KEYCODE(HASH),     KEYCODE(DOLLAR),     KEYCODE(AMPERSAND),  KEYCODE(QUOTE),        KEYCODE(LEFTPAREN),
    KEYCODE(RIGHTPAREN), KEYCODE(ASTERISK), KEYCODE(PLUS),       KEYCODE(COMMA),        KEYCODE(MINUS),
    KEYCODE(PERIOD),   KEYCODE(SLASH),      KEYCODE(0),          KEYCODE(1),            KEYCODE(2),
    KEYCODE(3),        KEYCODE(4),          KEYCODE(5),          KEYCODE(6),            KEYCODE(7),
    KEYCODE(8),        KEYCODE(9),          KEYCODE(COLON),      KEYCODE(SEMICOLON),    KEYCODE(LESS),
    KEYCODE(EQUALS),   KEYCODE(GREATER),    KEYCODE(QUESTION),   KEYCODE(AT),           KEYCODE(LEFTBRACKET),
    KEYCODE(BACKSLASH), KEYCODE(RIGHTBRACKET), KEYCODE(CARET),   KEYCODE(UNDERSCORE),   KEYCODE(BACKQUOTE),
    KEYCODE(a),        KEYCODE(b),          KEYCODE(c),          KEYCODE(d),            KEYCODE(e),
    KEYCODE(f),        KEYCODE(g),          KEYCODE(h),          KEYCODE(i),            KEYCODE(j),
    KEYCODE(k),        KEYCODE(l),          KEYCODE(m),          KEYCODE(n),            KEYCODE(o),
    KEYCODE(p),        KEYCODE(q),          KEYCODE(r),          KEYCODE(s),            KEYCODE(t),
    KEYCODE(u),        KEYCODE(v),          KEYCODE(w),          KEYCODE(x),            KEYCODE(y),
    KEYCODE(z),        KEYCODE(DELETE),     KEYCODE(UP),         KEYCODE(DOWN),         KEYCODE(LEFT),
    KEYCODE(RIGHT),    KEYCODE(LSHIFT),     KEYCODE(RSHIFT),     KEYCODE(LCTRL),        KEYCODE(RCTRL),
};
// clang-format on
#undef KEYCODE

// clang-format off
#define SCANCODE(NAME) {SDL_SCANCODE_##NAME, #NAME}
// The two tables differ in more than the case of letters: the key called QUOTE above is APOSTROPHE
// here, and BACKQUOTE is GRAVE.
const key_row scancode_rows[] = {
    SCANCODE(A),          SCANCODE(B),          SCANCODE(C),           SCANCODE(D),          SCANCODE(E),
    SCANCODE(F),          SCANCODE(G),          SCANCODE(H),           SCANCODE(I),          SCANCODE(J),
    SCANCODE(K),          SCANCODE(L),          SCANCODE(M),           SCANCODE(N),          SCANCODE(O),
    SCANCODE(P),          SCANCODE(Q),          SCANCODE(R),           SCANCODE(S),          SCANCODE(T),
    SCANCODE(U),          SCANCODE(V),          SCANCODE(W),           SCANCODE(X),          SCANCODE(Y),
    SCANCODE(Z),          SCANCODE(1),          SCANCODE(2),           SCANCODE(3),          SCANCODE(4),
    SCANCODE(5),          SCANCODE(6),          SCANCODE(7),           SCANCODE(8),          SCANCODE(9),
    SCANCODE(0),          SCANCODE(RETURN),     SCANCODE(ESCAPE),      SCANCODE(BACKSPACE),  SCANCODE(TAB),
    SCANCODE(SPACE),      SCANCODE(MINUS),      SCANCODE(EQUALS),      SCANCODE(LEFTBRACKET), SCANCODE(RIGHTBRACKET),
    SCANCODE(BACKSLASH),  SCANCODE(NONUSHASH),  SCANCODE(SEMICOLON),   SCANCODE(APOSTROPHE), SCANCODE(GRAVE),
    SCANCODE(COMMA),      SCANCODE(PERIOD),     SCANCODE(SLASH),       SCANCODE(CAPSLOCK),   SCANCODE(F1),
    SCANCODE(F2),         SCANCODE(F3),         SCANCODE(F4),          SCANCODE(F5),         SCANCODE(F6),
    SCANCODE(F7),         SCANCODE(F8),         SCANCODE(F9),          SCANCODE(F10),        SCANCODE(F11),
    SCANCODE(F12),        SCANCODE(LCTRL),      SCANCODE(LSHIFT),      SCANCODE(LALT),       SCANCODE(LGUI),
    SCANCODE(RCTRL),      SCANCODE(RSHIFT),     SCANCODE(RALT),        SCANCODE(RGUI),       SCANCODE(PRINTSCREEN),
    SCANCODE(SCROLLLOCK), SCANCODE(PAUSE),      SCANCODE(INSERT),      SCANCODE(HOME),       SCANCODE(PAGEUP),
    SCANCODE(DELETE),     SCANCODE(END),        SCANCODE(PAGEDOWN),    SCANCODE(RIGHT),      SCANCODE(LEFT),
    SCANCODE(DOWN),       SCANCODE(UP),         SCANCODE(VOLUMEUP),    SCANCODE(VOLUMEDOWN),
};
// clang-format on
#undef SCANCODE

// The range test comes first, so the -1 given for an unknown name, or a code past the end of the
// array, reads as not held instead of indexing outside it.
bool held(const uint8_t* key_state, int length, int32_t scancode) {
  return scancode >= 0 && scancode < length && key_state[scancode] != 0;
}

}  // namespace

void init_sdl_keys() {
  if (sdl_keys_built) return;
  sdl_keys_built = true;
  for (const key_row& row : keycode_rows) sdl_key_names[row.code] = row.name;
  for (const key_row& row : scancode_rows) sdl_scancodes[row.name] = row.code;
}

void set_keyboard_layout(const std::string& layout) {
  sdl_key_aliases.clear();
  bool azerty = layout == "azerty";
  sdl_key_aliases[SDL_SCANCODE_UP] = {azerty ? SDL_SCANCODE_Z : SDL_SCANCODE_W, SDL_SCANCODE_I};
  sdl_key_aliases[SDL_SCANCODE_DOWN] = {SDL_SCANCODE_S, SDL_SCANCODE_K};
  sdl_key_aliases[SDL_SCANCODE_LEFT] = {azerty ? SDL_SCANCODE_Q : SDL_SCANCODE_A, SDL_SCANCODE_J};
  sdl_key_aliases[SDL_SCANCODE_RIGHT] = {SDL_SCANCODE_D, SDL_SCANCODE_L};
  sdl_layout_set = true;
}

int32_t get_sdl_key_from_key_name(const std::string& name) {
  // Using find rather than [] keeps a miss from adding an entry. "A" is found, while "a" ends in
  // the -1 below.
  auto found = sdl_scancodes.find(name);
  if (found != sdl_scancodes.end()) return found->second;
  log_line('*', "get sdl key from key name fatal: couldn't find key ``", name, "''");
  return -1;
}

std::string get_sdl_key_name_from_sdl_key(int32_t keycode) {
  auto found = sdl_key_names.find(keycode);
  if (found != sdl_key_names.end()) return found->second;
  log_line('*', "get sdl key name from sdl key fatal: couldn't find key name for key ", keycode);
  return "";
}

bool is_sdl_key_down(int32_t scancode, const uint8_t* key_state, int length) {
  if (!sdl_layout_set) return false;
  if (held(key_state, length, scancode)) return true;
  auto aliases = sdl_key_aliases.find(scancode);
  if (aliases == sdl_key_aliases.end()) return false;
  for (int32_t alias : aliases->second)
    if (held(key_state, length, alias)) return true;
  return false;
}

// Since the flags stay set, a later init_sdl_keys returns at once and the name tables remain
// empty, while set_keyboard_layout refills the aliases whenever it is called.
void clear_sdl_keys() {
  sdl_key_names.clear();
  sdl_scancodes.clear();
  sdl_key_aliases.clear();
}
