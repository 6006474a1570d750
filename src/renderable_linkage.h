#pragma once
// A small mechanism: named drives, frames that move periodically (fixed, up
// and down, spinning, tipping, front and back), and rods whose ends are
// points carried by two drives. Every drive and rod draws its child
// renderable in its own frame; the linkage draws nothing else and adds
// nothing to a box.
#include <string>
#include <vector>

#include "renderable.h"
#include "util/rmatrix.h"

class renderable_linkage : public renderable {
 public:
  TRACED_CLASS(renderable_linkage);

  enum : int { drive_fixed = 0, drive_updown = 1, drive_spin = 2, drive_tip = 3, drive_frontback = 4 };

  struct drive {
    ref<renderable> base;  // may be empty
    int drive_type = drive_fixed;
    std::string name;  // may be empty and need not be unique
    vecco<double, 3> center{{0, 0, 0}};
    double rate = 0;   // radians per second
    double theta = 0;  // kept in (-2 pi, 2 pi)
    double range = 0;  // units for updown and frontback, radians for tip
    rmatrix matrix;
  };
  struct linkage {
    ref<renderable> base;
    int drive0 = 0, drive1 = 0;          // indices into drives
    vecco<double, 3> point0{{0, 0, 0}};  // in drive0's frame
    vecco<double, 3> point1{{0, 0, 0}};  // in drive1's frame
    rmatrix matrix;
  };

  void lua_init(lua_State* L) override;
  void update(particle* body, double dt) override;
  void render(particle* body, rstate* rs) override;

  // The first drive of that name, or -1.
  int find_drive(const std::string& name) const;
  void update_drives(double dt);
  void update_linkages();

  std::vector<drive> drives;
  std::vector<linkage> linkages;
};
