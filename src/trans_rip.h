#pragma once
// Tears the screen into a grid of ragged cells and changes them one per
// update: its draw writes 0 into the lowest stencil bit over the cells not
// yet passed, so the sky pass after it paints the sky there and the scene
// comes back cell by cell. With "direction" the sky eats the scene instead.
#include <array>
#include <vector>

#include "trans.h"
#include "util/rngen.h"
#include "util/vecco.h"

class trans_rip : public trans {
 public:
  int state = 0;  // 0 tearing, 1 holding, 2 done
  bool direction = false;
  int count = 0;  // cells passed so far
  double step_timer = 0.01;
  bool pause_flag = false;
  double hold_timer = 0;
  int columns = 0, rows = 0;
  std::vector<vecco<double, 3>> vertices;  // viewport pixels
  std::vector<std::array<int, 4>> cells;   // vertex indices, in the order they are passed
  rngen rng;

  void init(lua_State* L) override;
  void update(double dt) override;
  void draw(rstate* rs, bool flag) override;
  bool is_done() override { return state == 2; }
  bool pauses_world() override { return pause_flag; }

 private:
  // Jittered vertices and the cells in the shape's order.
  void build_grid(int columns, int rows, bool horizontal);
};
