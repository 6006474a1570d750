#pragma once
// A chain of box-shaped links hanging from an anchor fixed to the body:
// static (the pose given in Lua), drag (each link pulled along behind the one
// before it, and back toward its rest pose by the rigidity) or follow (the
// links laid along the path the anchor travelled). Link positions are in the
// body's frame: the chain is seen at its body when drawn under the body's
// transform, as the physics renderable does. Each link's box is one display
// list compiled when the table is read.
#include <vector>

#include "renderable.h"
#include "util/displaylist.h"
#include "util/fcolor.h"
#include "util/rngen.h"
#include "util/texture.h"

class renderable_chain : public renderable {
 public:
  TRACED_CLASS(renderable_chain);

  enum : int { mode_static = 0, mode_drag = 1, mode_follow = 2 };

  struct link {
    vecco<double, 3> rest_position;  // anchor + the link's "p", body frame
    double length;                   // from the previous link's "p"
    double width;                    // half width (y)
    double height;                   // half height (z)
    fcolor color;
    vecco<double, 3> position;  // current, body frame
    double yaw;                 // about z in the body frame
    ref<displaylist> list;
  };

  void lua_init(lua_State* L) override;
  void update(particle* body, double dt) override;
  void render(particle* body, rstate* rs) override;
  // Grows the box by every link's position; the boxes' extent is not added.
  void get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) override;

  int mode = mode_static;
  rngen rng;  // the links' texture offsets
  bool has_texture = false;
  ref<::texture> texture;
  vecco<double, 3> anchor{{0, 0, 0}};
  double rigidity = 0;  // pull toward the rest pose in drag mode, per 1/40 s
  std::vector<link> links;
  int trail_head = 0;
  double trail_spacing = 0;  // mean link length
  // Ring of world points in follow mode: at first the anchor and the links,
  // then the anchor's past positions. Empty until the first follow update.
  std::vector<vecco<double, 3>> trail;

 private:
  void build_link_list(link& l);
  void update_drag(particle& body, double k);
  void update_follow(particle& body);
};
