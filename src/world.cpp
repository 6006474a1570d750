#include "world.h"

#include <GL/glew.h>

#include <cassert>
#include <sstream>
#include <vector>

#include "folders.h"
#include "shell_flags.h"
#include "util/loader.h"
#include "util/log.h"
#include "util/ofstream_atomic.h"

world* cur_world = nullptr;

world::world() { assert(0 == cur_world); }

world::~world() {
  if (open_flag) {
    log_line('-', "world dtor: open flag is set, so closing");
    close();
  }
  shadowmap.release();
  gateway_map.edges.clear();
  gateway_map.nodes.clear();
  trans.release();
  sky.release();
  daytime.release();
}

void world::init(lua_State* L) {
  lua = L;
  daytime = ref<::daytime>(new ::daytime);
  daytime->init(43200.0);
  daytime_rate = 1.0;
  sky = ref<::sky>(new ::sky);
  sky->init();
  trans_done = 0;
  trans_countdown = 0;
  if (shadows_enabled_flag) {
    shadowmap = ref<::shadowmap>(new ::shadowmap);
    shadowmap->init(256, 256);
  }
}

void world::open() {
  log_line('-', "world open: loading gateways");
  std::vector<char> bytes;
  // A missing file reads as no bytes: a world without gateways.
  if (loader_instance) loader_instance->read(bytes, get_world_prefix() + "gateways.dat");
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  gateway_map.load(in);
  open_flag = true;
}

int world::save() {
  log_line('-', "world save: saving gateways");
  ofstream_atomic out(get_world_prefix() + "gateways.dat", std::ios::out | std::ios::binary);
  gateway_map.save(out);
  out.close();
  return out.fail() ? -1 : 0;
}

void world::close() {
  log_line('-', "world close: closing all areas");
  log_line('-', "world close: clearing areas");
  log_line('-', "world close: clearing current area");
  open_flag = false;
}

void world::set_trans(const ref<::trans>& t) {
  trans = t;
  trans_done = 0;
}

bool world::is_trans() const { return trans && trans_done == 0; }

void world::set_daytime_rate(double rate) { daytime_rate = rate; }

void world::update(sstate*, double dt) {
  if (daytime) daytime->update(level(), 0, 0, dt * 36 * daytime_rate);
  if (sky) {
    if (daytime) sky->set_daylight(daytime->day_fraction, daytime->sun_direction);
    sky->update(dt);
  }
  if (shadows_enabled_flag && shadowmap && daytime)
    shadowmap->set_light_direction(daytime->shadow_direction[0], daytime->shadow_direction[1],
                                   daytime->shadow_direction[2]);

  if (trans) {
    if (trans_done == 0) {
      trans->update(dt);
      if (trans->is_done()) {
        trans_countdown = 5;
        trans_done = 1;
      }
      // A running transition that pauses the world holds the current area's
      // update back; the time of day and the sky above have moved already.
    } else {
      // Still drawn for four more updates after it reported done, dropped in the fifth.
      if (--trans_countdown <= 0) trans.release();
    }
  }
}

void world::render(rstate* rs, int pass) {
  rs->pass = pass;
  switch (pass) {
    case 0:
    case 2:
      if (sky) sky->render(level(), pass);
      break;
    case 4:
    case 6:
      if (sky && trans) sky->render(level(), pass);
      break;
    case 5:
      if (trans) trans->draw(rs, false);
      break;
    case 1:
      glEnable(GL_STENCIL_TEST);
      glStencilFunc(GL_ALWAYS, 1, 1);
      glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
      render_lit(rs, pass);
      glDisable(GL_STENCIL_TEST);
      break;
    case 3:
      glDepthMask(GL_FALSE);
      render_lit(rs, pass);
      glDepthMask(GL_TRUE);
      break;
    case 8:
      render_lit(rs, pass);
      break;
    case 10:
      if (shadows_enabled_flag && shadowmap) {
        shadowmap->begin_depth_pass(*rs);
        shadowmap->end_depth_pass();
      }
      break;
    case 12:
      glPushMatrix();
      glLoadIdentity();
      rs->apply();
      glPopMatrix();
      break;
    default:
      break;
  }
}

void world::render_lit(rstate* rs, int) {
  glPushMatrix();
  glLoadIdentity();
  rs->apply();
  if (daytime) daytime->apply_lights(rs);
  const bool shadowed = shadows_enabled_flag && shadowmap;
  if (shadowed) shadowmap->begin_shadowed();
  if (shadowed) shadowmap->end_shadowed();
  if (daytime) daytime->disable_lights();
  glPopMatrix();
}
