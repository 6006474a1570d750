/*
 * Tests the sky in two groups: clouds and noise are updated without a window, while drawing is
 * checked by reading back colour, depth and stencil. Images must be written before init() loads
 * them; set_daylight and update then change what render(level, pass) shows. Pass 0 clears the
 * buffers, passes 2 and 6 draw the sky where the stencil is 0, and pass 4 marks the whole screen
 * so that nothing is drawn after it. The stencil is therefore the state that the passes share, and
 * tests begin a picture with pass 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "environment_fixture.h"
#include "game_rn.h"
#include "scene_window.h"
#include "sky.h"
#include "util/rngen.h"
#include "util/viewport.h"

namespace {

// Clouds and noise need no GL: these tests run the sky without its stars.
class SkyClouds : public testing::Test {
 protected:
  void SetUp() override {
    env_.write_sky_images({{0, 0, 0, 255}}, {{255, 255, 255, 255}});
    // Takes the log lines of init(), which reports a missing stars image but goes on.
    log_capture quiet;
    s_.init();
  }
  environment_folder env_;
  sky s_;
};

TEST_F(SkyClouds, InitMakesDefaultsLayersAndClouds) {
  EXPECT_EQ(s_.wind[0], 0.15);
  EXPECT_EQ(s_.noise_scale, 0.4);
  EXPECT_EQ(s_.morph_rate, 0.025);
  EXPECT_EQ(s_.bias, 0.5);
  ASSERT_TRUE(s_.layers[0].noise && s_.layers[1].noise);
  // Two equal layers would make the swap between them pointless.
  EXPECT_NE(s_.layers[0].noise->values, s_.layers[1].noise->values);
  EXPECT_EQ(s_.layers[1].scale, 0.4);
  // The number of clouds is drawn at random, so only its range can be tested.
  ASSERT_GE(s_.clouds.size(), 150u);
  ASSERT_LE(s_.clouds.size(), 224u);
  for (const sky::cloud& c : s_.clouds) {
    EXPECT_GE(c.size_x, 0.7);
    EXPECT_LE(c.size_x, 1.3);
    EXPECT_GE(c.size_y, 0.7);
    EXPECT_LE(c.size_y, 1.3);
    // Speed is the cloud's width times a factor from 0.8 to 1.2, so wide clouds tend to drift
    // faster. The margin covers the rounding of the division.
    EXPECT_GE(c.speed / c.size_x, 0.8 - 1e-12);
    EXPECT_LE(c.speed / c.size_x, 1.2 + 1e-12);
    // Clouds start inside a disc of radius 10, not anywhere in the square field.
    EXPECT_LE(std::hypot(c.position[0], c.position[1]), 10 + 1e-9);
    EXPECT_EQ(c.position[2], 0);
    EXPECT_DOUBLE_EQ(c.velocity[0], 0.15 * c.speed);
    // A density of 0.7 gives opacity 0.5; 0.2 or less is invisible, 1.2 or more is full.
    EXPECT_EQ(c.opacity, std::clamp(c.density - 0.2, 0.0, 1.0));
  }
}

TEST_F(SkyClouds, TheScriptStreamSeedsTheSky) {
  auto first_clouds = [this](int seed) {
    // Has to come before init(), which draws its random numbers from this stream. A fresh sky each
    // time keeps earlier state out of the comparison.
    game::seed_RN(seed);
    sky other;
    log_capture quiet;
    other.init();
    std::vector<double> xs;
    for (size_t i = 0; i < 5; ++i) xs.push_back(other.clouds[i].position[0]);
    return xs;
  };
  EXPECT_EQ(first_clouds(11), first_clouds(11));
  EXPECT_NE(first_clouds(11), first_clouds(12));
}

TEST_F(SkyClouds, FullBiasIgnoresTheNoise) {
  s_.set_wind({{0, 0, 0}}, 0.4, 0.025, 1);
  // A step of zero time moves nothing but still recomputes the densities with the new bias.
  s_.update(0);
  for (const sky::cloud& c : s_.clouds) EXPECT_DOUBLE_EQ(c.density, 1.5 * c.size_x);
}

TEST_F(SkyClouds, CloudsLeavingTheFieldReturnFromTheOppositeEdge) {
  const struct {
    double x, y, wind_x, wind_y;
    int axis;  // of the edge it comes back on
    double edge;
  } cases[] = {
      {9.99, 0, 0.15, 0, 0, -10},
      {-9.99, 3, -0.15, 0, 0, 10},
      {2, 9.99, 0, 0.15, 1, -10},
      {-4, -9.99, 0, -0.15, 1, 10},
      // Past two edges at once: y above 10 is tested first.
      {-9.99, 9.99, -0.15, 0.15, 1, -10},
  };
  for (const auto& c : cases) {
    sky::cloud cloud;
    cloud.position = {{c.x, c.y, 0}};
    cloud.speed = 1;
    // One cloud of speed 1 replaces the whole field, so it drifts at exactly the wind.
    s_.clouds = {cloud};
    s_.set_wind({{c.wind_x, c.wind_y, 0}}, 0.4, 0, 0.5);
    // 0.01 at 0.15 a second: still inside after 0.06 s, out before 0.07 s.
    s_.update(0.06);
    ASSERT_EQ(s_.clouds.size(), 1u);
    EXPECT_NEAR(s_.clouds[0].position[0], c.x + c.wind_x * 0.06, 1e-12) << c.x << ", " << c.y;
    s_.update(0.01);
    // Taken after the second update, because that is where the cloud is replaced.
    const sky::cloud& back = s_.clouds[0];
    EXPECT_EQ(back.position[c.axis], c.edge) << c.x << ", " << c.y;
    // 1 - axis is the other of the two axes; there the new cloud may appear anywhere within the
    // field.
    EXPECT_LE(std::abs(back.position[1 - c.axis]), 10) << c.x << ", " << c.y;
    // A new cloud: its own size and speed, and its shape computed.
    EXPECT_NE(back.speed, 1);
    EXPECT_EQ(back.draw_x, sky::snap(back.position[0]));
  }
}

TEST_F(SkyClouds, LayersSwapEveryFortySeconds) {
  const int16_t first_value = s_.layers[0].noise->values[0];
  // Used for comparison alone and never followed, since the swap may free this noise. The first
  // value is copied above for the same reason.
  const fastnoise* old_noise = s_.layers[0].noise.get();
  for (int i = 0; i < 79; ++i) s_.update(0.5);
  EXPECT_EQ(s_.current_layer, 0);
  // 79 steps of 0.5 s make 39.5 s, times 0.025 gives 0.9875, just short of the swap at 1.
  EXPECT_NEAR(s_.phase, 0.9875, 1e-9);
  // The offset runs against the wind at half its speed: after 39.5 s it is -2.9625.
  EXPECT_NEAR(s_.layers[0].offset[0], -0.15 * 0.5 * 39.5, 1e-9);
  s_.update(1);
  EXPECT_EQ(s_.current_layer, 1);
  // 40.5 s make 1.0125. The part above 1 is carried over, so the swap loses no time.
  EXPECT_NEAR(s_.phase, 0.0125, 1e-9);
  // The layer left behind gets new noise at offset 0; the current one drifts on.
  EXPECT_NE(s_.layers[0].noise.get(), old_noise);
  EXPECT_NE(s_.layers[0].noise->values[0], first_value);
  EXPECT_EQ(s_.layers[0].offset[0], 0);
  EXPECT_NEAR(s_.layers[1].offset[0], -0.15 * 0.5 * 40.5, 1e-9);
}

TEST_F(SkyClouds, UpdateSortsByOpacity) {
  s_.update(0.05);
  // Most opaque first. Drawing keeps the first body at a pixel, so this order decides which cloud
  // is seen.
  for (size_t i = 1; i < s_.clouds.size(); ++i) EXPECT_GE(s_.clouds[i - 1].opacity, s_.clouds[i].opacity);
}

TEST(Sky, SnapAndHighlight) {
  // A global that other code reads too. The checks below are EXPECT, not ASSERT, so a failure
  // still reaches the line that restores it.
  const int saved_height = view_height;
  const struct {
    int height;
    double value, snapped;
  } snaps[] = {{768, 0.08, 0.078125}, {768, -0.5, -39 * 10 / 768.0}, {100, 0.1, 0.1}, {64, 0.08, 0}, {0, 0.08, 0.08}};
  for (const auto& c : snaps) {
    view_height = c.height;
    EXPECT_NEAR(sky::snap(c.value), c.snapped, 1e-12) << c.height << ": " << c.value;
  }
  view_height = 768;
  // The sizes fit 0.4 times the part above 0.75, then snapped: 0.95 gives 0.2 * 0.4 = 0.08, and
  // 1.0 gives 0.1. Up to 0.75 there is no highlight.
  EXPECT_DOUBLE_EQ(sky::highlight_size(0.95), sky::snap(0.08));
  EXPECT_EQ(sky::highlight_size(0.7), 0);
  EXPECT_EQ(sky::highlight_size(0.75), 0);
  EXPECT_DOUBLE_EQ(sky::highlight_size(1.0), sky::snap(0.1));
  view_height = 0;
  EXPECT_NEAR(sky::highlight_size(0.95), 0.08, 1e-12);
  view_height = saved_height;
}

TEST(SkyInit, MissingImagesAreLoggedAndTheSkyGoesOn) {
  environment_folder env;
  sky s;
  log_capture log;
  s.init();
  const std::string text = log.text();
  // Each message is searched for on its own, so their order is left open.
  EXPECT_NE(text.find("* sky init fatal: couldn't load stars\n"), std::string::npos) << text;
  EXPECT_NE(text.find("! sky init warning: couldn't load sky color image\n"), std::string::npos) << text;
  EXPECT_NE(text.find("! sky init warning: couldn't load sky alpha image\n"), std::string::npos) << text;
  EXPECT_FALSE(s.stars_texture);
  EXPECT_TRUE(s.layers[0].noise && s.layers[1].noise);
  EXPECT_GE(s.clouds.size(), 150u);
  // Updating has to work without images, since clouds and noise do not come from them.
  s.update(0.05);
  EXPECT_EQ(s.bias, 0.5);
}

// The folder is a member so that a test can write its own images first and then initialise a sky
// from them.
class SkyDraw : public SceneWindow {
 protected:
  // A sky with its images but without clouds or stars, at noon.
  void init_plain(sky& s) {
    log_capture quiet;
    s.init();
    s.clouds.clear();
    // Without stars the black of pass 0 stays under the sky colour, which keeps the expected
    // pixels simple.
    s.stars_texture.release();
    s.set_daylight(0.5, {{1, 0, 0}});
  }
  // Stencil 1 over the lower half of the window, colour untouched.
  static void mark_lower_half() {
    glEnable(GL_STENCIL_TEST);
    // With GL_ALWAYS and three times GL_REPLACE the 1 is written whatever the stencil or depth
    // held before.
    glStencilFunc(GL_ALWAYS, 1, 1);
    glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    // Only the projection is replaced, so the corners from -1 to 1 span the window as long as the
    // modelview matrix is the identity when this is called.
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 0);
    glVertex2f(-1, 0);
    glEnd();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_STENCIL_TEST);
  }
  environment_folder env_;
};

TEST_F(SkyDraw, PassZeroClearsColourDepthAndStencil) {
  sky s;
  init_plain(s);
  // Fills the buffers with values that pass 0 has to change. Without this, a pass that did nothing
  // could succeed on buffers that were already clear.
  glClearColor(1, 1, 1, 1);
  glClearStencil(1);
  glClearDepth(0.5);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  // Clear values are lasting GL state, so they are set back before the pass runs.
  glClearColor(0, 0, 0, 0);
  glClearStencil(0);
  glClearDepth(1);
  s.render(0, 0);
  EXPECT_EQ(rgb(5, 5), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(stencil(5, 5), 0);
  GLfloat depth = 0;
  glReadPixels(5, 5, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  EXPECT_EQ(depth, 1);
}

TEST_F(SkyDraw, BackgroundTakesTheDaysColumnWhereTheStencilIsClear) {
  // Columns for night, morning, noon and evening; noon is column 2.
  env_.write_sky_images({{0, 0, 0, 255}, {255, 0, 0, 255}, {0, 0, 255, 255}, {0, 255, 0, 255}},
                        {{0, 0, 0, 255}, {255, 0, 0, 255}, {128, 0, 0, 255}, {255, 0, 0, 255}});
  sky s;
  init_plain(s);
  s.render(0, 0);
  mark_lower_half();
  s.render(0, 2);
  const std::array<int, 4> top = pixel(32, 48);
  EXPECT_EQ(top[0], 0);
  // Noon has blue 255 at alpha 128, over black: 255 * 128 / 255 = 128. The column is the day's
  // fraction times 4, so 0.5 picks column 2.
  EXPECT_NEAR(top[2], 128, 1);
  EXPECT_EQ(rgb(32, 16), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(stencil(32, 48), 0);
  EXPECT_EQ(stencil(32, 16), 1);
  // The pass has to leave depth test, lighting and depth writes on and the stencil test off for
  // whatever is drawn next.
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
  GLboolean mask = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  EXPECT_TRUE(mask);
  glDisable(GL_LIGHTING);

  // Morning: column 1, opaque red.
  s.set_daylight(0.25, {{1, 0, 0}});
  // Wipes the noon picture and the stencil marks; pass 6 then draws the background just as pass 2
  // did.
  s.render(0, 0);
  s.render(0, 6);
  EXPECT_EQ(rgb(32, 32), (std::array<int, 3>{255, 0, 0}));
}

TEST_F(SkyDraw, OnlyOutdoorLevelsHaveASky) {
  env_.write_sky_images({{255, 255, 255, 255}}, {{255, 255, 255, 255}});
  sky s;
  init_plain(s);
  // Levels from 0 up have a sky, and so does -500 alone among the negative ones here: its
  // neighbours -499 and -501 do not.
  const struct {
    int level;
    bool drawn;
  } cases[] = {{0, true},   {7, true},   {1000, true},  {-500, true},
               {-1, false}, {-3, false}, {-499, false}, {-501, false}};
  for (const auto& c : cases)
    for (int pass : {2, 6}) {
      // Clears at level 0 whatever the case is, or the white of an earlier case would count as
      // drawn.
      s.render(0, 0);
      s.render(c.level, pass);
      EXPECT_EQ(pixel(32, 32)[0], c.drawn ? 255 : 0) << c.level << " pass " << pass;
    }
}

TEST_F(SkyDraw, PassFourMarksTheWholeScreen) {
  env_.write_sky_images({{255, 255, 255, 255}}, {{255, 255, 255, 255}});
  sky s;
  init_plain(s);
  s.render(0, 0);
  // With white opaque images, any colour written by this pass would show at once; it may touch
  // only the stencil.
  s.render(0, 4);
  for (int x : {0, 32, 63}) EXPECT_EQ(stencil(x, x), 1) << x;
  EXPECT_EQ(rgb(32, 32), (std::array<int, 3>{0, 0, 0}));
  // And the sky pass after it then draws nothing.
  s.render(0, 6);
  EXPECT_EQ(rgb(32, 32), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(SkyDraw, StarsTurnWithTheDay) {
  // Left half white, right half black; a transparent sky over them.
  std::vector<rgba8> stars;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) stars.push_back(x < 4 ? rgba8{255, 255, 255, 255} : rgba8{0, 0, 0, 255});
  env_.write_png("data/environment/stars.png", 8, 8, stars);
  env_.write_sky_images({{0, 0, 0, 255}}, {{0, 0, 0, 255}});
  sky s;
  {
    log_capture quiet;
    // init_plain is no use here, as it would release the stars texture.
    s.init();
  }
  ASSERT_TRUE(s.stars_texture);
  s.clouds.clear();
  // A quarter of a day is a quarter turn, counterclockwise: the white half goes from left to
  // bottom to right. Pixel rows count from the bottom, so (32, 8) is the lower half.
  const struct {
    double fraction;
    int white_x, white_y, black_x, black_y;
  } cases[] = {{0, 8, 32, 56, 32}, {0.25, 32, 8, 32, 56}, {0.5, 56, 32, 8, 32}};
  for (const auto& c : cases) {
    s.set_daylight(c.fraction, {{1, 0, 0}});
    s.render(0, 0);
    s.render(0, 2);
    EXPECT_EQ(pixel(c.white_x, c.white_y)[1], 255) << c.fraction;
    EXPECT_EQ(pixel(c.black_x, c.black_y)[1], 0) << c.fraction;
  }
}

TEST_F(SkyDraw, WithoutTheColourImageTheAlphaDarkensOverBlack) {
  env_.write_row("data/environment/sky_alpha.png", {{128, 0, 0, 255}});
  env_.write_stars(2, {255, 255, 255, 255});
  sky s;
  {
    log_capture log;
    s.init();
    EXPECT_NE(log.text().find("! sky init warning: couldn't load sky color image\n"), std::string::npos);
  }
  s.clouds.clear();
  s.render(0, 0);
  s.render(0, 2);
  const std::array<int, 4> p = pixel(32, 32);
  // The stars are white, and black at alpha 128 over them leaves 255 - 128 = 127.
  EXPECT_NEAR(p[0], 127, 1);
  EXPECT_NEAR(p[2], 127, 1);

  // Darkening: half of pure red over that.
  s.darken(0.5, {1, 0, 0, 0});
  s.render(0, 0);
  s.render(0, 2);
  const std::array<int, 4> d = pixel(32, 32);
  // Half of 127 plus half of 255 makes 191 in red. Green gets nothing added and is halved to 63.
  EXPECT_NEAR(d[0], 191, 1);
  EXPECT_NEAR(d[1], 63, 1);
}

TEST_F(SkyDraw, EachPixelShowsOneCloudBody) {
  env_.write_sky_images({{0, 0, 0, 255}}, {{255, 255, 255, 255}});
  sky s;
  init_plain(s);
  sky::cloud first;
  first.opacity = 1;
  // Drawing reads these fields directly. They are filled by hand because no update computes them
  // here.
  first.draw_w = first.draw_h = 4;
  sky::cloud second = first;
  second.opacity = 0.8;
  // Shifted right by half the width of 4: pixel 24 lies in the first body alone, 36 in both and 52
  // in the second alone.
  second.draw_x = 2;
  s.clouds = {first, second};
  s.render(0, 0);
  s.render(0, 2);
  // Grey 0.9 at 0.85 over black; the overlap shows the first body alone.
  const int body = pixel(24, 32)[0];
  // 0.9 * 0.85 * 255 is 195. Blending both bodies at pixel 36 would make it brighter than this.
  EXPECT_NEAR(body, 195, 2);
  EXPECT_EQ(pixel(36, 32)[0], body);
  // A drawn body leaves a 1 in the stencil, and that is what keeps the second body out of the
  // overlap.
  EXPECT_EQ(stencil(36, 32), 1);
  // Only the second: 0.8 squared times 0.85.
  EXPECT_NEAR(pixel(52, 32)[0], 0.9 * 0.64 * 0.85 * 255, 2);
  EXPECT_EQ(pixel(2, 2)[0], 0);
  EXPECT_EQ(stencil(2, 2), 0);
}

// The demo's own images from the build, at the title's fixed noon: the
// clouds drift, everything else stays as it was.
TEST_F(SkyDraw, DemoSkyDriftsAtAFixedTimeOfDay) {
  const std::filesystem::path made = std::filesystem::path(BUILD_DIR) / "gen_data/data/environment";
  if (!std::filesystem::exists(made / "stars.png")) GTEST_SKIP() << "demo data not generated";
  // copy_file throws if its target exists, so the working folder must not hold these images yet.
  std::filesystem::create_directories("data/environment");
  for (const char* name : {"stars.png", "sky_color.png", "sky_alpha.png"})
    std::filesystem::copy_file(made / name, std::filesystem::path("data/environment") / name);
  sky s;
  {
    log_capture log;
    s.init();
    EXPECT_EQ(log.text(), "");
  }
  s.set_daylight(0.5, {{1, 0, 0}});
  auto frame = [&](std::vector<unsigned char>& colour, std::vector<unsigned char>& marks) {
    s.render(0, 0);
    s.render(0, 2);
    colour.resize(size * size * 4);
    marks.resize(size * size);
    // Packs the rows without padding. The default alignment of 4 could add bytes to the one-byte
    // stencil rows and overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, colour.data());
    glReadPixels(0, 0, size, size, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, marks.data());
  };
  std::vector<unsigned char> a, a_marks, b, b_marks;
  s.update(0.05);
  frame(a, a_marks);
  // 5 seconds pass between the two frames, enough for a cloud of speed 1 to drift 0.75.
  for (int i = 0; i < 100; ++i) s.update(0.05);
  frame(b, b_marks);
  int differ = 0, clear = 0;
  for (int i = 0; i < size * size; ++i) {
    const bool same = std::equal(a.begin() + 4 * i, a.begin() + 4 * i + 4, b.begin() + 4 * i);
    differ += !same;
    // No cloud marked this pixel in either frame, so a difference here would mean that the
    // background itself had moved.
    if (!a_marks[i] && !b_marks[i]) {
      ++clear;
      EXPECT_TRUE(same) << "pixel " << i % size << ", " << i / size;
    }
  }
  // Both counts must be above 0, or the comparison would prove nothing: some pixels changed, and
  // some sky stayed free of clouds.
  EXPECT_GT(differ, 0);
  EXPECT_GT(clear, 0);
}

}  // namespace
