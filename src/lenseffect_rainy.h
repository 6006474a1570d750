#pragma once
// Rain seen through a wet lens: every frame a fresh set of thin, slightly
// slanted streaks, and splashes that each play a three-frame animation at a
// random spot and then jump to another.
#include <array>
#include <vector>

#include "lenseffect.h"
#include "util/ref.h"
#include "util/rngen.h"
#include "util/texture.h"

class lenseffect_rainy : public lenseffect {
 public:
  TRACED_CLASS(lenseffect_rainy);

  struct splash {
    double x = 0, y = 0, z = 0;  // viewport pixels; z always 0
    int stage = 0;               // 0 to 2: the animation frame
  };

  void init(lua_State* L) override;
  // One animation step per update, whatever dt.
  void update(double dt) override;
  void draw() override;
  double order() override { return 0.0; }

  rngen stream;
  int num_drops = 75;  // streaks per frame
  std::array<ref<texture>, 3> textures;
  std::vector<splash> splashes;

 private:
  void place(splash& s);
};
