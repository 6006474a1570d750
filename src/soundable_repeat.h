#pragma once
// One sample played again and again, with a delay, rate and volume that
// may drift after every play, for ever or up to a count.
#include <string>

#include "soundable.h"

class soundable_repeat : public soundable {
 public:
  void init(lua_State* L) override;
  void update(sstate* listener, double dt) override;
  // Limited, every play made, and the last sample has ended.
  bool is_finished() override;

  std::string sound_name;
  double delay = 0.25;
  double rate = 1;
  double volume = 1;
  double delay_swing = 0;
  double rate_swing = 0;
  double volume_swing = 0;
  double delay_mutate = 1;  // factors applied after each play
  double rate_mutate = 1;
  double volume_mutate = 1;
  int set_count = 0;
  int max_count = 0;  // 0 or less: without limit
  bool limited = false;
  int remaining = 0;
  double counter = 0;  // seconds before the next play
};
