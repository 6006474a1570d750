#pragma once
// The child from "base" drawn at the sprite's body: moved to its position,
// turned to its facing, drawn in the opaque or the transparent passes, into
// the shadow map when it casts a shadow, with the shadow map applied on
// request, and with a marker post at the body in build mode.
#include "renderable.h"
#include "util/mesh.h"

class renderable_physics : public renderable {
 public:
  TRACED_CLASS(renderable_physics);

  void lua_init(lua_State* L) override;
  void update(particle* body, double dt) override;
  // Without a body (the UI library) the base is drawn unplaced in whatever pass it is.
  void render(particle* body, rstate* rs) override;
  void get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) override;

  ref<renderable> base;
  double debug_height = 0;  // the marker post is twice this tall
  bool casts_shadow = false;
  bool transparent = false;
  bool receive_shadows = false;
  bool ignore_position = false;
  bool ignore_rotation = false;
  double fixed_face_angle = 0;
  double fixed_face_factor = 0;

  // The marker post's box, shared by all: from height 0 up to 2, filled by
  // the first lua_init.
  static mesh::object& debug_mesh();

 private:
  void placed_drawing(particle* body, rstate* rs, bool with_shadows);
};
