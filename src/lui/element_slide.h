#pragma once
// Glides its subtree between its resting place and an "out" place at a
// fixed speed; the subtree takes input only while the slide rests in.
// Any control command slides it in, except one with the key "out".
#include "lui/element.h"

namespace lui {

class element_slide : public element {
 public:
  static constexpr double speed = 1850;  // UI units per second

  // Starts out, inactive, and glides in from the first update.
  void lua_init(lua_State* L) override;
  // Steps towards the target; no base update.
  void update(double dt) override;
  void control(const std::map<std::string, std::string>& params) override;

  rpos out_offset;
  rpos current_offset;
  rpos base_offset;
  bool out = false;
};

}  // namespace lui
