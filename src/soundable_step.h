#pragma once
// Footsteps. Every surface names a step-sound profile (a terrain or a block
// type by its "step_sample", a barrier by the profile of the sprite it
// belongs to); a profile is a list of layers, samples below
// "data/sound/step/" played together for one step. Scripts fill the one
// profile table for the whole run, each layer under five pitched variants.
#include <map>
#include <string>
#include <vector>

#include "soundable.h"

struct step_soundable_layer {
  std::string name;  // the sample below "step/"
  double rate;
  double rate_swing;
  double volume;
  double volume_swing;
};

// Grows only, also across game resets.
extern std::map<std::string, std::vector<step_soundable_layer>> step_soundable_profiles;

class soundable_step : public soundable {
 public:
  void init(lua_State* L) override;
  // Steps every `delay` seconds, carrying the overshoot, and with the
  // altitude flag also at once whenever the body crosses a half level.
  void update(sstate* listener, double dt) override;
  // Every layer of the profile, volume drawn before rate.
  void play_layer(const sstate* listener, const step_soundable_layer& layer);

  // Files the layer under profile + "_low", "_midlow", "", "_midhigh" and
  // "_high", pitched from 0.64 to 1.5625 and at a quarter of the volume.
  static void add_profile_layer(const std::string& profile, const std::string& layer, double rate, double rate_swing,
                                double volume, double volume_swing);

  double delay = 0;
  bool altistep_flag = false;
  double counter = 0;

 private:
  void step(const sstate* listener);
};
