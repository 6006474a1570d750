// Script API: the clock and its daylight, the sky's wind, darkening and
// images, and colours from images and hex text.
#include <cmath>
#include <cstdint>
#include <limits>
#include <lua.hpp>

#include "game.h"
#include "game_rn.h"
#include "script_api.h"
#include "util/loader.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/rngen.h"
#include "world.h"

namespace game {

namespace {

// One of the world's parts (its time of day, its sky), or null after a '*' line.
template <typename T>
T* world_part(const char* handler, ref<T> world::*part, const char* part_name) {
  world* w = current_world(handler);
  if (!w) return nullptr;
  // The member pointer picks which part to test, so this one body serves both the clock and the
  // sky. The ref is tested before get() so that a world lacking that part ends in a log line
  // rather than a null pointer in the handler.
  if (!(w->*part)) {
    log_line('*', "script ", handler, " fatal: no current ", part_name);
    return nullptr;
  }
  // A raw pointer without ownership: the world's own ref keeps the part, so handlers use the
  // pointer within their call and don't store it.
  return (w->*part).get();
}

::daytime* world_daytime(const char* handler) { return world_part(handler, &world::daytime, "daytime"); }

::sky* world_sky(const char* handler) { return world_part(handler, &world::sky, "sky"); }

// Whole seconds as a 32-bit integer, truncated toward zero and saturated; NaN gives 0.
int32_t whole_seconds(long double seconds) {
  // NaN has to be caught first: both range tests below are false for it, and it would reach the
  // cast, which is undefined for NaN.
  if (std::isnan(seconds)) return 0;
  // The bounds are tested before the cast because converting an out-of-range floating value to an
  // integer is undefined. So 3000000000 gives 2147483647, and -1.9 passes both tests and becomes
  // -1.
  if (seconds <= std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (seconds >= std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(seconds);
}

// Leaves one new array table on top of the stack, so a caller returns 1 straight after it.
void push_color(lua_State* L, const float* channels, int n) {
  lua_createtable(L, n, 0);
  for (int i = 0; i < n; ++i) {
    lua_pushnumber(L, channels[i]);
    // The table is at -2 while the number sits above it; lua_rawseti pops the number, so each
    // round starts with the table on top again. Lua arrays count from 1, hence i + 1.
    lua_rawseti(L, -2, i + 1);
  }
}

}  // namespace

int script_get_daytime_hour(lua_State* L) {
  ::daytime* d = world_daytime("get daytime hour");
  // Without a daytime the handler returns no values, which a script reads as nil.
  if (!d) return 0;
  lua_pushnumber(L, d->hour);
  return 1;
}

int script_get_game_elapsed(lua_State* L) {
  ::daytime* d = world_daytime("get game elapsed");
  if (!d) return 0;
  lua_pushnumber(L, static_cast<double>(d->clock));
  return 1;
}

int script_get_game_day(lua_State* L) {
  ::daytime* d = world_daytime("get game day");
  if (!d) return 0;
  // Integer division by the 86400 seconds of a day, so days count from 0: 43200 gives 0, 86400
  // gives 1 and 200000 gives 2. Saturation in whole_seconds caps the result at 24855.
  lua_pushnumber(L, whole_seconds(d->clock) / 86400);
  return 1;
}

int script_set_game_elapsed(lua_State* L) {
  // The fallback 43200 is half of 86400, the middle of day 0.
  const double seconds = arg_number(L, 1, 43200);
  ::daytime* d = world_daytime("set game elapsed");
  if (d) d->init(seconds);
  return 0;
}

int script_set_daytime_rate(lua_State* L) {
  const double rate = arg_number(L, 1, 1);
  // The rate is set through the world, not its daytime, so this handler needs only a current world
  // and skips world_daytime.
  world* w = current_world("set daytime rate");
  if (w) w->set_daytime_rate(rate);
  return 0;
}

int script_advance_daytime_hour(lua_State* L) {
  // Given in hours and passed to update in seconds: 1.5 becomes 5400.
  const double hours = arg_number(L, 1, 0);
  ::daytime* d = world_daytime("advance daytime hour");
  // The offsets of the current area; the world has none yet.
  if (d) d->update(0, 0, 0, hours * 60 * 60);
  return 0;
}

int script_darken_sky(lua_State* L) {
  const double amount = arg_number(L, 1);
  // Braces reject narrowing from double to float, hence the casts. Scripts pass three channels;
  // the fourth is fixed at 0.
  const fcolor color{static_cast<float>(arg_number(L, 2)), static_cast<float>(arg_number(L, 3)),
                     static_cast<float>(arg_number(L, 4)), 0};
  ::sky* s = world_sky("darken sky");
  if (s) s->darken(amount, color);
  return 0;
}

int script_set_sky_wind(lua_State* L) {
  const vecco<double, 3> wind{{arg_number(L, 1), arg_number(L, 2), arg_number(L, 3)}};
  const double noise_scale = arg_number(L, 4), morph_rate = arg_number(L, 5), bias = arg_number(L, 6, 0.5);
  ::sky* s = world_sky("set sky wind");
  if (s) s->set_wind(wind, noise_scale, morph_rate, bias);
  return 0;
}

int script_set_sky_color_images(lua_State* L) {
  const std::string color = arg_string(L, 1), alpha = arg_string(L, 2);
  ::sky* s = world_sky("set sky color images");
  if (s) s->set_color_images(color, alpha);
  return 0;
}

int script_get_color_swatch(lua_State* L) {
  const std::string name = arg_string(L, 1);
  // A missing loader yields an empty ref, so it ends in the same log line as an image that fails
  // to load.
  ref<image> img = loader_instance ? loader_instance->load_image(name) : ref<image>();
  if (!img) {
    log_line('*', "script get color swatch fatal: couldn't load image ``", name, "''");
    return 0;
  }
  // Each call samples one random pixel, so repeated calls for the same image can give different
  // colours.
  const int x = RN->int_below(img->width);
  const int y = RN->int_below(img->height);
  const vecco<float, 4> pixel = img->get_pixel(x, y);
  // Only the first three of the pixel's four channels go to the script.
  push_color(L, pixel.v, 3);
  return 1;
}

int script_hex_to_rgb(lua_State* L) {
  const fcolor c = luahelp::parse_fcolor(arg_string(L, 1));
  // push_color needs adjacent floats, so the fields are copied into an array. The script gets four
  // entries, with alpha last.
  const float channels[4] = {c.r, c.g, c.b, c.a};
  push_color(L, channels, 4);
  return 1;
}

void register_script_api_daytime(lua_State* L) {
  // The null pair ends the list, as register_globals is given no count; new handlers go above it.
  static const luaL_Reg functions[] = {
      {"get_daytime_hour", script_get_daytime_hour},
      {"advance_daytime_hour", script_advance_daytime_hour},
      {"set_daytime_rate", script_set_daytime_rate},
      {"get_game_elapsed", script_get_game_elapsed},
      {"set_game_elapsed", script_set_game_elapsed},
      {"get_game_day", script_get_game_day},
      {"get_color_swatch", script_get_color_swatch},
      {"darken_sky", script_darken_sky},
      {"set_sky_wind", script_set_sky_wind},
      {"set_sky_color_images", script_set_sky_color_images},
      {"hex_to_rgb", script_hex_to_rgb},
      {nullptr, nullptr},
  };
  register_globals(L, functions);
}

}  // namespace game
