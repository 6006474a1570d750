// The lens effects: the factory, each kind's own arithmetic, and each drawn
// over a known frame in a 64 x 64 window, read back at a few pixels.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "environment_fixture.h"
#include "lenseffect.h"
#include "lenseffect_alphatint.h"
#include "lenseffect_blink.h"
#include "lenseffect_rainy.h"
#include "lenseffect_wavy.h"
#include "log_capture.h"
#include "lua_test_state.h"
#include "scene_window.h"
#include "util/shadowmap.h"
#include "util/viewport.h"

namespace {

// Evaluates the Lua text, hands the value on top of the stack to the factory and pops it again, so
// the stack is level afterwards. When the factory refuses the value, the result is an empty ref,
// so callers that go on to use the effect rely on a table that is known to build.
template <typename Kind = lenseffect>
ref<lenseffect> build(lua_test_state& lua, const std::string& table) {
  lua.push(table);
  ref<lenseffect> effect = generate_lenseffect(lua.L);
  lua_pop(lua.L, 1);
  return effect;
}

TEST(LensEffectFactory, BuildsEachKindWithItsOrder) {
  lua_test_state lua;
  environment_folder env;  // the rain's textures are missing here, which it survives
  log_capture quiet;
  struct kind_case {
    const char* type;
    double order;
  } cases[] = {{"none", 0.0}, {"wavy", 0.1}, {"blink", 0.2}, {"alphatint", 0.3}, {"rainy", 0.0}};
  // Comparing the doubles exactly works because the orders are plain constants handed back without
  // arithmetic. "none" and "rainy" share 0.0, so the order alone does not tell the kinds apart.
  for (const kind_case& k : cases) {
    ref<lenseffect> e = build(lua, std::string("{type = '") + k.type + "'}");
    ASSERT_TRUE(e) << k.type;
    EXPECT_EQ(e->order(), k.order) << k.type;
  }
  // The temporary ref lives until the end of the full expression, so the raw pointer from get() is
  // valid for the cast but must not be kept.
  EXPECT_TRUE(dynamic_cast<lenseffect_wavy*>(build(lua, "{type = 'wavy'}").get()));
  EXPECT_TRUE(dynamic_cast<lenseffect_rainy*>(build(lua, "{type = 'rainy'}").get()));
  EXPECT_EQ(lua_gettop(lua.L), 0);
}

TEST(LensEffectFactory, RefusesWhatItCannotBuild) {
  lua_test_state lua;
  struct refusal {
    const char* value;
    const char* line;
  } cases[] = {
      {"12", "* generate lenseffect fatal: not a table\n"},
      {"{type = 'fog'}", "* generate lenseffect fatal: unknown type ``fog''\n"},
      {"{}", "* generate lenseffect fatal: unknown type ``''\n"},
      {"{type = 'Wavy'}", "* generate lenseffect fatal: unknown type ``Wavy''\n"},
  };
  // A new capture for each case keeps the comparison exact: one refusal must log its one line and
  // nothing else. Type names are case-sensitive, and a missing type is reported as an empty name.
  for (const refusal& r : cases) {
    log_capture log;
    EXPECT_FALSE(build(lua, r.value)) << r.value;
    EXPECT_EQ(log.text(), r.line);
  }
}

TEST(LensEffectAlphaTint, FlashFadesPerSixtiethWhateverTheSteps) {
  lua_test_state lua;
  ref<lenseffect> one = build(lua, "{type = 'alphatint', flash = 'ffffffff', flash_decay = 0.5}");
  ref<lenseffect> two = build(lua, "{type = 'alphatint', flash = 'ffffffff', flash_decay = 0.5}");
  // The decay is a factor per sixtieth of a second. One step of 1/30 gives 0.5^2 = 0.25, and two
  // steps of 1/60 give 0.5 * 0.5 = 0.25, so the fade does not depend on the frame rate. Alpha
  // fades together with the colour.
  one->update(1.0 / 30);
  two->update(1.0 / 60);
  two->update(1.0 / 60);
  for (const ref<lenseffect>& e : {one, two}) {
    const fcolor& f = dynamic_cast<lenseffect_alphatint&>(*e).flash;
    EXPECT_FLOAT_EQ(f.r, 0.25f);
    EXPECT_FLOAT_EQ(f.a, 0.25f);
  }
}

TEST(LensEffectAlphaTint, MaskFadesInAndStaysAndTheFlagsFollowTheKeys) {
  lua_test_state lua;
  ref<lenseffect> e = build(lua, "{type = 'alphatint', mask_alpha_rate = 0.5}");
  auto& tint = dynamic_cast<lenseffect_alphatint&>(*e);
  // The rate key alone switches the mask on; no mask colour was given.
  EXPECT_TRUE(tint.mask_on);
  // Ten updates of 0.2 make two seconds, enough at rate 0.5 to bring the alpha to 1. The further
  // second below must not carry it past 1.
  for (int i = 0; i < 10; ++i) tint.update(0.2);
  EXPECT_FLOAT_EQ(tint.mask.a, 1.0f);
  tint.update(1);
  EXPECT_FLOAT_EQ(tint.mask.a, 1.0f);

  // Each of the three layers is switched on by its own keys only, and a single component such as
  // flash_a is enough. A table without such keys leaves all three off.
  struct flags_case {
    const char* table;
    bool tint_on, mask_on, flash_on;
  } cases[] = {
      {"{type = 'alphatint'}", false, false, false},
      {"{type = 'alphatint', tint = 'ffffff80'}", true, false, false},
      {"{type = 'alphatint', mask = '00000001'}", false, true, false},
      {"{type = 'alphatint', flash_a = 0.1}", false, false, true},
  };
  for (const flags_case& c : cases) {
    const ref<lenseffect> e = build(lua, c.table);
    auto& t = dynamic_cast<lenseffect_alphatint&>(*e);
    EXPECT_EQ(t.tint_on, c.tint_on) << c.table;
    EXPECT_EQ(t.mask_on, c.mask_on) << c.table;
    EXPECT_EQ(t.flash_on, c.flash_on) << c.table;
  }
}

TEST(LensEffectBlink, HeldShutThenBlinking) {
  lua_test_state lua;
  ref<lenseffect> e = build(lua, "{type = 'blink', init_black_counter = 2, seed = 7}");
  auto& blink = dynamic_cast<lenseffect_blink&>(*e);
  // 40 updates of 0.05 use up the counter of 2 exactly, and the level must still be 1.5 after the
  // fortieth. Only the next update may change it.
  for (int i = 0; i < 40; ++i) {
    blink.update(0.05);
    EXPECT_EQ(blink.level, 1.5) << i;
  }
  blink.update(0.05);  // the counter is used up: the oscillators take over
  EXPECT_NE(blink.level, 1.5);
}

TEST(LensEffectBlink, ANegativeOffsetNeverClosesTheEyes) {
  lua_test_state lua;
  ref<lenseffect> e = build(lua, "{type = 'blink', offset = -2, init_level = 1}");
  auto& blink = dynamic_cast<lenseffect_blink&>(*e);
  double last = blink.level;
  // Ten seconds in 500 small steps. The 1e-12 of slack lets the level stand still once it has
  // settled near zero, while a real rise, the start of a blink, fails.
  for (int i = 0; i < 500; ++i) {
    blink.update(0.02);
    EXPECT_LT(blink.level, last + 1e-12) << i;
    last = blink.level;
  }
  EXPECT_LT(blink.level, 1e-6);
}

TEST(LensEffectBlink, LockStopsOnceTheEyesAreAlmostShut) {
  lua_test_state lua;
  ref<lenseffect> e = build(lua, "{type = 'blink', offset = 2, lock_flag = true}");
  auto& blink = dynamic_cast<lenseffect_blink&>(*e);
  int updates = 0;
  // The cap of 100 updates turns a lock that never comes into a failed assertion below instead of
  // an endless loop.
  while (!blink.locked && updates < 100) {
    blink.update(0.02);
    ++updates;
  }
  ASSERT_TRUE(blink.locked);
  EXPECT_GE(blink.level, 1.25);
  // The lock is tested once per update, so the level may pass 1.25 by as much as one step of 0.02
  // seconds moves it; 0.3 bounds that overshoot.
  EXPECT_LT(blink.level, 1.25 + 0.3);
  const double level = blink.level;
  const double phase = blink.phases[0];
  // A locked blink ignores even a long step. The phase is compared as well as the level, since an
  // oscillator still running behind a frozen level would go unnoticed otherwise.
  blink.update(0.5);
  EXPECT_EQ(blink.level, level);
  EXPECT_EQ(blink.phases[0], phase);
}

TEST(LensEffectRainy, SplashesAnimateOneStageAnUpdateAndCountsAreBounded) {
  lua_test_state lua;
  environment_folder env;
  log_capture log;
  view_width = 640;
  view_height = 480;
  ref<lenseffect> e = build(lua, "{type = 'rainy', num_splashes = 3}");
  auto& rain = dynamic_cast<lenseffect_rainy&>(*e);
  ASSERT_EQ(rain.splashes.size(), 3u);
  EXPECT_EQ(rain.num_drops, 75);
  // Stages run 0, 1, 2 and then start over. Splash 0 is put at the last stage to see it wrap and
  // move to a new place, splash 1 at the first to see it advance where it stands.
  rain.splashes[0].stage = 2;
  rain.splashes[1].stage = 0;
  const double x0 = rain.splashes[0].x, y0 = rain.splashes[0].y, x1 = rain.splashes[1].x;
  // The huge time step shows that splashes count updates, not seconds: each still moves on by a
  // single stage.
  rain.update(123);
  EXPECT_EQ(rain.splashes[0].stage, 0);
  // Either coordinate may differ, because a newly drawn position can happen to repeat one of the
  // two.
  EXPECT_TRUE(rain.splashes[0].x != x0 || rain.splashes[0].y != y0);
  EXPECT_EQ(rain.splashes[1].stage, 1);
  EXPECT_EQ(rain.splashes[1].x, x1);

  // Negative counts are none, not a vector length error; huge ones are cut.
  const ref<lenseffect> dry = build(lua, "{type = 'rainy', num_drops = -4, num_splashes = -1}");
  auto& none = dynamic_cast<lenseffect_rainy&>(*dry);
  EXPECT_EQ(none.num_drops, 0);
  EXPECT_TRUE(none.splashes.empty());
  log.take();
  // The count is first brought into the range of an int, 2147483647, and only then cut to 100000.
  // That is why the warning names the int limit and not 1e12.
  const ref<lenseffect> storm = build(lua, "{type = 'rainy', num_splashes = 1e12}");
  auto& many = dynamic_cast<lenseffect_rainy&>(*storm);
  EXPECT_EQ(many.splashes.size(), 100000u);
  EXPECT_NE(log.text().find("! lenseffect rainy warning: num_splashes 2147483647 is more than 100000"),
            std::string::npos)
      << log.text();
}

TEST(LensEffectWavy, TwoWaveInStep) {
  lua_test_state lua;
  ref<lenseffect> a = build(lua, "{type = 'wavy'}");
  ref<lenseffect> b = build(lua, "{type = 'wavy'}");
  auto& wa = dynamic_cast<lenseffect_wavy&>(*a);
  auto& wb = dynamic_cast<lenseffect_wavy&>(*b);
  ASSERT_EQ(wa.points.size(), 154u);
  // Two effects built separately must agree exactly, so the starting points may not depend on a
  // random draw or on how many effects were built before.
  for (size_t i = 0; i < wa.points.size(); ++i) {
    EXPECT_EQ(wa.points[i][0], wb.points[i][0]);
    EXPECT_EQ(wa.points[i][1], wb.points[i][1]);
  }
  // Guards against a trivial match: points that were all left at zero would pass the loop above.
  EXPECT_NE(wa.points[0][0], wa.points[0][1]);
}

// Drawing: a known frame, the effect over it, a few pixels read back.
class LensEffectDraw : public SceneWindow {
 protected:
  // The base SetUp comes first because the GL calls here need its context; TearDown undoes these
  // settings before handing over to the base for the same reason.
  void SetUp() override {
    SceneWindow::SetUp();
    saved_shadows_ = shadows_enabled_flag;
    // As the screen sets them up.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_LIGHTING);
  }
  void TearDown() override {
    glDepthFunc(GL_LESS);
    shadows_enabled_flag = saved_shadows_;
    SceneWindow::TearDown();
  }
  // The frame: one colour everywhere, or a left and a right one.
  static void frame(std::array<float, 3> left, std::array<float, 3> right, int split = size) {
    // Paints with scissored clears instead of geometry, so the picture does not depend on
    // matrices, lighting or blending left by an earlier draw. With the default split equal to the
    // window size, the second rectangle has zero width and the left colour fills everything.
    glDisable(GL_LIGHTING);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, split, size);
    glClearColor(left[0], left[1], left[2], 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(split, 0, size - split, size);
    glClearColor(right[0], right[1], right[2], 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The scissor test also limits depth clears, so it has to be off before the depth buffer is
    // cleared, or only the right part would be reset.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_LIGHTING);
  }
  static void frame(std::array<float, 3> all) { frame(all, all); }
  // A pixel by its row from the top, as the effects count.
  static std::array<int, 3> at(int x, int row) { return rgb(x, size - 1 - row); }
  // Compares channel by channel, so the tolerance applies to each of red, green and blue and not
  // to their sum. It absorbs the rounding of 8-bit colours and blending.
  static bool near(std::array<int, 3> got, std::array<int, 3> want, int tolerance = 2) {
    for (int c = 0; c < 3; ++c)
      if (std::abs(got[c] - want[c]) > tolerance) return false;
    return true;
  }
  // What every effect gives back after drawing.
  void expect_state_restored() {
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    // Starts as false so that the check fails if the query writes nothing. A depth mask left off
    // would also stop later depth clears from working.
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_TRUE(mask);
    GLint mode = 0, depth = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
    // A depth of 1 proves that each projection matrix pushed was popped, and the mode check that
    // later matrix calls land on the modelview stack again.
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_EQ(depth, 1);
    GLfloat color[4];
    glGetFloatv(GL_CURRENT_COLOR, color);
    EXPECT_EQ(color[0], 1);
    EXPECT_EQ(color[3], 1);
    GLint src = 0, dst = 0;
    // The blend function is checked even though blending is off: a changed one would only show in
    // the next drawing that enables blending and relies on it.
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
  }
  lua_test_state lua_;
  bool saved_shadows_ = true;
};

using rgb3 = std::array<int, 3>;

// Tint: 0.8 * 255 = 204, times 0x80 / 255 gives 102 in red. Mask: alpha 0x80 leaves 127 of the red
// 255 and lays 128 of blue over it. Flash: 0x33 = 51 is added to 102, giving 153.
TEST_F(LensEffectDraw, AlphaTintMultipliesLaysOverAndAdds) {
  struct tint_case {
    const char* table;
    std::array<float, 3> frame;
    rgb3 want;
  } cases[] = {
      {"{type = 'alphatint', tint = '80ffff'}", {0.8f, 0.4f, 0.2f}, {102, 102, 51}},
      {"{type = 'alphatint', tint = 'ffffff80'}", {0.8f, 0.4f, 0.2f}, {204, 102, 51}},  // alpha alone: unchanged
      {"{type = 'alphatint', mask = '0000ff80'}", {1, 0, 0}, {127, 0, 128}},
      {"{type = 'alphatint', flash = '333333'}", {0.4f, 0.4f, 0.4f}, {153, 153, 153}},
      {"{type = 'alphatint'}", {0.4f, 0.6f, 0.8f}, {102, 153, 204}},  // nothing at all
  };
  for (const tint_case& c : cases) {
    // Painted anew for every case, as the effects combine with what is already there and would
    // otherwise pile up.
    frame(c.frame);
    build(lua_, c.table)->draw();
    EXPECT_TRUE(near(at(32, 32), c.want))
        << c.table << ": " << at(32, 32)[0] << " " << at(32, 32)[1] << " " << at(32, 32)[2];
    // The corner pixel shows that the layer reaches the window's edge and not only its middle.
    EXPECT_TRUE(near(at(0, 0), c.want)) << c.table;
    expect_state_restored();
  }
}

TEST_F(LensEffectDraw, BlinkLidsCoverTopAndBottomWithASoftEdge) {
  ref<lenseffect> e = build(lua_, "{type = 'blink', init_level = 0.4}");
  frame({1, 1, 1});
  e->draw();
  // x = 0.4 * 64 = 25.6: the top lid to 12.8, soft to 15.36; the bottom
  // one from 64 - 8.53 (its soft edge holds no pixel centre).
  EXPECT_EQ(at(32, 5), (rgb3{0, 0, 0}));
  // Pixel centres decide: row 14 is sampled at 14.5, between 12.8 and 15.36, so it is a half tone;
  // row 16 at 16.5 is already clear.
  EXPECT_TRUE(near(at(32, 14), {128, 128, 128}));
  EXPECT_EQ(at(32, 16), (rgb3{255, 255, 255}));
  // The bottom lid is a third of 25.6 high and starts at 64 - 8.53 = 55.47. Row 54, sampled at
  // 54.5, stays white and row 56 is black.
  EXPECT_EQ(at(32, 54), (rgb3{255, 255, 255}));
  EXPECT_EQ(at(32, 56), (rgb3{0, 0, 0}));
  GLfloat color[4];
  glGetFloatv(GL_CURRENT_COLOR, color);
  EXPECT_EQ(color[0], 1);
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));

  // Held shut, the whole screen is black.
  ref<lenseffect> shut = build(lua_, "{type = 'blink', init_black_counter = 1}");
  // The update applies the held level of 1.5. Then x = 96, the top lid reaches down to 48 and the
  // bottom one starts at 64 - 32 = 32, so they overlap and leave no gap at rows 31 and 32.
  shut->update(0.1);
  frame({1, 1, 1});
  shut->draw();
  for (int row : {0, 31, 32, 63}) EXPECT_EQ(at(32, row), (rgb3{0, 0, 0})) << row;
}

TEST_F(LensEffectDraw, WavyWithoutShadowsWashesThePictureBlue) {
  // The flag selects how the effect draws, so the test fixes it instead of taking the current
  // setting; TearDown puts it back.
  shadows_enabled_flag = false;
  ref<lenseffect> e = build(lua_, "{type = 'wavy'}");
  e->update(0.02);
  frame({0.5f, 0.5f, 0.5f});
  // The frame times itself is 128 * 128 / 255, about 64. The wave's own colour adds about 58 to
  // red and green and 85 to blue, hence the blue cast.
  e->draw();
  // Source times its alpha plus the frame times itself.
  EXPECT_TRUE(near(at(10, 10), {122, 122, 149})) << at(10, 10)[0] << " " << at(10, 10)[2];
  expect_state_restored();
}

TEST_F(LensEffectDraw, WavyDrawsTheFrameBackStretchedAtThreeQuarters) {
  shadows_enabled_flag = true;
  ref<lenseffect> e = build(lua_, "{type = 'wavy'}");
  e->update(0.02);
  // White in the left quarter, black beyond. Stretched 24 pixels past each
  // edge about the centre, the white falls left of the window but for its
  // first few columns; column 10 shows black drawn over white.
  frame({1, 1, 1}, {0, 0, 0}, 16);
  e->draw();
  // The picture grows from 64 to 64 + 2 * 24 = 112 pixels, a factor of 1.75 about column 32, so
  // the white edge at 16 moves to 32 - 16 * 1.75 = 4. Column 10 therefore receives black at three
  // quarters over white: 255 / 4 is about 64.
  EXPECT_TRUE(near(at(10, 32), {64, 64, 64}, 3)) << at(10, 32)[0];
  EXPECT_EQ(at(40, 32), (rgb3{0, 0, 0}));
  expect_state_restored();
  // Drawn before its first update, it has nothing to grab into and draws nothing.
  ref<lenseffect> fresh = build(lua_, "{type = 'wavy'}");
  frame({1, 1, 1});
  fresh->draw();
  EXPECT_EQ(at(10, 32), (rgb3{255, 255, 255}));
}

TEST_F(LensEffectDraw, RainDrawsEachSplashWithItsFramesTexture) {
  environment_folder env;
  // Three splash frames told apart by colour; the second one is missing.
  env.write_png("data/shape/rainsplash1_1.png", 2, 2, std::vector<rgba8>(4, {255, 0, 0, 255}));
  env.write_png("data/shape/rainsplash1_3.png", 2, 2, std::vector<rgba8>(4, {0, 0, 255, 255}));
  log_capture log;
  ref<lenseffect> e = build(lua_, "{type = 'rainy', num_drops = 0, num_splashes = 3}");
  // A missing texture is logged by name, but the effect is still built and its other frames stay
  // usable.
  EXPECT_NE(log.text().find("rainsplash1_2.png"), std::string::npos);
  auto& rain = dynamic_cast<lenseffect_rainy&>(*e);
  const double spots[3][2] = {{20, 20}, {44, 20}, {32, 50}};
  // Replaces the random splashes with known places, and the last member gives each its own frame,
  // so the pixel colour tells which texture was used.
  for (int i = 0; i < 3; ++i) rain.splashes[static_cast<size_t>(i)] = {spots[i][0], spots[i][1], 0, i};
  frame({0, 0, 0});
  e->draw();
  EXPECT_TRUE(near(at(20, 20), {128, 0, 0}));
  EXPECT_EQ(at(44, 20), (rgb3{0, 0, 0}));  // its frame's texture is missing
  EXPECT_TRUE(near(at(32, 50), {0, 0, 128}));
  EXPECT_EQ(at(60, 5), (rgb3{0, 0, 0}));  // outside every 40 x 40 square
  expect_state_restored();
}

TEST_F(LensEffectDraw, RainStreaksAreFaintAndNewEveryFrame) {
  environment_folder env;
  log_capture quiet;
  ref<lenseffect> e = build(lua_, "{type = 'rainy', num_drops = 3, num_splashes = 0}");
  // Reads the whole window and reduces it to which pixels have any red and how strong the
  // strongest is. Comparing the lit pattern needs no knowledge of where the streaks fall.
  auto lit = [] {
    std::vector<unsigned char> pixels(size * size * 4);
    glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::vector<bool> on;
    int brightest = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
      on.push_back(pixels[i] > 0);
      brightest = std::max<int>(brightest, pixels[i]);
    }
    return std::make_pair(on, brightest);
  };
  frame({0, 0, 0});
  e->draw();
  auto first = lit();
  frame({0, 0, 0});
  e->draw();
  auto second = lit();
  EXPECT_GT(first.second, 0);
  // No update runs between the two draws, so a different pattern means that the streaks are placed
  // anew while drawing.
  EXPECT_NE(first.first, second.first);
  expect_state_restored();

  // No drops and no splashes: nothing drawn, the state still restored.
  ref<lenseffect> dry = build(lua_, "{type = 'rainy', num_drops = 0, num_splashes = 0}");
  frame({0.2f, 0.2f, 0.2f});
  dry->draw();
  EXPECT_EQ(at(32, 32), (rgb3{51, 51, 51}));
  expect_state_restored();
}

}  // namespace
