#pragma once
// A button: an up, down and over look by its state, pressed by mouse
// button 1 or by one of two shortcut keys, with a hover and a press sound;
// a press calls the Lua handler "pressed".
#include "lui/element.h"
#include "lui/renderable.h"
#include "lui/sound.h"
#include "util/ref.h"

namespace lui {

class element_button : public element {
 public:
  void lua_init(lua_State* L) override;
  // Takes the up look's size when auto-sized, then the base update.
  void update(double dt) override;
  bool handle_event(const event& e) override;
  void render() override;

  bool auto_size = false;
  ref<renderable> up_renderable, down_renderable, over_renderable;
  ref<sound> over_sound, pressed_sound;
  bool mouse_pressed = false;
  bool key_pressed = false;
  bool has_shortcut_key = false;
  int shortcut_key = 0;
  bool has_shortcut_key1 = false;
  int shortcut_key1 = 0;

 private:
  bool is_shortcut(int scancode) const {
    return (has_shortcut_key && scancode == shortcut_key) || (has_shortcut_key1 && scancode == shortcut_key1);
  }
};

}  // namespace lui
