/*
 * Moves child renderables with a small mechanism: drives that shift or turn about their own
 * centres, and linkages that span a point on one drive and a point on another. lua_init reads the
 * drives first because linkages find them by name and keep their indices. Each update works out
 * the drive matrices, then the linkage matrices from them, then updates the children. render
 * applies each stored matrix around its child's drawing.
 */
#include "renderable_linkage.h"

#include <GL/glew.h>

#include <cmath>

#include "util/log.h"
#include "util/luahelp.h"

namespace {

constexpr double two_pi = 6.283185307179586;

// lua_init takes a negative result as unknown, so the drive types themselves must stay at 0 or
// above.
int drive_type_from_name(const std::string& name) {
  if (name == "fixed") return renderable_linkage::drive_fixed;
  if (name == "updown") return renderable_linkage::drive_updown;
  if (name == "spin") return renderable_linkage::drive_spin;
  if (name == "tip") return renderable_linkage::drive_tip;
  if (name == "frontback") return renderable_linkage::drive_frontback;
  return -1;
}

// The child at "base" of the element on top when it is a table; empty otherwise.
ref<renderable> element_base(lua_State* L, bool& failed) {
  lua_getfield(L, -1, "base");
  ref<renderable> base;
  failed = false;
  if (lua_istable(L, -1)) {
    base = generate_renderable(L);
    failed = !base || !base.get();
  }
  lua_pop(L, 1);
  return base;
}

}  // namespace

void renderable_linkage::lua_init(lua_State* L) {
  luahelp::for_each_list_element(L, "drives", [&](int i) {
    drive d;
    bool failed = false;
    d.base = element_base(L, failed);
    // The drive is kept without its child, because linkages may still hang on its motion; a
    // linkage in the same position is dropped.
    if (failed)
      log_line('!', "renderable linkage init warning: couldn't initialize base renderable for drive ", i, ", ignoring");
    const std::string type = luahelp::table_get_string(L, "drive_type", "fixed");
    d.drive_type = drive_type_from_name(type);
    if (d.drive_type < 0) {
      log_line('!', "renderable linkage init warning: unknown drive type ", type, " for drive ", i,
               ", defaulting to fixed");
      d.drive_type = drive_fixed;
    }
    d.name = luahelp::table_get_string(L, "name", "");
    d.center = luahelp::table_get_vec3(L, "center", {{0, 0, 0}});
    // rate is in radians per second and theta in radians. range is a distance for updown and
    // frontback and an angle for tip; spin and fixed don't use it.
    d.rate = luahelp::table_get_number(L, "rate", 0);
    d.theta = luahelp::table_get_number(L, "theta", 0);
    d.range = luahelp::table_get_number(L, "range", 0);
    drives.push_back(d);
  });

  luahelp::for_each_list_element(L, "linkages", [&](int i) {
    linkage k;
    bool failed = false;
    k.base = element_base(L, failed);
    if (failed) {
      log_line('!', "renderable linkage init warning: couldn't initialize base renderable for linkage ", i,
               ", skipping linkage");
      // This leaves only the callback for this element, so the linkage is never stored.
      return;
    }
    const std::string name0 = luahelp::table_get_string(L, "drive0", "");
    // An index stays valid when the vector reallocates, but not if drives are later removed or
    // reordered.
    k.drive0 = find_drive(name0);
    if (k.drive0 < 0) {
      log_line('!', "renderable linkage init warning: couldn't find drive ``", name0, "'' for linkage ", i,
               ", skipping linkage");
      return;
    }
    const std::string name1 = luahelp::table_get_string(L, "drive1", "");
    k.drive1 = find_drive(name1);
    if (k.drive1 < 0) {
      log_line('!', "renderable linkage init warning; couldn't find drive ``", name1, "'' for linkage ", i,
               ", skipping linkage");
      return;
    }
    k.point0 = luahelp::table_get_vec3(L, "point0", {{0, 0, 0}});
    k.point1 = luahelp::table_get_vec3(L, "point1", {{0, 0, 0}});
    linkages.push_back(k);
  });

  // Every frame is valid before the first draw.
  update(nullptr, 0);
}

// With duplicate names the first drive wins.
int renderable_linkage::find_drive(const std::string& name) const {
  for (size_t i = 0; i < drives.size(); ++i)
    if (drives[i].name == name) return static_cast<int>(i);
  return -1;
}

void renderable_linkage::update_drives(double dt) {
  for (drive& d : drives) {
    // Wrapping at a full turn leaves the sines and rotations unchanged and keeps theta small over
    // a long run.
    d.theta = std::fmod(dt * d.rate + d.theta, two_pi);
    rmatrix motion;
    switch (d.drive_type) {
      case drive_updown:
        // With a range of 2 the offset swings between -2 and 2 along z, reaching 2 at a quarter
        // turn.
        motion.build_translation(0, 0, std::sin(d.theta) * d.range);
        break;
      case drive_spin:
        motion.build_rotation(0, 1, 0, d.theta);
        break;
      case drive_tip:
        motion.build_rotation(0, 1, 0, std::sin(d.theta) * d.range);
        break;
      case drive_frontback:
        motion.build_translation(std::sin(d.theta) * d.range, 0, 0);
        break;
      // A fixed drive uses motion just as rmatrix constructs it, so it relies on that being the
      // identity.
      default:
        break;
    }
    d.matrix.build_translation(d.center[0], d.center[1], d.center[2]);
    d.matrix.multiply(motion);
  }
}

void renderable_linkage::update_linkages() {
  for (linkage& k : linkages) {
    // These are copies because transform_vecco works in place, and the stored points must stay in
    // their drives' own frames.
    vecco<double, 3> p0 = k.point0, p1 = k.point1;
    drives[static_cast<size_t>(k.drive0)].matrix.transform_vecco(p0);
    drives[static_cast<size_t>(k.drive1)].matrix.transform_vecco(p1);
    const vecco<double, 3> mid{{(p0[0] + p1[0]) * 0.5, (p0[1] + p1[1]) * 0.5, (p0[2] + p1[2]) * 0.5}};
    // The angle is taken in the xz plane only, so a difference in y moves the midpoint but doesn't
    // tilt the child. It is negated because a positive turn about +y carries +x towards -z. Points
    // that coincide give atan2(0, 0), which is 0 and no turn. Nothing is scaled, so the child
    // keeps its length as the points move apart.
    const double a = -std::atan2(p1[2] - mid[2], p1[0] - mid[0]);
    rmatrix turn;
    turn.build_rotation(0, 1, 0, a);
    k.matrix.build_translation(mid[0], mid[1], mid[2]);
    k.matrix.multiply(turn);
  }
}

// lua_init calls this with a null body and a dt of 0, so children have to accept both.
void renderable_linkage::update(particle* body, double dt) {
  update_drives(dt);
  update_linkages();
  for (drive& d : drives)
    if (d.base) d.base->update(body, dt);
  for (linkage& k : linkages)
    if (k.base) k.base->update(body, dt);
}

void renderable_linkage::render(particle* body, rstate* rs) {
  for (drive& d : drives) {
    if (!d.base) continue;
    glPushMatrix();
    glMultMatrixd(d.matrix.m);
    d.base->render(body, rs);
    glPopMatrix();
  }
  // The end points have already been through the drive matrices, so linkages are drawn in the
  // parent's frame, not inside a drive's.
  for (linkage& k : linkages) {
    if (!k.base) continue;
    glPushMatrix();
    glMultMatrixd(k.matrix.m);
    k.base->render(body, rs);
    glPopMatrix();
  }
}
