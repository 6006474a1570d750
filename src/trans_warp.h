#pragma once
// Square rings that grow from the centre of the screen until it washes out
// to pale blue (or, with "direction", shrink back). Pauses the world until done.
#include "trans.h"

class trans_warp : public trans {
 public:
  double value = 0;        // 0 to 1.5
  bool direction = false;  // false grows from 0 to 1.5, true shrinks from 1.5 to 0

  void init(lua_State* L) override;
  void update(double dt) override;
  void draw(rstate* rs, bool flag) override;
  bool is_done() override { return direction ? value <= 0 : value >= 1.5; }
  bool pauses_world() override { return !is_done(); }

  // How many rings a draw shows at the current value.
  int ring_count() const;
};
