#pragma once
// The game clock and the light that follows from it. Above ground the sun's
// colours come from two one-row images by the time of day; underground and
// the special level -500 use fixed settings; in the dark a lamp light hangs
// above the point the camera looks at.
#include "util/fcolor.h"
#include "util/image.h"
#include "util/ref.h"
#include "util/tracer.h"
#include "util/vecco.h"

class rstate;

class daytime {
 public:
  TRACED_CLASS(daytime);
  long double clock = 0;  // game seconds; extended precision keeps the seconds of a long game
  double hour = 0;        // [0, 24), negative for a negative clock
  double day_fraction = 0;
  vecco<double, 3> sun_direction{{0, 0, 0}};     // unit length after an update
  vecco<double, 3> shadow_direction{{0, 0, 0}};  // unit length after an update
  ref<image> diffuse_image;
  ref<image> ambient_image;
  bool lamp_flag = false;
  fcolor sun_diffuse{0, 0, 0, 0};
  fcolor sun_ambient{0, 0, 0, 0};
  fcolor lamp_diffuse{0, 0, 0, 0};
  fcolor lamp_ambient{0, 0, 0, 0};

  virtual ~daytime() = default;

  // Loads the two daylight images; with both, sets the clock and computes
  // the light for level 0. -1 after a fatal line, the clock unchanged.
  int init(double seconds);
  // Advances the clock by dt and recomputes the light for the level
  // (an area's world offset z) at the area offset (x, y).
  void update(int level, int x, int y, double dt);
  void apply_lights(const rstate* rs) const;
  void disable_lights() const;

 private:
  void apply_daylight_rule(double f);
};
