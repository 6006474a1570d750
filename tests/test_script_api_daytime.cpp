/*
 * Tests the Lua functions for the clock, the daylight, the sky and colours against a world built
 * over images of one or two pixels. The clock, the lights and the sky all hang from the global
 * cur_world, so a test can change them from a chunk and read them back either through Lua or
 * directly. Elapsed game time is in seconds, and both the hour and the day are worked out from it.
 * Log lines are compared through logged, which captures them while its chunk runs.
 */
#include <gtest/gtest.h>

#include <string>

#include "log_capture.h"
#include "script_test_env.h"
#include "shell_flags.h"
#include "util/png_fixture.h"
#include "util/rngen.h"
#include "world.h"

namespace {

// Builds a PNG one pixel high and as wide as the row has entries, by laying the four RGBA bytes of
// each entry end to end.
std::string one_row(const std::vector<std::array<unsigned char, 4>>& row) {
  std::vector<unsigned char> bytes;
  for (const auto& p : row) bytes.insert(bytes.end(), p.begin(), p.end());
  return rgba_png(static_cast<int>(row.size()), 1, bytes);
}

// The game API over a world made as the shell makes it, with daylight that
// is dark at midnight and bright at noon.
class ScriptDaytime : public script_test_env {
 protected:
  void SetUp() override {
    script_test_env::SetUp();
    // The flag is a global that outlives the test, so its value is kept for TearDown to put back.
    saved_shadows_ = shadows_enabled_flag;
    shadows_enabled_flag = false;
    // The images have to be on disk before the world is set up below. Noon is full white in the
    // diffuse light but only 51 / 255 = 0.2 in the ambient one.
    write("data/environment/daylight_diffuse.png", one_row({{0, 0, 0, 255}, {255, 255, 255, 255}}));
    write("data/environment/daylight_ambient.png", one_row({{0, 0, 0, 255}, {51, 51, 51, 255}}));
    write("data/environment/sky_color.png", one_row({{0, 0, 255, 255}}));
    write("data/environment/sky_alpha.png", one_row({{255, 255, 255, 255}}));
    // Holds back what is logged while the world is made, up to the end of SetUp.
    log_capture quiet;
    cur_world = new world;
    cur_world->init(L);
  }
  void TearDown() override {
    // cur_world may already be null here, after a test that deleted it; deleting null does
    // nothing.
    delete cur_world;
    cur_world = nullptr;
    shadows_enabled_flag = saved_shadows_;
    script_test_env::TearDown();
  }
  // What the chunk logged.
  std::string logged(const std::string& chunk) {
    // The capture has to be open before the chunk runs and read before it goes out of scope.
    log_capture log;
    run(chunk);
    return log.text();
  }
  bool saved_shadows_ = true;
};

TEST_F(ScriptDaytime, ElevenGlobalsAreRegistered) {
  for (const char* name :
       {"get_daytime_hour", "advance_daytime_hour", "set_daytime_rate", "get_game_elapsed", "set_game_elapsed",
        "get_game_day", "get_color_swatch", "darken_sky", "set_sky_wind", "set_sky_color_images", "hex_to_rgb"})
    EXPECT_EQ(eval("type(" + std::string(name) + ")"), "function") << name;
}

TEST_F(ScriptDaytime, ClockHourAndDay) {
  // 90000 s is a day of 86400 s and 3600 s more: hour 1 of day 1. Negative times are cut towards
  // zero and keep their sign, so -90000 is hour -1 of day -1, not hour 23 of day -2. A call
  // without an argument sets noon, 43200 s, or advances by nothing. The saturated day comes from
  // the lowest 32-bit integer: -2147483648 / 86400 is -24855.1, cut to -24855.
  const struct {
    const char* chunk;
    const char* hour;
    const char* day;
    const char* elapsed;
  } cases[] = {
      {"set_game_elapsed(43200) advance_daytime_hour(0)", "12", "0", "43200"},
      {"set_game_elapsed(43200) advance_daytime_hour(0) advance_daytime_hour(12)", "0", "1", "86400"},
      {"set_game_elapsed(0) advance_daytime_hour(-1)", "-1", "0", "-3600"},
      {"set_game_elapsed(100.5)", "0.027916666666667", "0", "100.5"},
      {"set_game_elapsed(90000)", "1", "1", "90000"},
      {"set_game_elapsed(-90000)", "-1", "-1", "-90000"},
      {"set_game_elapsed(5) set_game_elapsed()", "12", "0", "43200"},
      {"set_game_elapsed(0) advance_daytime_hour()", "0", "0", "0"},
      // Beyond 32 bits the day count saturates instead of wrapping.
      {"set_game_elapsed(-1e300)", "-0", "-24855", "-1e+300"},
  };
  // Each chunk begins by setting the elapsed time, so no case depends on the one before.
  for (const auto& c : cases) {
    run(c.chunk);
    EXPECT_EQ(eval("get_daytime_hour()"), c.hour) << c.chunk;
    EXPECT_EQ(eval("get_game_day()"), c.day) << c.chunk;
    EXPECT_EQ(eval("get_game_elapsed()"), c.elapsed) << c.chunk;
  }
  // NaN has no day to cut to and counts as day 0.
  run("set_game_elapsed(0 / 0)");
  EXPECT_EQ(eval("get_game_day()"), "0");
}

TEST_F(ScriptDaytime, TheDayAdvancesAtItsRateAndTheLightsFollow) {
  run("set_game_elapsed(0)");
  EXPECT_TRUE(cur_world->daytime->lamp_flag);
  const float night = cur_world->daytime->sun_diffuse.r;
  run("set_daytime_rate(2)");
  EXPECT_EQ(cur_world->daytime_rate, 2);
  // Twelve hours of the day at 36 times the frame time, twice as fast.
  for (int i = 0; i < 60; ++i) cur_world->update(nullptr, 10);
  // 60 updates of 10 s make 600 s; times 36 and the rate of 2 that is 43200 s, which is noon and
  // half the day.
  EXPECT_EQ(eval("get_daytime_hour()"), "12");
  EXPECT_FALSE(cur_world->daytime->lamp_flag);
  EXPECT_GT(cur_world->daytime->sun_diffuse.r, night);
  EXPECT_EQ(cur_world->sky->day_fraction, 0.5);
  run("set_daytime_rate()");
  EXPECT_EQ(cur_world->daytime_rate, 1);
  // Advancing jumps the clock and the light at once, whatever the rate.
  run("advance_daytime_hour(12)");
  // Noon plus 12 hours is 86400 s, so the hour is back at 0, and the lamps are lit without an
  // update in between.
  EXPECT_EQ(eval("get_daytime_hour()"), "0");
  EXPECT_TRUE(cur_world->daytime->lamp_flag);
}

TEST_F(ScriptDaytime, SkyWindAndDarkening) {
  // Arguments left out count as 0, except the last one, the bias, which falls back to 0.5.
  run("set_sky_wind()");
  sky& s = *cur_world->sky;
  EXPECT_EQ((std::array<double, 6>{s.wind[0], s.wind[1], s.wind[2], s.noise_scale, s.morph_rate, s.bias}),
            (std::array<double, 6>{0, 0, 0, 0, 0, 0.5}));
  run("set_sky_wind(0.1, -0.2, 0.3, 0.5, 0.01, 0.75)");
  EXPECT_EQ((std::array<double, 6>{s.wind[0], s.wind[1], s.wind[2], s.noise_scale, s.morph_rate, s.bias}),
            (std::array<double, 6>{0.1, -0.2, 0.3, 0.5, 0.01, 0.75}));
  // The amount comes first, then red, green and blue; the colour's alpha stays 0. The script's
  // doubles are stored as floats, hence the float literals in the comparison.
  run("darken_sky(0.5, 1, 0.25, 0.1)");
  EXPECT_EQ(s.darken_amount, 0.5);
  EXPECT_EQ((std::array<float, 4>{s.darken_color.r, s.darken_color.g, s.darken_color.b, s.darken_color.a}),
            (std::array<float, 4>{1, 0.25f, 0.1f, 0}));
  run("darken_sky()");
  EXPECT_EQ(s.darken_amount, 0);
}

TEST_F(ScriptDaytime, SkyColourImagesByNameOrDefault) {
  write("data/dusk_color.png", one_row({{255, 0, 0, 255}}));
  write("data/dusk_alpha.png", one_row({{128, 0, 0, 255}}));
  EXPECT_EQ(logged("set_sky_color_images('data/dusk_color.png', 'data/dusk_alpha.png')"), "");
  sky& s = *cur_world->sky;
  // Relies on a repeated load of a path comparing equal to the image the sky holds.
  EXPECT_EQ(s.color_image, loader_.load_image("data/dusk_color.png"));
  EXPECT_EQ(s.alpha_image, loader_.load_image("data/dusk_alpha.png"));
  EXPECT_EQ(logged("set_sky_color_images()"), "");
  EXPECT_EQ(s.color_image, loader_.load_image("data/environment/sky_color.png"));
  EXPECT_EQ(s.alpha_image, loader_.load_image("data/environment/sky_alpha.png"));
  // Only the colour image is named, so the alpha image falls back to its default and draws no
  // warning. The colour image that failed to load leaves the sky with none, not with the previous
  // one.
  const std::string text = logged("set_sky_color_images('data/none.png')");
  EXPECT_NE(text.find("! sky init warning: couldn't load sky color image\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("alpha"), std::string::npos) << text;
  EXPECT_FALSE(s.color_image);

  // The world stays and only its sky goes, so the lines must name the sky as missing.
  cur_world->sky.release();
  EXPECT_EQ(logged("set_sky_color_images()"), "* script set sky color images fatal: no current sky\n");
  EXPECT_EQ(logged("darken_sky(1)"), "* script darken sky fatal: no current sky\n");
}

TEST_F(ScriptDaytime, ColourSwatchFollowsTheScriptStream) {
  // The red value tells the pixels apart: pixel i, counted row by row, has red i * 16. Green and
  // blue are the same everywhere.
  std::vector<unsigned char> pixels;
  for (int i = 0; i < 16; ++i) pixels.insert(pixels.end(), {static_cast<unsigned char>(i * 16), 7, 9, 255});
  write("data/swatch.png", rgba_png(4, 4, pixels));
  run(R"(
    local function pick() local c = get_color_swatch('data/swatch.png') return c[1] .. ',' .. c[2] .. ',' .. c[3] .. ',' .. #c end
    RN_push_stream(42) first = pick() .. ';' .. pick() RN_pop_stream()
    RN_push_stream(42) again = pick() .. ';' .. pick() RN_pop_stream()
    RN_push_stream(43) other = pick() .. ';' .. pick() .. ';' .. pick() RN_pop_stream())");
  // Pushing the same seed again must repeat both picks.
  EXPECT_EQ(eval("first"), eval("again"));
  EXPECT_NE(eval("first"), eval("other"));
  // Column first, then row, from the stream the script seeded.
  run("RN_push_stream(42) reds = {get_color_swatch('data/swatch.png')[1], get_color_swatch('data/swatch.png')[1]} "
      "RN_pop_stream()");
  // Draws the same numbers in C++ that the swatch drew in Lua. The declarators below are evaluated
  // from left to right, so x comes before y, as in the handler. With x = 1 and y = 2 the pixel is
  // 2 * 4 + 1 = 9 and its red 144 / 255, about 0.565.
  rngen replay;
  replay.seed(42);
  for (int k = 1; k <= 2; ++k) {
    const int x = replay.int_below(4), y = replay.int_below(4);
    EXPECT_NEAR(std::stod(eval("reds[" + std::to_string(k) + "]")), (y * 4 + x) * 16 / 255.0, 1e-6) << x << ", " << y;
  }
  // Green is 7 / 255 = 0.02745098, so channels are scaled to the range 0 to 1. The 3 after the
  // last comma is the table's length: the alpha is not returned.
  EXPECT_NE(eval("first").find(",0.02745098"), std::string::npos) << eval("first");
  EXPECT_NE(eval("first").find(",3;"), std::string::npos) << eval("first");

  // A missing image: a fatal line, no result and no draw of the stream.
  std::string text = logged(R"(
    RN_push_stream(42) missing = select('#', get_color_swatch('data/none.png')) after = RN() RN_pop_stream()
    RN_push_stream(42) fresh = RN() RN_pop_stream())");
  EXPECT_NE(text.find("* script get color swatch fatal: couldn't load image ``data/none.png''\n"), std::string::npos)
      << text;
  EXPECT_EQ(eval("missing"), "0");
  // Equal first numbers after the same seed show that the failed call took nothing from the
  // stream.
  EXPECT_EQ(eval("after"), eval("fresh"));
}

TEST_F(ScriptDaytime, HexToRgb) {
  // Six digits give an alpha of 1, eight carry their own in the last pair: 80 is 128 / 255 =
  // 0.50196. Upper and lower case both work. The other lengths tried here give a warning and four
  // zeros, so a script can still index all four channels.
  const struct {
    const char* text;
    const char* rgba;
    bool warns;
  } cases[] = {{"ff8000", "1,0.50196081399918,0,1", false},
               {"FF800080", "1,0.50196081399918,0,0.50196081399918", false},
               {"fff", "0,0,0,0", true},
               {"", "0,0,0,0", true}};
  for (const auto& c : cases) {
    const std::string text =
        logged(std::string("local t = hex_to_rgb('") + c.text + "') result = table.concat(t, ',') .. '/' .. #t");
    EXPECT_EQ(eval("result"), std::string(c.rgba) + "/4") << c.text;
    EXPECT_EQ(text, c.warns ? std::string("! luahelp table getfcolor warning: improperly formatted color string ``") +
                                  c.text + "''\n"
                            : "")
        << c.text;
  }
}

TEST_F(ScriptDaytime, WithoutAWorldTheHandlersRefuse) {
  delete cur_world;
  cur_world = nullptr;
  const struct {
    const char* call;
    const char* line;
  } cases[] = {
      {"get_daytime_hour()", "* script get daytime hour fatal: no current world\n"},
      {"get_game_elapsed()", "* script get game elapsed fatal: no current world\n"},
      {"get_game_day()", "* script get game day fatal: no current world\n"},
      {"set_game_elapsed(5)", "* script set game elapsed fatal: no current world\n"},
      {"set_daytime_rate(2)", "* script set daytime rate fatal: no current world\n"},
      {"advance_daytime_hour(1)", "* script advance daytime hour fatal: no current world\n"},
      {"darken_sky(1, 1, 1, 1)", "* script darken sky fatal: no current world\n"},
      {"set_sky_wind(1)", "* script set sky wind fatal: no current world\n"},
      {"set_sky_color_images('a', 'b')", "* script set sky color images fatal: no current world\n"},
  };
  for (const auto& c : cases) {
    // The getters too must return no value at all, not nil or 0, which is why the values are
    // counted with select.
    EXPECT_EQ(logged(std::string("n = select('#', ") + c.call + ")"), c.line) << c.call;
    EXPECT_EQ(eval("n"), "0") << c.call;
  }
  // The two that need no world still work.
  EXPECT_EQ(eval("hex_to_rgb('000000')[4]"), "1");
}

TEST_F(ScriptDaytime, BadArgumentsRaiseLuaErrors) {
  // Lua would accept a string that reads as a number, but noon does not; a table converts to
  // neither a number nor a string.
  EXPECT_NE(run_error("set_game_elapsed('noon')").find("bad argument #1"), std::string::npos);
  EXPECT_NE(run_error("darken_sky(1, {})").find("bad argument #2"), std::string::npos);
  EXPECT_NE(run_error("hex_to_rgb({})").find("bad argument #1"), std::string::npos);
}

}  // namespace
