#pragma once
// A swimming double image: the finished frame is grabbed and drawn back at
// three-quarter opacity as a gently waving grid. Without shadows it only
// washes the screen with a pale blue.
#include <vector>

#include "lenseffect.h"
#include "util/ref.h"
#include "util/rngen.h"
#include "util/screentexture.h"
#include "util/vecco.h"

class lenseffect_wavy : public lenseffect {
 public:
  TRACED_CLASS(lenseffect_wavy);

  void init(lua_State* L) override;
  void update(double dt) override;
  void draw() override;
  double order() override { return 0.1; }

  ref<::screentexture> screentexture;
  rngen stream;
  int columns = 13;
  int rows = 10;
  // Per grid vertex, row after row: x phase, y phase (radians), 0.
  std::vector<vecco<double, 3>> points;
};
