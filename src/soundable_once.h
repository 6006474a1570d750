#pragma once
// One sample played once, after an optional delay.
#include <string>

#include "soundable.h"

class soundable_once : public soundable {
 public:
  void init(lua_State* L) override;
  void update(sstate* listener, double dt) override;
  // Played, and the sample has ended (or never got a voice).
  bool is_finished() override;

  std::string sound_name;
  double rate = 1;
  double volume = 1;
  double rate_swing = 0;
  double volume_swing = 0;
  int set_count = 0;  // numbered variants of the sample; 0: none
  double pre_delay = 0;
  bool played = false;
};
