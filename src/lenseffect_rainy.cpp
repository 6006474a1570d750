#include "lenseffect_rainy.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "game_rn.h"
#include "util/loader.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/viewport.h"

namespace {

constexpr double half_pi = 1.5707963267948966;
// Far beyond any rain worth drawing; a script's larger count would take the
// frame (or the memory) with it.
constexpr int most_per_kind = 100000;

// A count from the script: negative is none, beyond the limit the limit.
int count_of(lua_State* L, const char* key, int fallback) {
  const int n = luahelp::table_get_int(L, key, fallback);
  if (n > most_per_kind) {
    log_line('!', "lenseffect rainy warning: ", key, " ", n, " is more than ", most_per_kind, "; using ",
             most_per_kind);
    return most_per_kind;
  }
  return std::max(0, n);
}

}  // namespace

void lenseffect_rainy::place(splash& s) {
  s.y = stream.uniform() * view_height;
  s.x = stream.uniform() * view_width;
  s.z = 0;
}

void lenseffect_rainy::init(lua_State* L) {
  stream.seed(static_cast<uint64_t>(game::draw_RN_seed()));
  for (size_t i = 0; i < textures.size(); ++i)
    if (loader_instance)
      textures[i] =
          loader_instance->load_texture("data/shape/rainsplash1_" + std::to_string(i + 1) + ".png", false, true);
  num_drops = count_of(L, "num_drops", 75);
  const int num_splashes = count_of(L, "num_splashes", 15);
  splashes.assign(static_cast<size_t>(num_splashes), splash{});
  for (splash& s : splashes) {
    place(s);
    s.stage = stream.int_below(3);
  }
}

void lenseffect_rainy::update(double) {
  for (splash& s : splashes)
    if (++s.stage > 2) {
      s.stage = 0;
      place(s);
    }
}

void lenseffect_rainy::draw() {
  begin_overlay();

  // Nothing of the streaks is kept: each frame draws new ones, 2 pixels wide,
  // 100 to 300 long, leaning 4.5 to 13.5 degrees with the lower end to the
  // right, fading out toward the top.
  glBegin(GL_QUADS);
  for (int i = 0; i < num_drops; ++i) {
    const double x = stream.uniform() * view_width;
    const double y = stream.uniform() * view_height;
    const double length = 100 * stream.uniform() + 50;
    const double theta = half_pi - (0.1 * stream.uniform() + 0.05) * half_pi;
    const double dx = length * std::cos(theta), dy = length * std::sin(theta);
    glColor4f(1, 1, 1, 0.25f);
    glVertex3d(x + dx, y + dy, 0);
    glVertex3d(x + dx + 2, y + dy, 0);
    glColor4f(1, 1, 1, 0);
    glVertex3d(x - dx + 2, y - dy, 0);
    glVertex3d(x - dx, y - dy, 0);
  }
  glEnd();

  glEnable(GL_TEXTURE_2D);
  glColor4f(1, 1, 1, 0.5f);
  for (int frame = 0; frame < 3; ++frame) {
    // A texture the loader could not load leaves its frame's splashes undrawn.
    if (!textures[frame]) continue;
    glBindTexture(GL_TEXTURE_2D, textures[frame]->gl_name);
    glBegin(GL_QUADS);
    for (const splash& s : splashes) {
      if (s.stage != frame) continue;
      glTexCoord2d(0, 0);
      glVertex3d(s.x - 20, s.y - 20, 0);
      glTexCoord2d(1, 0);
      glVertex3d(s.x + 20, s.y - 20, 0);
      glTexCoord2d(1, 1);
      glVertex3d(s.x + 20, s.y + 20, 0);
      glTexCoord2d(0, 1);
      glVertex3d(s.x - 20, s.y + 20, 0);
    }
    glEnd();
  }
  glDisable(GL_TEXTURE_2D);
  end_overlay();
}
