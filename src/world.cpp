/*
 * Runs the game world: init builds the clock, the sky and the shadow map, open loads the gateway
 * graph, then areas are opened and one is made current. Each update moves the time of day first,
 * because the sky and the shadow light take their values from it, then the transition, which can
 * hold the current area back, then that area. Closing an area only marks it; the end of update
 * takes marked ones off the list. render draws one numbered pass per call from the same state.
 */
#include "world.h"

#include <GL/glew.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include "folders.h"
#include "shell_flags.h"
#include "util/filesys.h"
#include "util/loader.h"
#include "util/log.h"
#include "util/ofstream_atomic.h"

world* cur_world = nullptr;

namespace {

// Truncated toward zero and saturated; NaN gives 0.
int whole(double value) {
  // Casting NaN or an out-of-range double to int is undefined behaviour, so these cases must be
  // dealt with before the cast. 2.9 gives 2 and -2.9 gives -2.
  if (std::isnan(value)) return 0;
  if (value <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  if (value >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  return static_cast<int>(value);
}

}  // namespace

world::world() { assert(0 == cur_world); }

world::~world() {
  if (open_flag) {
    log_line('-', "world dtor: open flag is set, so closing");
    close();
  }
  shadowmap.release();
  gateway_map.edges.clear();
  gateway_map.nodes.clear();
  cur_area.release();
  areas.clear();
  trans.release();
  sky.release();
  daytime.release();
}

void world::init(lua_State* L) {
  lua = L;
  // The leading :: names the class, which the member of the same name hides in here.
  daytime = ref<::daytime>(new ::daytime);
  daytime->init(43200.0);
  daytime_rate = 1.0;
  sky = ref<::sky>(new ::sky);
  sky->init();
  trans_done = 0;
  trans_countdown = 0;
  // The flag is read here once to build the map. Turned on later, it finds an empty handle, which
  // is why update and render test both.
  if (shadows_enabled_flag) {
    shadowmap = ref<::shadowmap>(new ::shadowmap);
    shadowmap->init(256, 256);
  }
}

namespace {

const char gateways_file[] = "gateways.dat";

}  // namespace

bool world::is_world_file_name(const std::string& name) {
  return name == gateways_file || name == std::string(gateways_file) + ".part";
}

void world::open() {
  log_line('-', "world open: loading gateways");
  const std::string name = get_world_prefix() + gateways_file;
  const std::string loose = loader_instance ? loader_instance->transparent_path(name) : "";
  bool read = true;
  std::string why;
  if (!loose.empty() && path_exists(loose)) {
    // Streamed: the writer sets no limit on the file's size, so the reader
    // sets none.
    std::ifstream in;
    if (!open_regular_ifstream(loose, in)) {
      read = false;
      why = "it isn't a regular file that can be read";
    } else if (!gateway_map.load(in)) {
      read = false;
      why = "its records are refused";
    }
  } else {
    // A file the loader does not serve is missing, and it says so in its own
    // words: the world then starts without gateways. Only bytes it serves and
    // cannot read are kept from being saved over.
    std::vector<char> bytes;
    const bool there = loader_instance && loader_instance->serves(name);
    const bool got = loader_instance && loader_instance->read(bytes, name) == 0;
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    // Runs even when nothing was read, on an empty stream; a refusal here takes precedence over
    // the read error as the reason logged.
    if (!gateway_map.load(in)) {
      read = false;
      why = "its records are refused";
    } else if (there && !got) {
      read = false;
      why = "its bytes couldn't be read";
    }
  }
  if (!read) {
    // Drops whatever a refused load had already put into the graph, so the world starts with no
    // gateways rather than some of them.
    gateway_map.nodes.clear();
    gateway_map.edges.clear();
    log_line('*', "world open fatal: couldn't read ``", loose.empty() ? name : loose, "'' (", why,
             "); the world keeps it and refuses to save over it");
  }
  gateways_unreadable = !read;
  // Set after a failed load too: the world is usable without gateways, and the destructor still
  // has to close it.
  open_flag = true;
}

int world::save() {
  log_line('-', "world save: saving gateways");
  if (gateways_unreadable) {
    log_line('*', "world save fatal: ``", get_world_prefix(), gateways_file,
             "'' couldn't be read when the world opened; it is kept and nothing is saved over it");
    return -1;
  }
  ofstream_atomic out(get_world_prefix() + gateways_file, std::ios::out | std::ios::binary);
  gateway_map.save(out);
  // Closed before fail is asked, so that an error in finishing the file counts as well.
  out.close();
  return out.fail() ? -1 : 0;
}

void world::close() {
  log_line('-', "world close: closing all areas");
  // A copy: closing an area must not disturb the walk.
  const std::vector<ref<::area>> open = areas;
  for (const ref<::area>& a : open) close_area(a);
  log_line('-', "world close: clearing areas");
  areas.clear();
  log_line('-', "world close: clearing current area");
  cur_area.release();
  open_flag = false;
}

void world::open_area(const ref<::area>& a) {
  log_line('-', "world open area: ", static_cast<const void*>(a.get()));
  // Clears the mark of an earlier close, or the next clean_areas would drop the area again. The
  // handle must not be null here, unlike in close_area.
  a->closing = false;
  a->on_open();
  areas.push_back(a);
  log_line('-', "world open area: now has ", areas.size(), " areas open");
}

void world::close_area(const ref<::area>& a) {
  if (!a) {
    log_line('*', "world close area fatal: couldn't close null area");
    return;
  }
  log_line('-', "world close area: closing area ``", a->name, "''");
  a->close();
  a->closing = true;
}

void world::clean_areas() {
  // Leaves cur_area alone: a closed current area goes on being updated and drawn until another is
  // chosen or the world closes.
  areas.erase(std::remove_if(areas.begin(), areas.end(), [](const ref<::area>& a) { return a->closing; }), areas.end());
}

ref<::area> world::find_area(const std::string& name) const {
  for (const ref<::area>& a : areas)
    if (a->name == name) return a;
  return ref<::area>();
}

void world::set_cur_area(const std::string& name) {
  log_line('-', "world set cur area ", static_cast<const void*>(this), ", ", name);
  ref<::area> found = find_area(name);
  if (!found) {
    log_line('*', "world set cur area: couldn't find area ``", name, "''");
    // An unknown name keeps the current area as it was.
    return;
  }
  // The next frame steps the play mode once with a time step of 0, so that
  // nothing moves by a frame time measured before the choice.
  zero_step_flag = true;
  cur_area = found;
}

ref<sprite> world::find_sprite(const std::string& area_name, const std::string& sprite_name) const {
  ref<::area> a = find_area(area_name);
  return a ? a->find_sprite(sprite_name) : ref<sprite>();
}

int world::level() const { return cur_area ? whole(cur_area->world_offset[2]) : 0; }

void world::set_trans(const ref<::trans>& t) {
  trans = t;
  // trans_countdown needs no reset, since update sets it when the new transition reports done.
  trans_done = 0;
}

// False as soon as the transition reports done, although it is still drawn for a few updates.
bool world::is_trans() const { return trans && trans_done == 0; }

void world::set_daytime_rate(double rate) { daytime_rate = rate; }

void world::copy_map_edge(const ref<::area>& source, int source_side, const ref<::area>& dest, int dest_side) {
  if (!source || !dest) return;
  if (source_side < 0 || source_side > 3 || dest_side < 0 || dest_side > 3) {
    log_line('*', "world copy map edge fatal: sides ", source_side, " and ", dest_side, " aren't all within 0 to 3");
    return;
  }
  // n and s run along x, e and w along y; e and s are the far edges.
  auto along = [](int side) { return side == 1 || side == 3 ? 1 : 0; };
  auto far = [](int side) { return side == 1 || side == 2 ? 1 : 0; };
  // Example: side 1 of a 10 by 8 source onto side 3 of a 12 by 8 destination. Both edges run along
  // y with length 8; source_fixed is 9, dest_fixed 0 and inward 1, so the altitude at (9, i) goes
  // to (0, i) and (1, i).
  const int length = source->size[along(source_side)];
  if (length != dest->size[along(dest_side)]) {
    log_line('*', "world copy map edge fatal: mismatched edge sizes");
    return;
  }
  const int source_fixed = far(source_side) * (source->size[1 - along(source_side)] - 1);
  const int dest_fixed = far(dest_side) * (dest->size[1 - along(dest_side)] - 1);
  const int inward = far(dest_side) ? -1 : 1;
  for (const ref<terrain>& from : source->terrains) {
    const ref<terrain> to = dest->find_terrain(from->name);
    if (!to) continue;
    for (int i = 0; i < length; ++i) {
      vecco<int, 2> s{{0, 0}}, d{{0, 0}};
      s[along(source_side)] = i;
      s[1 - along(source_side)] = source_fixed;
      d[along(dest_side)] = i;
      d[1 - along(dest_side)] = dest_fixed;
      const double altitude = from->get_altitude(s[0], s[1]);
      to->set_altitude(d[0], d[1], altitude);
      d[1 - along(dest_side)] += inward;
      to->set_altitude(d[0], d[1], altitude);
    }
  }
}

void world::update(sstate* listener, double dt) {
  if (daytime) {
    const int x = cur_area ? whole(cur_area->world_offset[0]) : 0;
    const int y = cur_area ? whole(cur_area->world_offset[1]) : 0;
    // With dt 0.5 and a rate of 2 the clock moves 36 seconds. A rate of 0 stops it while the sky
    // still gets its dt.
    daytime->update(level(), x, y, dt * 36 * daytime_rate);
  }
  if (sky) {
    if (daytime) sky->set_daylight(daytime->day_fraction, daytime->sun_direction);
    sky->update(dt);
  }
  if (shadows_enabled_flag && shadowmap && daytime)
    shadowmap->set_light_direction(daytime->shadow_direction[0], daytime->shadow_direction[1],
                                   daytime->shadow_direction[2]);

  // Decided after the transition's step, so in the very update in which it reports done the area
  // already moves again.
  bool area_held = false;
  if (trans) {
    if (trans_done == 0) {
      trans->update(dt);
      if (trans->is_done()) {
        trans_countdown = 5;
        trans_done = 1;
      }
      // A running transition that pauses the world holds the current area's
      // update back; the time of day and the sky above have moved already.
      area_held = trans_done == 0 && trans->pauses_world();
    } else {
      // Still drawn for four more updates after it reported done, dropped in the fifth.
      if (--trans_countdown <= 0) trans.release();
    }
  }
  if (!area_held && cur_area) {
    // A handle of its own: the update may choose another current area, and this one must outlive
    // the call.
    const ref<::area> current = cur_area;
    current->update(listener, dt);
  }
  // Last, so areas closed during the area's update stay listed until it has returned; runs while a
  // transition holds the area too.
  clean_areas();
}

void world::render(rstate* rs, int pass) {
  // Set even for numbers that draw nothing below, such as 7, 9 and 11.
  rs->pass = pass;
  switch (pass) {
    case 0:
    case 2:
      if (sky) sky->render(level(), pass);
      break;
    case 4:
    case 6:
      // The sky is drawn in these passes only while a transition is held, including the updates
      // after it reported done.
      if (sky && trans) sky->render(level(), pass);
      break;
    case 5:
      if (trans) trans->draw(rs, false);
      break;
    case 1:
      // Marks with 1 in the stencil buffer each pixel where a fragment of this pass gets through
      // the depth test.
      glEnable(GL_STENCIL_TEST);
      glStencilFunc(GL_ALWAYS, 1, 1);
      glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
      render_lit(rs, pass);
      glDisable(GL_STENCIL_TEST);
      break;
    case 3:
      // Depth is still tested but not written, so what this pass draws doesn't hide what comes
      // after it. The mask must go back on, as it also blocks clearing the depth buffer.
      glDepthMask(GL_FALSE);
      render_lit(rs, pass);
      glDepthMask(GL_TRUE);
      break;
    case 8:
      render_lit(rs, pass);
      break;
    case 10:
      if (shadows_enabled_flag && shadowmap) {
        // Begin and end stay paired even without a current area. Neither rs->apply nor the lights
        // are used here, unlike in the lit passes.
        shadowmap->begin_depth_pass(*rs);
        if (cur_area) cur_area->render(rs, 10);
        shadowmap->end_depth_pass();
      }
      break;
    case 12:
      glPushMatrix();
      glLoadIdentity();
      // The view is applied as in render_lit, but without daylight or shadows.
      rs->apply();
      if (cur_area) cur_area->render(rs, 12);
      glPopMatrix();
      break;
    default:
      break;
  }
}

void world::render_lit(rstate* rs, int pass) {
  glPushMatrix();
  glLoadIdentity();
  rs->apply();
  // Comes after rs->apply, because GL transforms a light's position by the model-view matrix
  // current when it is set.
  if (daytime) daytime->apply_lights(rs);
  // Kept in a local so that begin_shadowed and end_shadowed stay paired even if the flag changes
  // while the area draws.
  const bool shadowed = shadows_enabled_flag && shadowmap;
  if (shadowed) shadowmap->begin_shadowed();
  if (cur_area) cur_area->render(rs, pass);
  if (shadowed) shadowmap->end_shadowed();
  if (daytime) daytime->disable_lights();
  glPopMatrix();
}
