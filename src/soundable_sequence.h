#pragma once
// A list of child soundables and waits taken one after another, cycling
// unless told to stop at the end. The current child keeps being updated
// while the waits run.
#include <vector>

#include "soundable.h"

class soundable_sequence : public soundable {
 public:
  struct step {
    bool is_sound;
    ref<soundable> sound;  // empty for a wait
    double wait;           // seconds; unused for a sound
  };

  // "steps": tables become sound steps, numbers (or numeric strings) waits;
  // anything else is ignored.
  void init(lua_State* L) override;
  void update(sstate* listener, double dt) override;
  // Only without looping, once the last step is taken.
  bool is_finished() override;

  bool noloop_flag = false;
  std::vector<step> steps;
  ref<soundable> current;
  size_t index = 0;
  double wait_counter = 0;
};
