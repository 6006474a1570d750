#pragma once
// Makes the body trail behind a point fixed to another sprite of the area,
// the leader, keeping the distance it had when it started, measured along
// the path the leader's point took.
#include <string>
#include <vector>

#include "mover.h"

class mover_follow : public mover {
 public:
  void init(lua_State* L) override;
  void update(particle* body, double dt) override;
  // One step behind the leader; dt > 0.
  void follow(particle* body, const particle& leader, double dt);

  std::string follow_sprite;
  vecco<double, 3> offset{{0, 0, 0}};  // in the leader's own frame
  int resolution = 5;                  // trail segments; 0 never moves

  // A ring of resolution + 1 points, empty until it is first filled; head is
  // the slot of the newest.
  std::vector<vecco<double, 3>> trail;
  int head = 0;
  double follow_length = 0;
  double spacing = 0;
};
