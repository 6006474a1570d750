#pragma once
// Keeps a body on walkable ground: replays its horizontal motion since the
// previous frame in short sub-steps over the tiles, stops it 0.1 short of
// an edge it may not cross and of the corner of a blocked diagonal tile,
// and stands it on the ground of the tile it ends on.
#include "mover.h"

class mover_collide : public mover {
 public:
  void update(particle* body, double dt) override;

 private:
  // One sub-step of (dx, dy) from (x, y) at altitude z.
  void sub_step(double& x, double& y, double& z, double dx, double dy) const;
};
