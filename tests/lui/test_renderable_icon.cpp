#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "aurex_mixer.h"
#include "log_capture.h"
#include "lui/renderable.h"
#include "lui/renderable_icon.h"
#include "ui_gl.h"

namespace {

// Icons drawn from a 16 x 16 texture "two.png", red on its left half and
// blue on its right, with a mixer of four voices for the blink sound.
class UiIconLook : public UiGl {
 protected:
  struct rect {
    double x0, y0, x1, y1, s1;
  };

  void SetUp() override {
    UiGl::SetUp();
    std::vector<unsigned char> pixels;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const unsigned char red = x < 8 ? 255 : 0;
        pixels.insert(pixels.end(), {red, 0, static_cast<unsigned char>(255 - red), 255});
      }
    ui->write("two.png", rgba_png(16, 16, pixels));
    mixer.init(4);
    old_mixer = mixer_instance;
    mixer_instance = &mixer;
  }
  void TearDown() override {
    mixer_instance = old_mixer;
    UiGl::TearDown();
  }

  void make_icon(const std::string& keys, lui::element* owner) {
    icon = make("{type = 'icon', icon_texture = 'two.png', " + keys + "}", owner);
  }
  lui::renderable_icon& look() { return *static_cast<lui::renderable_icon*>(icon.get()); }
  // The quad drawn, as its extent and its largest s texture coordinate;
  // all zero when nothing was drawn.
  rect drawn() {
    auto q = quads(feedback([&] { icon->render(); }));
    if (q.empty()) return {0, 0, 0, 0, 0};
    EXPECT_EQ(q.size(), 1u);
    rect r{1e9, 1e9, -1e9, -1e9, 0};
    for (const vertex& v : q[0]) {
      r.x0 = std::min(r.x0, v.x), r.y0 = std::min(r.y0, v.y);
      r.x1 = std::max(r.x1, v.x), r.y1 = std::max(r.y1, v.y), r.s1 = std::max(r.s1, v.s);
    }
    return r;
  }
  static void expect_rect(const rect& got, const rect& want, const std::string& what) {
    EXPECT_NEAR(got.x0, want.x0, 1e-3) << what;
    EXPECT_NEAR(got.y0, want.y0, 1e-3) << what;
    EXPECT_NEAR(got.x1, want.x1, 1e-3) << what;
    EXPECT_NEAR(got.y1, want.y1, 1e-3) << what;
    EXPECT_NEAR(got.s1, want.s1, 1e-6) << what;
  }

  aurex_mixer mixer;
  aurex_mixer* old_mixer = nullptr;
  ref<lui::renderable> icon;
};

TEST_F(UiIconLook, PlacesAndModes) {
  struct mode_case {
    const char* keys;
    double owner[4];
    rect want;
  };
  const mode_case cases[] = {
      {"", {4, 6, 20, 10}, {4, 6, 24, 16, 1}},
      {"offset_x = 3, offset_y = -2", {4, 6, 20, 10}, {7, 4, 27, 14, 1}},
      {"icon_mode = 'half'", {4, 6, 20, 10}, {4, 6, 24, 16, 0.5}},
      // Tall: half as wide about the same centre, the texture's left half.
      {"icon_mode = 'tall'", {0, 0, 64, 32}, {16, 0, 48, 32, 0.5}},
      // The texture's own size, centred on the owner.
      {"fixed_size_flag = true", {10, 10, 32, 32}, {18, 18, 34, 34, 1}},
      {"fixed_size_flag = true, icon_mode = 'tall'", {10, 10, 32, 32}, {22, 18, 30, 34, 0.5}},
      // The jiggle's first stretch of 1 until the first update.
      {"is_jiggle_on_bump = true", {4, 6, 20, 10}, {3.5, 5.5, 24.5, 16.5, 1}},
  };
  for (const mode_case& c : cases) {
    owner_at owner(c.owner[0], c.owner[1], c.owner[2], c.owner[3]);
    make_icon(c.keys, &owner);
    expect_rect(drawn(), c.want, c.keys);
  }
  log_capture log;
  owner_at owner(4, 6, 20, 10);
  make_icon("icon_mode = 'wide'", &owner);
  EXPECT_EQ(log.text(), "! renderable icon warning: unknown icon mode ``wide''; will default to none\n");
  expect_rect(drawn(), {4, 6, 24, 16, 1}, "wide");
  EXPECT_EQ(look().get_size().x, 16);
  EXPECT_EQ(look().get_size().z, 1);
}

TEST_F(UiIconLook, FadeAndControl) {
  owner_at owner(0, 0, 10, 10);
  make_icon("", &owner);
  look().control({{"alpha_rate", "0.5"}});  // without "alpha": invisible
  EXPECT_EQ(look().alpha, 0);
  look().update(1);
  EXPECT_EQ(look().alpha, 0.5);
  look().update(3);
  EXPECT_EQ(look().alpha, 1);
  look().control({{"alpha", "0.25"}, {"alpha_rate", "-1"}});
  look().update(1);
  EXPECT_EQ(look().alpha, 0);
}

TEST_F(UiIconLook, BlinkPlaysItsSoundOnReappearing) {
  owner_at owner(0, 0, 10, 10);
  make_icon("blink_time = 0.25, blink_sound = {sample = 'nowhere.wav'}", &owner);
  // Each phase lasts until the first update that takes the timer below 0.
  std::string phases;
  std::vector<int> sounds;
  for (int frame = 1; frame <= 9; ++frame) {
    log_capture quiet;
    look().update(0.1);
    phases += look().blink_hidden ? 'h' : 'v';
    sounds.push_back(mixer.count_ready_voices());
  }
  EXPECT_EQ(phases, "vvhhhvvvh");
  EXPECT_EQ(sounds, (std::vector<int>{0, 0, 0, 0, 0, 1, 1, 1, 1}));
  look().blink_hidden = true;
  EXPECT_EQ(drawn().x1, 0);
}

TEST_F(UiIconLook, BumpAndJiggle) {
  owner_at owner(0, 20, 10, 10);
  make_icon("is_bumping = true", &owner);
  // A cycle of 1.5 s: a hop of 0.5 s, 10 units down at its middle, then 1 s of rest.
  const double offsets[] = {10, 0, 0, 0, 0, 0, 10};
  for (double want : offsets) {
    look().update(0.25);
    EXPECT_NEAR(look().bump_offset, want, 1e-4) << look().bump_counter;
  }
  EXPECT_NEAR(drawn().y0, 30, 1e-3);
  make_icon("is_bumping = true, bump_h = -10", &owner);
  look().update(0.25);
  EXPECT_NEAR(drawn().y0, 10, 1e-3);

  // The first update after a hop's end kicks the jiggle, which dies away
  // by 0.995 a millisecond.
  make_icon("is_bumping = true, is_jiggle_on_bump = true", &owner);
  look().update(0.25);
  EXPECT_EQ(look().jiggle_amplitude, 0);
  look().update(0.25);
  EXPECT_NEAR(look().jiggle_amplitude, std::pow(0.995, 250), 1e-6);
  look().update(0.5);
  look().update(0.5);
  EXPECT_NEAR(look().jiggle_amplitude, std::pow(0.995, 1250), 1e-6);
  const float s = std::sin(look().jiggle_counter);
  EXPECT_FLOAT_EQ(look().jiggle_width, 10 * s * look().jiggle_amplitude);
  EXPECT_FLOAT_EQ(look().jiggle_height, (1 - s) * 5 * look().jiggle_amplitude);

  // Without a hop the jiggle never moves: the owner's size from the first update on.
  make_icon("is_jiggle_on_bump = true", &owner);
  look().update(0.3);
  expect_rect(drawn(), {0, 20, 10, 30, 1}, "still jiggle");

  // A cycle of no length makes no hop.
  make_icon("is_bumping = true, bump_on_time = 0, bump_off_time = 0", &owner);
  look().update(0.25);
  EXPECT_EQ(look().bump_offset, 0);
  EXPECT_EQ(look().bump_counter, 0);
}

TEST_F(UiIconLook, Siner) {
  owner_at owner(0, 20, 10, 10);
  make_icon("is_siner = true, siner_freq = 2, siner_h = 4, siner_counter = 6", &owner);
  look().update(0.5);
  const double phase = std::fmod(7.0, 2 * M_PI);
  EXPECT_NEAR(look().siner_counter, phase, 1e-5);
  EXPECT_NEAR(look().siner_offset, 4 * std::sin(phase), 1e-5);
  EXPECT_NEAR(drawn().y0, 20 + 4 * std::sin(phase), 1e-3);
}

TEST_F(UiIconLook, WithoutTextureOrOwnerNothingIsDrawn) {
  log_capture log;
  owner_at owner(0, 0, 10, 10);
  make_icon("icon_texture = 'missing.png', is_bumping = true", &owner);
  EXPECT_NE(log.text().find("* loader load texture fatal: couldn't load block ``missing.png''\n"), std::string::npos);
  look().update(0.1);
  EXPECT_EQ(drawn().x1, 0);
  const rpos size = look().get_size();
  EXPECT_EQ(size.x + size.y + size.z, 0);
  make_icon("", nullptr);
  EXPECT_EQ(drawn().x1, 0);
}

// An icon element drawn by its context: its look follows the mouse, faded.
TEST_F(UiIconLook, DrawnByTheContextFollowingTheMouse) {
  ui->run(R"(gl_dt.add_element('i', 16, 16, {type = 'icon', auto_size = true,
               renderable = {type = 'icon', icon_texture = 'two.png', track_mouse_flag = true, offset_x = 30}})
             gl_dt.hang_desktop(ui.a_ul, ui.f_none, 'i'))");
  ui->update();
  ui->move(40, 20);
  glClear(GL_COLOR_BUFFER_BIT);
  ui->ctx->render();
  const std::array<int, 4> red{255, 0, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
  EXPECT_EQ(ui_pixel(33, 14), red);
  EXPECT_EQ(ui_pixel(46, 26), blue);
  EXPECT_EQ(ui_pixel(31, 14), white);
  EXPECT_EQ(ui_pixel(4, 4), white);
  ui->run("gl_dt.control('i', {alpha = 0.5})");
  ui->update(0);
  glClear(GL_COLOR_BUFFER_BIT);
  ui->ctx->render();
  EXPECT_TRUE(near(ui_pixel(33, 14), {255, 128, 128, 255}, 2));
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  glColor4f(1, 1, 1, 1);
}

}  // namespace
