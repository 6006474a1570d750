#pragma once
// Covers the whole viewport in one colour until another transition replaces
// it: never done, never pauses the world.
#include "trans.h"
#include "util/fcolor.h"

class trans_blackout : public trans {
 public:
  fcolor color{0, 0, 0, 1};

  void init(lua_State* L) override;
  void draw(rstate* rs, bool flag) override;
  bool is_done() override { return false; }
  bool pauses_world() override { return false; }
};
