#include "lui/renderable_sprite.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "area.h"
#include "lui/element.h"
#include "lui/quad_batch.h"
#include "play_explore.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/rstate.h"
#include "world.h"

namespace lui {

void renderable_sprite::lua_init(lua_State* L) {
  raw_flag = luahelp::table_get_bool(L, "raw_flag", false);
  sprite = ref<::sprite>();
  raw_renderable = ref<::renderable>();
  if (raw_flag) {
    raw_renderable = generate_renderable_from_table(L, "raw_renderable", false);
  } else {
    const std::string area_name = luahelp::table_get_string(L, "area_name", "");
    const ref<::area> a = cur_world ? cur_world->find_area(area_name) : ref<::area>();
    if (!a) {
      log_line('*', "lui renderable sprite lua init fatal: couldn't find area ``", area_name, "''");
      return;
    }
    const std::string sprite_name = luahelp::table_get_string(L, "sprite_name", "");
    sprite = a->find_sprite(sprite_name);
    if (!sprite) {
      log_line('*', "lui renderable sprite lua init fatal: couldn't find sprite ``", sprite_name, "''");
      return;
    }
  }
  view_type = luahelp::truncate_to_int(luahelp::table_get_number(L, "view_type", 0));
}

rstate* renderable_sprite::explore_render_state() {
  play_explore* explore = dynamic_cast<play_explore*>(explore_mode);
  return explore ? &explore->render_state : nullptr;
}

void renderable_sprite::render() {
  if (!owner) return;
  // Looked up at every render: a renderable the sprite is given later shows at once.
  ::renderable* drawn = raw_flag ? raw_renderable.get() : sprite ? sprite->renderable.get() : nullptr;
  rstate* rs = explore_render_state();
  if (!drawn || !rs) return;

  vecco<double, 3> lo{{0, 0, 0}}, hi{{0, 0, 0}};
  drawn->get_bounds(lo, hi);
  const double cx = (lo[0] + hi[0]) / 2, cy = (lo[1] + hi[1]) / 2, cz = (lo[2] + hi[2]) / 2;
  const double ex = hi[0] - lo[0], ey = hi[1] - lo[1], ez = hi[2] - lo[2];
  const double length = std::sqrt(ex * ex + ey * ey + ez * ez);
  const double w = owner->size.x, h = owner->size.y;
  const double s = std::min(w, h);

  // The model may change any state: the looks before it are drawn first.
  ui_batch().restore();
  glPushMatrix();
  glTranslated(owner->position.x + w / 2, owner->position.y + h / 2, 0.5);
  glScaled(s, s, 0.1);
  double k = 1;
  switch (view_type) {
    case 0:  // from the world's +x, its -y to the right
      k = std::max(ez, ey);
      glScaled(-1, 1, 1);
      glRotated(-90, 1, 0, 0);
      glRotated(-90, 0, 0, 1);
      break;
    case 1:  // from the world's +y
      k = std::max(ez, ex);
      glScaled(-1, 1, 1);
      glRotated(180, 0, 0, 1);
      glRotated(90, 1, 0, 0);
      break;
    case 2:  // from above
      k = std::max(ey, ex);
      glScaled(-1, 1, 1);
      glRotated(180, 0, 0, 1);
      glRotated(180, 1, 0, 0);
      break;
    case 3:  // from above at 45 degrees
      k = length;
      glRotated(45, 1, 0, 0);
      glRotated(45, 0, 0, 1);
      glScaled(1, 1, -1);
      break;
    case 4:  // from the world's -y
      k = std::max(ez, ex);
      glRotated(-90, 1, 0, 0);
      break;
    case 5:  // from above at 45 degrees, the world's up pointing down the screen
      k = length;
      glRotated(-45, 1, 0, 0);
      glRotated(-45, 0, 0, 1);
      glScaled(1, 1, -1);
      break;
    default:
      break;
  }
  // A model without extent in the view is drawn unscaled, not divided by zero.
  if (!(k > 0)) k = 1;
  glScaled(1 / k, 1 / k, 1 / k);
  glTranslated(-cx, -cy, -cz);
  glEnable(GL_DEPTH_TEST);
  drawn->render(nullptr, rs);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  rs->disable_second_unit();
  glPopMatrix();
}

}  // namespace lui
