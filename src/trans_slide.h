#pragma once
// Holds the world still for a while as a scene changes, keeping the area
// being left alive. Draws nothing. Done "time" seconds after the area named
// "prev_area_name" is first found open.
#include <string>

#include "area.h"
#include "trans.h"
#include "util/ref.h"

class trans_slide : public trans {
 public:
  std::string prev_area_name;
  ref<area> prev_area;  // kept alive while the slide runs; empty until found
  double time = 10;
  double time_left = 10;
  int state = 0;  // 0 looking for the area, 1 counting, 2 done

  void init(lua_State* L) override;
  void update(double dt) override;
  bool is_done() override { return state == 2; }
  bool pauses_world() override { return state != 2; }

 private:
  bool find_prev_area();
};
