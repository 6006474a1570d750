#include "renderable.h"

#include <algorithm>
#include <cmath>

#include "renderable_animate.h"
#include "renderable_billboard.h"
#include "renderable_compile.h"
#include "renderable_cube.h"
#include "renderable_multicube.h"
#include "renderable_physics.h"
#include "renderable_picture.h"
#include "renderable_sequence.h"
#include "renderable_sway.h"
#include "renderable_text.h"
#include "renderable_transform.h"
#include "renderable_unbound.h"
#include "renderable_union.h"
#include "util/log.h"
#include "util/luahelp.h"

namespace {

template <typename Kind>
renderable* make() {
  return new Kind;
}

struct kind_entry {
  const char* type;
  renderable* (*make)();  // null: a kind not built yet, refused like an unknown one
};

// Names are matched in this order.
const kind_entry kinds[] = {
    {"none", make<renderable>},
    {"cube", make<renderable_cube>},
    {"animate", make<renderable_animate>},
    {"physics", make<renderable_physics>},
    {"union", make<renderable_union>},
    {"compile", make<renderable_compile>},
    {"picture", make<renderable_picture>},
    {"fire", nullptr},
    {"transform", make<renderable_transform>},
    {"effect", nullptr},
    {"sound", nullptr},
    {"pattern", nullptr},
    {"billboard", make<renderable_billboard>},
    {"chain", nullptr},
    {"unbound", make<renderable_unbound>},
    {"water", nullptr},
    {"sway", make<renderable_sway>},
    {"ripple", nullptr},
    {"sequence", make<renderable_sequence>},
    {"linkage", nullptr},
    {"multigrass", nullptr},
    {"multicube", make<renderable_multicube>},
    {"lualist", nullptr},
    {"text", make<renderable_text>},
};

}  // namespace

ref<renderable> generate_renderable(lua_State* L) {
  if (!lua_istable(L, -1)) {
    log_line('*', "generate renderable fatal: not a table");
    return ref<renderable>();
  }
  const std::string type = luahelp::table_get_string(L, "type", "");
  for (const kind_entry& kind : kinds) {
    if (type != kind.type) continue;
    if (!kind.make) break;
    // Held before it reads its table: a Lua error there unwinds through this
    // frame and the handle releases the object and whatever children it built.
    ref<renderable> r(kind.make());
    r->lua_init(L);
    return r;
  }
  log_line('*', "generate renderable fatal: unknown renderable type ``", type, "''");
  return ref<renderable>();
}

ref<renderable> generate_renderable_from_table(lua_State* L, const std::string& key, bool quiet) {
  lua_getfield(L, -1, key.c_str());
  ref<renderable> r;
  if (lua_istable(L, -1))
    r = generate_renderable(L);
  else if (!quiet)
    log_line('!', "generate renderable from table: element ``", key, "'' is not a table");
  lua_pop(L, 1);
  return r;
}

double get_renderable_radius(renderable& r) {
  vecco<double, 3> lo{{0, 0, 0}}, hi{{0, 0, 0}};
  r.get_bounds(lo, hi);
  return std::max(hi.length(), lo.length());
}

void set_empty_box(vecco<double, 3>& lo, vecco<double, 3>& hi) {
  for (int i = 0; i < 3; ++i) {
    lo[i] = renderable_empty_extent;
    hi[i] = -renderable_empty_extent;
  }
}

void merge_child_box(renderable& child, vecco<double, 3>& lo, vecco<double, 3>& hi) {
  vecco<double, 3> lo2{{0, 0, 0}}, hi2{{0, 0, 0}};
  child.get_bounds(lo2, hi2);
  for (int i = 0; i < 3; ++i) {
    lo[i] = std::min(lo[i], lo2[i]);
    hi[i] = std::max(hi[i], hi2[i]);
  }
}
