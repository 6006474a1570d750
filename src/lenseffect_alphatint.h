#pragma once
// A colour over the whole frame: a tint it is multiplied by, a mask laid
// over it that can fade in or out, and a flash added to it that decays.
#include "lenseffect.h"
#include "util/fcolor.h"

class lenseffect_alphatint : public lenseffect {
 public:
  TRACED_CLASS(lenseffect_alphatint);

  void init(lua_State* L) override;
  void update(double dt) override;
  void draw() override;
  double order() override { return 0.3; }

  fcolor tint{1, 1, 1, 1};
  fcolor mask{0, 0, 0, 0};
  fcolor flash{0, 0, 0, 0};
  bool tint_on = false;
  bool mask_on = false;
  bool flash_on = false;
  double mask_alpha_rate = 0;  // per second
  double flash_decay = 0.95;   // per 1/60 s
  double flash_timer = 1.0 / 60;
};
