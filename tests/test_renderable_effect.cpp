/*
 * Checks what an effect does around its base: it moves the texture matrix, sets blending, depth,
 * texture generation and stencil state, draws the base and puts the state back. Much of this
 * cannot be seen in pixels, so a probe takes the place of the base and notes the GL state at the
 * moment it is drawn. Update advances the texture motion and stores a translation, which the next
 * draw loads into the matrix. Tests therefore update first, then draw, then read the probe and the
 * state left behind.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game_rn.h"
#include "log_capture.h"
#include "renderable_effect.h"
#include "renderable_test_env.h"
#include "util/rngen.h"

namespace {

class RenderableEffect : public renderable_test {
 protected:
  void SetUp() override {
    renderable_test::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be checked
    // here before going on.
    if (HasFatalFailure()) return;
    // The generator is global and shared between tests, so it is created only if there is none
    // yet.
    if (!game::RN) game::init_RN();
  }
};

renderable_effect& as_effect(const ref<renderable>& r) { return static_cast<renderable_effect&>(*r); }

// A child that records the GL state it was drawn under, and draws a unit square.
class state_probe : public pass_probe {
 public:
  void render(particle* body, rstate* rs) override {
    GLint v[4];
    glGetIntegerv(GL_BLEND_SRC, &v[0]);
    glGetIntegerv(GL_BLEND_DST, &v[1]);
    blend = {v[0], v[1]};
    // The colour mask query writes four values, so the array needs four places even though only
    // the first is read.
    GLboolean b[4];
    glGetBooleanv(GL_DEPTH_WRITEMASK, b);
    depth_mask = b[0];
    depth_test = glIsEnabled(GL_DEPTH_TEST);
    gen_s = glIsEnabled(GL_TEXTURE_GEN_S);
    gen_t = glIsEnabled(GL_TEXTURE_GEN_T);
    glGetTexGeniv(GL_S, GL_TEXTURE_GEN_MODE, &gen_s_mode);
    // A depth of 1 means that no texture matrix was pushed, 2 that the effect pushed its own.
    glGetIntegerv(GL_TEXTURE_STACK_DEPTH, &texture_stack);
    glGetDoublev(GL_TEXTURE_MATRIX, texture_matrix.m);
    glGetBooleanv(GL_COLOR_WRITEMASK, b);
    colour_writes = b[0];
    // The drawing comes last, so that the state noted above is what the effect set up and not what
    // the probe's own drawing changes.
    pass_probe::render(body, rs);
  }
  std::array<GLint, 2> blend{};
  GLboolean depth_mask = GL_TRUE, depth_test = GL_FALSE, gen_s = GL_FALSE, gen_t = GL_FALSE, colour_writes = GL_TRUE;
  GLint gen_s_mode = 0, texture_stack = 0;
  rmatrix texture_matrix;
};

// The effect the table describes with its base swapped for a probe.
struct probed {
  // The effect owns the probe through its base, so probe is valid as long as effect is. The
  // members are initialised before the constructor body runs, so both are ready when the base is
  // swapped.
  ref<renderable> effect;
  state_probe* probe = new state_probe;
  explicit probed(ref<renderable> e) : effect(std::move(e)) { as_effect(effect).base = ref<renderable>(probe); }
};

TEST_F(RenderableEffect, WithOnlyABaseItIsTheBaseAndTakesOneScriptDraw) {
  // This copy has to be taken before the build, as it stands for the generator's state without the
  // effect.
  rngen before = *game::RN;
  ref<renderable> r = build("{type = 'effect', base = {type = 'cube', radius_z = 0.1, color = '00ff00'}}");
  // The comma expression drops the copy's first number and yields its second. It equals the next
  // number of the real generator only if the build took exactly one.
  EXPECT_EQ(game::RN->uniform(), (before.uniform(), before.uniform()));
  for (int pass : {1, 3, 8, 10, 12}) {
    rs.pick_name = 0x000080;
    draw(*r, pass);
    // In the picking pass the base shows the name 0x80 in red instead of its own green.
    EXPECT_EQ(at(0.5, 0.5), pass == 12 ? (std::array<int, 4>{0x80, 0, 0, 255}) : (std::array<int, 4>{0, 255, 0, 255}))
        << pass;
  }
  EXPECT_EQ(box(*r).lo[2], -0.1);

  probed p(build("{type = 'effect', base = {type = 'none'}}"));
  draw(*p.effect, 1);
  EXPECT_EQ(p.probe->texture_stack, 1);
  EXPECT_EQ(p.probe->blend, (std::array<GLint, 2>{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
  p.effect->update(nullptr, 0.25);
  EXPECT_EQ(p.probe->updates, 1);
}

TEST_F(RenderableEffect, TheTextureMatrixSlidesAndWaves) {
  struct {
    const char* keys;
    int updates;
    double dt;
    // The wave gives range * sin(2 pi * (phase + rate * time)). With rate 0.5, after 0.5 seconds a
    // quarter cycle has passed and the shift is the full 0.1; after 2 seconds the cycle is
    // complete and the shift is 0. The slide gives 0.5 * 2 = 1 after four updates of 0.5.
    std::array<double, 3> translation;
    bool matrix;
  } cases[] = {
      // A rate alone animates nothing.
      {"texcoord_wave_rate = 1", 3, 0.25, {0, 0, 0}, false},
      {"texcoord_wave_range = 0.1, texcoord_wave_rate = 0.5, texcoord_wave_axis = 1", 1, 0.5, {0, 0.1, 0}, true},
      {"texcoord_wave_range = 0.1, texcoord_wave_rate = 0.5, texcoord_wave_axis = 1", 2, 1, {0, 0, 0}, true},
      // A quarter cycle: the full displacement from the first update on, even with dt 0.
      {"texcoord_wave_range = 0.1, texcoord_wave_phase = 0.25, texcoord_wave_axis = 2", 1, 0, {0, 0, 0.1}, true},
      {"texcoord_slide_x = 0.5, texcoord_offset_y = 2", 4, 0.5, {1, 2, 0}, true},
  };
  for (const auto& c : cases) {
    probed p(build(std::string("{type = 'effect', base = {type = 'none'}, ") + c.keys + "}"));
    auto& e = as_effect(p.effect);
    EXPECT_EQ(e.texture_matrix_flag, c.matrix) << c.keys;
    for (int i = 0; i < c.updates; ++i) p.effect->update(nullptr, c.dt);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(e.texcoord_translation[i], c.translation[i], 1e-12) << c.keys << i;
    draw(*p.effect, 1);
    EXPECT_EQ(p.probe->texture_stack, c.matrix ? 2 : 1) << c.keys;
    if (c.matrix) {
      // GL stores matrices by column, so element 13 is the y translation.
      EXPECT_NEAR(p.probe->texture_matrix.m[13], c.translation[1], 1e-6) << c.keys;
    }
    GLint depth = 0;
    glGetIntegerv(GL_TEXTURE_STACK_DEPTH, &depth);
    // The matrix pushed for the base has to be popped again, or the stack would grow with each
    // draw.
    EXPECT_EQ(depth, 1) << c.keys;
  }
}

TEST_F(RenderableEffect, TexturesAreShiftedFirstThenScaled) {
  probed p(build("{type = 'effect', base = {type = 'none'}, texcoord_scale_x = 2, texcoord_offset_x = 1}"));
  p.effect->update(nullptr, 0);
  draw(*p.effect, 1);
  vecco<double, 3> t{{0.5, 0, 0}};
  p.probe->texture_matrix.transform_vecco(t);
  // Shifted first, 0.5 becomes (0.5 + 1) * 2 = 3; scaling first would give 0.5 * 2 + 1 = 2.
  EXPECT_DOUBLE_EQ(t[0], 3);
}

TEST_F(RenderableEffect, JumpsSampleTheMotionAtRandomIntervals) {
  probed p(build("{type = 'effect', base = {type = 'none'}, texcoord_slide_x = 1, jump_flag = true, jump_time = 1}"));
  auto& e = as_effect(p.effect);
  e.update(nullptr, 0.01);
  EXPECT_NEAR(e.texcoord_translation[0], 0.01, 1e-12);  // the first update always refreshes
  double last_change = 0.01, shown = e.texcoord_translation[0];
  int changes = 0;
  for (int i = 2; i <= 1000; ++i) {
    e.update(nullptr, 0.01);
    // The slide moves on with each update, so an unchanged value means that the effect is still
    // holding the last sample.
    if (e.texcoord_translation[0] == shown) continue;
    const double interval = i * 0.01 - last_change;
    EXPECT_GE(interval, 0.5 - 1e-9);
    // An interval lies between half of jump_time and all of it, and can run over by one update of
    // 0.01 because changes happen only at updates.
    EXPECT_LE(interval, 1 + 0.01 + 1e-9);
    EXPECT_NEAR(e.texcoord_translation[0], i * 0.01, 1e-9);  // from the same smooth motion
    last_change = i * 0.01;
    shown = e.texcoord_translation[0];
    ++changes;
  }
  // The updates cover 10 seconds, and with at most 1.01 seconds between changes at least nine must
  // fall into them.
  EXPECT_GE(changes, 9);
}

TEST_F(RenderableEffect, BlendDepthAndTexgenAreSetAroundTheBaseAndUndone) {
  // Depth testing is switched on first, so that both its absence under the probe and its return
  // afterwards can be seen.
  glEnable(GL_DEPTH_TEST);
  probed p(
      build("{type = 'effect', base = {type = 'none'}, blend_func_src = 'ONE', blend_func_dst = 'ONE_MINUS_SRC_COLOR', "
            "disable_depth_mask = true, disable_depth_test = true, texgen_mode_s = 'SPHERE_MAP'}"));
  draw(*p.effect, 3);
  EXPECT_EQ(p.probe->blend, (std::array<GLint, 2>{GL_ONE, GL_ONE_MINUS_SRC_COLOR}));
  EXPECT_EQ(p.probe->depth_mask, GL_FALSE);
  EXPECT_EQ(p.probe->depth_test, GL_FALSE);
  EXPECT_EQ(p.probe->gen_s, GL_TRUE);
  EXPECT_EQ(p.probe->gen_s_mode, GL_SPHERE_MAP);
  EXPECT_EQ(p.probe->gen_t, GL_FALSE);
  GLint dst = 0;
  glGetIntegerv(GL_BLEND_DST, &dst);
  EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
  EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_TRUE);
  EXPECT_EQ(glIsEnabled(GL_TEXTURE_GEN_S), GL_FALSE);
  GLboolean mask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  EXPECT_EQ(mask, GL_TRUE);
  glDisable(GL_DEPTH_TEST);

  // Names are exact: one factor unknown leaves the blend function alone.
  probed lower(build("{type = 'effect', base = {type = 'none'}, blend_func_src = 'ONE', blend_func_dst = 'one'}"));
  // A blend function unlike the usual one shows that the effect neither sets its own nor resets
  // the caller's after drawing.
  glBlendFunc(GL_SRC_COLOR, GL_ZERO);
  draw(*lower.effect, 3);
  EXPECT_EQ(lower.probe->blend, (std::array<GLint, 2>{GL_SRC_COLOR, GL_ZERO}));
  glGetIntegerv(GL_BLEND_DST, &dst);
  EXPECT_EQ(dst, GL_ZERO);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

TEST_F(RenderableEffect, TheSkyStencilMarksTheBasesPixelsWithoutDrawingThem) {
  ref<renderable> r = build("{type = 'effect', sky_stencil_flag = true, base = {type = 'cube', radius_z = 0.1}}");
  glEnable(GL_STENCIL_TEST);
  glEnable(GL_ALPHA_TEST);
  glStencilFunc(GL_ALWAYS, 1, 1);
  glClearStencil(1);
  glClear(GL_STENCIL_BUFFER_BIT);
  draw(*r, 1);
  // 9 is neither of the expected values, so a read that writes nothing is noticed.
  unsigned char inside = 9, outside = 9;
  // Maps a coordinate from -extent to extent onto a pixel index from 0 to size.
  const auto pos = [](double v) { return static_cast<int>((v + extent) / (2 * extent) * size); };
  glReadPixels(pos(0.5), pos(0.5), 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &inside);
  glReadPixels(pos(2), pos(2), 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &outside);
  // The buffer was cleared to 1, so the base's pixels are marked with 0 and the rest keep their 1.
  EXPECT_EQ(inside, 0);
  EXPECT_EQ(outside, 1);
  EXPECT_FALSE(lit(at(0.5, 0.5)));  // no colour written
  GLint ref_value = -1;
  glGetIntegerv(GL_STENCIL_REF, &ref_value);
  // The reference value set before the draw is back in place.
  EXPECT_EQ(ref_value, 1);
  GLboolean writes[4];
  glGetBooleanv(GL_COLOR_WRITEMASK, writes);
  EXPECT_EQ(writes[0], GL_TRUE);
  // Picked plainly.
  rs.pick_name = 0x40;
  draw(*r, 12);
  EXPECT_EQ(at(0.5, 0.5), (std::array<int, 4>{0x40, 0, 0, 255}));
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_ALPHA_TEST);
}

TEST_F(RenderableEffect, AWaveOnAnAxisThatIsNotThereIsIgnored) {
  log_capture log;
  ref<renderable> r = build(
      "{type = 'effect', base = {type = 'none'}, texcoord_wave_axis = 3, texcoord_wave_range = 1, "
      "texcoord_wave_rate = 1}");
  EXPECT_EQ(log.text(),
            "! renderable effect lua init warning: texcoord_wave_axis 3 is not 0, 1 or 2; ignoring the wave\n");
  r->update(nullptr, 0.25);
  // The translation has three elements, so axis 3 would lie past its end; the wave is dropped as a
  // whole.
  for (double t : as_effect(r).texcoord_translation) EXPECT_EQ(t, 0);
  EXPECT_FALSE(as_effect(r).texture_matrix_flag);
}

TEST_F(RenderableEffect, WithoutABaseItDoesNothing) {
  log_capture log;
  ref<renderable> r = build("{type = 'effect', sky_stencil_flag = true, texcoord_slide_x = 1}");
  EXPECT_EQ(log.text(), "! generate renderable from table: element ``base'' is not a table\n");
  r->update(nullptr, 1);
  draw(*r, 1);
  box b(*r);
  EXPECT_EQ(b.hi[0], 0);
  GLboolean writes[4];
  glGetBooleanv(GL_COLOR_WRITEMASK, writes);
  // Without a base, the sky stencil must still not leave colour writes switched off for later
  // drawing.
  EXPECT_EQ(writes[0], GL_TRUE);
}

}  // namespace
