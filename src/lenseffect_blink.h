#pragma once
// Black eyelids from the top and the bottom of the screen that close and
// open on their own, driven by five slow oscillators; they can hold the eyes
// shut for a while at the start, or lock them once they have closed.
#include "lenseffect.h"
#include "util/rngen.h"

class lenseffect_blink : public lenseffect {
 public:
  TRACED_CLASS(lenseffect_blink);
  static constexpr int oscillators = 5;

  void init(lua_State* L) override;
  void update(double dt) override;
  void draw() override;
  double order() override { return 0.2; }

  rngen stream;
  double offset = 0;         // added to every oscillator: higher closes the eyes more
  double black_counter = 0;  // seconds left with the eyes shut
  bool lock_flag = false;
  bool locked = false;
  double phases[oscillators] = {};
  double blink_counter = 0;  // seconds to the next target
  double target = 0;
  double total = 0;
  double level = 0;  // eyelid closure; 1.5 covers the screen
};
