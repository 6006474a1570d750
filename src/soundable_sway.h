#pragma once
// The sound of a swaying sprite: its own sway point, pushed by the body's
// sway force, sounds each time the swing reverses, as loud as the push.
// Every play goes through the soundable group "sway", whose voice limit and
// gap hold for all sway sounds together.
#include <string>

#include "soundable.h"
#include "swaysim.h"

class soundable_sway : public soundable {
 public:
  void init(lua_State* L) override;
  void update(sstate* listener, double dt) override;

  std::string sound_name;
  int variation = 0;  // numbered variants of the sample; 0: none
  double volume_factor = 1;
  bool sounding = false;  // a sound since the swing last reversed
  swaysim sway;
  // Only for the rate's jitter; never seeded.
  rngen jitter;
};
