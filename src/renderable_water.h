#pragma once
// A one-shot splash: at load it scatters drop quads over a disc around the
// origin of its frame, each coloured from a random pixel of a swatch image,
// and fades them out. Faded drops stay, drawn fully transparent.
#include <vector>

#include "renderable.h"
#include "util/fcolor.h"

class renderable_water : public renderable {
 public:
  TRACED_CLASS(renderable_water);

  struct drop {
    double corners[4][3];
    fcolor color;  // alpha: the swatch's until the first update, then alpha
    double alpha;  // never below 0
    double alpha_rate;
  };

  // Splashes are sized from the script's numbers; beyond this they are cut down.
  static constexpr int max_drops = 65536;

  void lua_init(lua_State* L) override;
  void update(particle* body, double dt) override;
  void render(particle* body, rstate* rs) override;
  // Grows the box in x and y by every corner; z is not touched.
  void get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) override;

  std::vector<drop> drops;
};
