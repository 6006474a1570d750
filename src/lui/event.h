#pragma once
// The UI's own form of an input event: what the elements need of an SDL
// event, with the mouse position relative to the viewport.
#include <SDL.h>

#include <string>

namespace lui {

class event {
 public:
  enum {
    key_up = 0,
    key_down = 1,
    text_input = 2,
    mouse_up = 3,
    mouse_down = 4,
    mouse_motion = 5,
    mouse_enter = 6,
    other = 7,
  };

  virtual ~event() = default;

  // Fills the fields the event's kind carries; the others keep their values.
  void from_sdl(const SDL_Event& e);

  int type = other;
  int keycode = 0;
  int scancode = 0;
  std::string text;
  int button = 0;
  // Motion only: viewport pixels.
  double x = 0, y = 0, z = 0;
};

}  // namespace lui
