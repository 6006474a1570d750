/*
 * Lays up to three full-screen colours over the frame, each switched by a flag that init derives
 * from the script's values; update fades mask and flash, and draw blends them in turn.
 */
#include "lenseffect_alphatint.h"

#include <GL/glew.h>

#include <algorithm>

#include "util/luahelp.h"
#include "util/viewport.h"

namespace {

constexpr double flash_period = 1.0 / 60;

}  // namespace

void lenseffect_alphatint::init(lua_State* L) {
  tint = luahelp::table_get_fcolor(L, "tint", fcolor{1, 1, 1, 1});
  mask = luahelp::table_get_fcolor(L, "mask", fcolor{0, 0, 0, 0});
  flash = luahelp::table_get_fcolor(L, "flash", fcolor{0, 0, 0, 0});
  mask_alpha_rate = luahelp::table_get_number(L, "mask_alpha_rate", 0);
  flash_decay = luahelp::table_get_number(L, "flash_decay", 0.95);
  tint_on = tint.r != 1 || tint.g != 1 || tint.b != 1 || tint.a != 1;
  // A mask that starts transparent still counts when it has a rate, or it could never fade in.
  mask_on = mask.a > 0 || mask_alpha_rate != 0;
  flash_on = flash.r != 0 || flash.g != 0 || flash.b != 0 || flash.a != 0;
  flash_timer = flash_period;
}

void lenseffect_alphatint::update(double dt) {
  if (flash_on) {
    // The flash fades by the decay for every 1/60 s, whatever the frame rate.
    flash_timer -= dt;
    const float decay = static_cast<float>(flash_decay);
    // From a fresh timer, a dt of 0.04 leaves about -0.023, so two steps run: at decay 0.95 the
    // flash drops to 0.9025 of its value, and 0.01 s carries over.
    while (flash_timer <= 0) {
      flash_timer += flash_period;
      flash.r *= decay;
      flash.g *= decay;
      flash.b *= decay;
      flash.a *= decay;
    }
  }
  if (mask_on) mask.a = static_cast<float>(std::clamp(mask.a + dt * mask_alpha_rate, 0.0, 1.0));
}

void lenseffect_alphatint::draw() {
  begin_overlay();
  if (tint_on) {
    // Source times destination: 0.5 halves a channel, 1 leaves it.
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    glColor4f(tint.r, tint.g, tint.b, 1);
    draw_viewport_quad();
  }
  if (mask_on) {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(mask.r, mask.g, mask.b, mask.a);
    draw_viewport_quad();
  }
  if (flash_on) {
    glBlendFunc(GL_ONE, GL_ONE);
    glColor4f(flash.r, flash.g, flash.b, 1);
    draw_viewport_quad();
  }
  end_overlay();
}
