/*
 * Builds renderables from Lua tables and checks what the factory refuses, how a child is read from
 * a key, how the radius follows from the box, and that a Lua error midway leaves no object behind.
 * The last test feeds odd values to many kinds, then updates, draws and measures whatever was
 * built. Failures are read from the captured log or from the message of the raised Lua error.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "log_capture.h"
#include "renderable_test_env.h"
#include "util/tracer.h"

namespace {

using Renderable = renderable_test;

// The type is matched with its case, so 'Cube' is unknown. A number is read as its text, and a
// missing type as an empty string, which the message shows between the quotes.
TEST_F(Renderable, TheFactoryRefusesWhatItCannotBuild) {
  struct {
    const char* value;
    const char* line;
  } cases[] = {
      {"5", "* generate renderable fatal: not a table\n"},
      {"{}", "* generate renderable fatal: unknown renderable type ``''\n"},
      {"{type = 12}", "* generate renderable fatal: unknown renderable type ``12''\n"},
      {"{type = 'Cube'}", "* generate renderable fatal: unknown renderable type ``Cube''\n"},
  };
  for (const auto& c : cases) {
    log_capture log;
    EXPECT_FALSE(build(c.value)) << c.value;
    EXPECT_EQ(log.text(), c.line) << c.value;
  }
}

TEST_F(Renderable, NoneDrawsNothingAndHasNoRadius) {
  log_capture log;
  ref<renderable> r = build("{type = 'none'}");
  ASSERT_TRUE(r);
  EXPECT_EQ(log.text(), "");
  EXPECT_EQ(get_renderable_radius(*r), 0);
  draw(*r, 1);
  EXPECT_FALSE(lit(at(0, 0)));
}

TEST_F(Renderable, AChildFromAKeyIsBuiltOrReported) {
  lua.push("{base = {type = 'none'}, other = 3}");
  const int top = lua_gettop(lua.L);
  log_capture log;
  EXPECT_TRUE(generate_renderable_from_table(lua.L, "base", false));
  // With true as the last argument a missing key yields an empty handle and no message. A value of
  // the wrong type, below, is reported.
  EXPECT_FALSE(generate_renderable_from_table(lua.L, "missing", true));
  EXPECT_EQ(log.take(), "");
  EXPECT_FALSE(generate_renderable_from_table(lua.L, "other", false));
  EXPECT_EQ(log.take(), "! generate renderable from table: element ``other'' is not a table\n");
  // Successful or not, each call must leave the Lua stack at the height it found.
  EXPECT_EQ(lua_gettop(lua.L), top);
}

TEST_F(Renderable, TheRadiusIsTheLongerCornerNotTheHalfDiagonal) {
  ref<renderable> r = build("{type = 'unbound', ulc_x = -1, ulc_y = -2, ulc_z = -2, brc_x = 2, brc_y = 0, brc_z = 0}");
  // The corner (-1, -2, -2) is 3 from the origin and (2, 0, 0) is 2, so the radius is 3. Half the
  // diagonal would be sqrt(17) / 2, about 2.06, too short for a sphere around the origin.
  EXPECT_DOUBLE_EQ(get_renderable_radius(*r), 3);
  // The empty box is never culled.
  EXPECT_NEAR(get_renderable_radius(*build("{type = 'union'}")), 5.894e38, 0.001e38);
}

// A Lua error inside lua_init (the transform's number check) reaches the
// script that asked, and neither the half-built renderable nor the child it
// had already built stays behind.
TEST_F(Renderable, ALuaErrorInsideLuaInitReleasesWhatWasBuilt) {
  // Closed first so that counts from earlier tests do not enter, and closed again at the end for
  // the tests that follow.
  tracer::close();
  for (const char* name : {"renderable", "renderable_transform", "renderable_cube"}) tracer::enable(name);
  const std::string error =
      build_error("{type = 'transform', base = {type = 'cube'}, transform = {data = {{1, 0, 0, 0}, {0, 1, 'x', 0}}}}");
  EXPECT_NE(error.find("number expected"), std::string::npos) << error;
  EXPECT_EQ(tracer::count("renderable"), 0);
  EXPECT_EQ(tracer::count("renderable_transform"), 0);
  EXPECT_EQ(tracer::count("renderable_cube"), 0);
  tracer::close();
}

}  // namespace

namespace {

// Every key a kind reads, given values of every other type: the kind is
// built or refused with a script error, and it updates and draws safely.
TEST_F(Renderable, OddValuesAtAnyKeyAreHandledSafely) {
  const struct {
    const char* type;
    std::vector<const char*> keys;
  } kinds[] = {
      {"union", {"renderables"}},
      {"sequence", {"steps", "noloop_flag"}},
      {"transform", {"base", "transform"}},
      {"billboard", {"base"}},
      {"unbound", {"base", "ulc_x", "unpick_flag"}},
      {"compile", {"base"}},
      {"physics", {"base", "shadow_alpha", "fixed_face_angle", "transparent_flag"}},
      {"sway", {"base", "seed", "mass", "max_distance"}},
      {"animate",
       {"base", "seed", "mode", "slider_axis", "switcher_state", "blinker_renderable", "jumper_clip",
        "spinner_axis_x"}},
      {"cube", {"texture", "seed", "radius_x", "color", "cube_texture_mode", "skip_faces", "texcoord_scale"}},
      {"multicube", {"texture", "seed", "cubes", "texture_scale_factor"}},
      {"picture", {"texture", "scale_x", "color", "loft"}},
      {"text", {"font", "text", "scale_x"}},
  };
  const char* values[] = {
      "true",     "'x'",     "'5'", "7", "-1e308", "0/0", "{}", "{1, 'a', {}, false}", "{type = 'cube'}",
      "{{}, {}}", "'ff00ff'"};
  const char* modes[] = {"'slider'", "'jumper'", "'switcher'", "'blinker'", "'bouncer'"};
  particle body;
  log_capture quiet;
  int built = 0;
  for (const auto& kind : kinds)
    for (const char* key : kind.keys)
      for (const char* value : values) {
        std::string table = std::string("{type = '") + kind.type + "', " + key + " = " + value;
        // The length of the key picks the mode: blinker_renderable has 18 characters, and 18 % 5
        // is 3, the blinker.
        if (std::string(kind.type) == "animate") table += std::string(", mode = ") + modes[std::strlen(key) % 5];
        table += "}";
        const std::string error = build_error(table);
        if (!error.empty()) {
          // Only the transform's matrix is checked by Lua itself.
          EXPECT_STREQ(kind.type, "transform") << table << ": " << error;
          continue;
        }
        ref<renderable> r = build(table);
        ASSERT_TRUE(r) << table;
        ++built;
        // Updates run with a body and then with none and a zero step; pass 3 below is also drawn
        // without a body.
        for (int i = 0; i < 3; ++i) r->update(&body, 0.1);
        r->update(nullptr, 0);
        for (int pass : {1, 3, 10, 12}) draw(*r, pass, pass == 3 ? nullptr : &body);
        box b(*r);
        get_renderable_radius(*r);
      }
  // 44 keys times 11 values make 484 tables. Only the 22 for the transform may be refused, so at
  // least 462 are built.
  EXPECT_GT(built, 450);
  // GL keeps an error until it is read, so one check at the end covers the draws of the whole
  // loop.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
