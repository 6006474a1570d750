#pragma once
// One box, built as a triangle mesh and compiled into two display lists when
// the table is read: with its texture and without any texture state (for
// colour picking). Its colour changes at a constant rate and is set outside
// the lists, so the animation costs nothing more.
#include "renderable.h"
#include "util/displaylist.h"
#include "util/fcolor.h"
#include "util/mesh.h"
#include "util/texture.h"

class renderable_cube : public renderable {
 public:
  TRACED_CLASS(renderable_cube);

  void lua_init(lua_State* L) override;
  void update(particle* body, double dt) override;
  void render(particle* body, rstate* rs) override;
  // center - radius to center + radius, whatever the caller passed.
  void get_bounds(vecco<double, 3>& lo, vecco<double, 3>& hi) override;

  vecco<double, 3> center{{0, 0, 0}};
  vecco<double, 3> radius{{0, 0, 0}};  // half extents
  bool double_sided_flag = false;
  bool disable_lighting_flag = false;
  bool has_texture = false;
  ref<::texture> texture;
  fcolor color{0, 0, 0, 0};
  fcolor color_rate{0, 0, 0, 0};  // per second
  ref<displaylist> textured_list;
  ref<displaylist> plain_list;
  mesh::object mesh;

 private:
  void draw_mesh(bool textured) const;
};
