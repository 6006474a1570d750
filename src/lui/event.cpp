/*
 * Turns one SDL event into the UI's own record. Each case sets the type and writes just the fields
 * that kind carries, so one object can be refilled for event after event.
 */
#include "lui/event.h"

#include <cstring>

#include "util/viewport.h"

namespace lui {

void event::from_sdl(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYUP:
    case SDL_KEYDOWN:
      type = e.type == SDL_KEYUP ? key_up : key_down;
      keycode = e.key.keysym.sym;
      scancode = e.key.keysym.scancode;
      break;
    case SDL_TEXTINPUT:
      type = text_input;
      // SDL ends the text with a zero inside its fixed buffer; never read past it.
      text.assign(e.text.text, strnlen(e.text.text, sizeof e.text.text));
      break;
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEBUTTONDOWN:
      type = e.type == SDL_MOUSEBUTTONUP ? mouse_up : mouse_down;
      button = e.button.button;
      break;
    case SDL_MOUSEMOTION: {
      int px = e.motion.x, py = e.motion.y;
      // The conversion rewrites px and py in place, which is why the position is copied out of the
      // constant event first.
      window_to_view(px, py);
      type = mouse_motion;
      x = px;
      y = py;
      z = 0;
      break;
    }
    default:
      type = other;
      break;
  }
}

}  // namespace lui
