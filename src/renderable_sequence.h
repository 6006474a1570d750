#pragma once
// One renderable at a time from a script of steps: a table shows a
// renderable, a number waits that many seconds; the script loops unless
// "noloop_flag" is set. At most one step is carried out per update.
#include <vector>

#include "renderable.h"

class renderable_sequence : public renderable {
 public:
  void lua_init(lua_State* L) override;
  void update(particle* body, double dt) override;
  void render(particle* body, rstate* rs) override;
  // The merge of every show step's box, not only the current one's.
  void get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) override;

  enum : int { step_show = 0, step_wait = 1 };
  struct step {
    int kind = step_show;
    ref<renderable> shown;
    double seconds = 0;
  };
  std::vector<step> steps;
  bool noloop = false;
  int index = 0;  // the next step to carry out
  double timer = 0;
  ref<renderable> current;  // empty until a show step is met
};
