#pragma once
// Draws nothing: plays a sample on one of the mixer's voices as part of a
// sprite's look, once after an optional delay or repeatedly at a fixed rate,
// each play optionally swung at random in rate, volume and pan; in
// terrain-step mode the sample is the step sample of the terrain under the
// body. It keeps the voice of its last play and uses it again while it is
// still sounding; released, the voice plays on to its end.
#include "aurex_voice.h"
#include "renderable.h"
#include "util/rngen.h"
#include "util/sample.h"

class renderable_sound : public renderable {
 public:
  TRACED_CLASS(renderable_sound);

  void lua_init(lua_State* L) override;
  void update(particle* body, double dt) override;

  void play(particle* body);

  // All zero, false or empty until the table is read, so a sound whose
  // sample failed to load stays silent.
  ref<::sample> sample;  // what the next play uses
  double rate = 0, volume = 0, pan = 0;
  double delay = 0;  // seconds still to wait before the first play
  bool swing_flag = false;
  double swing_rate_range = 0, swing_volume_range = 0, swing_pan_range = 0;
  bool repeat_flag = false;
  double repeat_counter = 0;  // plays owed; one happens when it reaches 1
  double repeat_rate = 0;     // plays per second
  bool terrain_step_flag = false;
  rngen rng;
  bool played = false;  // the single play has happened
  ref<aurex_voice> voice;
};
