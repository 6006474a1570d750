/*
 * Runs start-up steps against a real GL window and a fresh temporary folder: drawing the loading
 * bar, preloading sounds and images, and warning about damaged save files. The fixture points the
 * global window, loader and options at its own objects before each test and clears them
 * afterwards. Results are read back as pixels, as the sizes of the preloaded lists and as log
 * text.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "folders.h"
#include "log_capture.h"
#include "options_struct.h"
#include "playcontroller_live.h"
#include "preload.h"
#include "temp_folder.h"
#include "util/filesys.h"
#include "util/gl_window.h"
#include "util/loader.h"

namespace {

class Preload : public GlWindow {
 protected:
  void SetUp() override {
    GlWindow::SetUp();
    if (HasFatalFailure()) return;
    screen_window = window_;
    {
      log_capture quiet;
      loader_.set_transparent(true);
      loader_.add_glob("data.glob");
    }
    loader_instance = &loader_;
    options_instance = &options_;
  }
  void TearDown() override {
    // The held samples and textures are dropped first, while the loader and the GL window they
    // were made with still exist.
    preloaded_samples.clear();
    preloaded_textures.clear();
    loader_instance = nullptr;
    options_instance = nullptr;
    playcontroller_instance = nullptr;
    screen_window = nullptr;
    GlWindow::TearDown();
  }
  void write(const std::string& relative, const std::string& bytes) {
    mkdir_for_file(relative);
    std::ofstream(relative, std::ios::binary) << bytes;
  }
  temp_folder tmp_;
  // Members are destroyed in reverse order, so the working folder is left before tmp_ goes.
  scoped_working_folder working_{tmp_.path()};
  loader loader_;
  options_struct options_;
};

TEST_F(Preload, LoadingBarGrowsFromTheLeftAcrossTheMiddle) {
  // Drawn into a frame buffer of our own, so the swap cannot take the picture away.
  GLuint fbo = 0, colour = 0;
  glGenFramebuffers(1, &fbo);
  glGenRenderbuffers(1, &colour);
  glBindRenderbuffer(GL_RENDERBUFFER, colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 200, 200);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  glViewport(0, 0, 200, 200);
  view_width = view_height = 200;
  draw_loading_bar(0.5);
  // At 0.5 the bar ends at x = 100 of 200, so 98 is white and 102 is sky. Its 50 rows are centred
  // on y = 100, from 75 to 125, which puts 76 and 123 just inside.
  const std::array<int, 4> white = {255, 255, 255, 217}, sky = {82, 171, 255, 255};
  EXPECT_EQ(pixel(2, 100), white);
  EXPECT_EQ(pixel(98, 76), white);
  EXPECT_EQ(pixel(98, 123), white);
  EXPECT_EQ(pixel(30, 70), sky);    // below the bar, which is 50 high
  EXPECT_EQ(pixel(30, 130), sky);   // above it
  EXPECT_EQ(pixel(102, 100), sky);  // right of its end
  view_width = view_height = size;
  glViewport(0, 0, size, size);
  GLfloat clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  EXPECT_EQ(clear[0] + clear[1] + clear[2] + clear[3], 0.0f);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(1, &fbo);
  glDeleteRenderbuffers(1, &colour);
}

TEST_F(Preload, BothListsAreLoadedAndHeldThenTheDownscalerIsSet) {
  // Neither sound exists in the temporary folder, yet both lines count. The image list below has
  // no final newline and its one name still counts.
  write("data/sound_files_preload.txt", "data/sounds/a.wav\ndata/sounds/missing.wav\n");
  write("data/image_files_preload.txt", "data/none.png");
  options_.texture_downscaler_power = 2;
  log_capture log;
  preload_assets();
  EXPECT_EQ(preloaded_samples.size(), 2u);  // a name that fails keeps an empty handle
  EXPECT_EQ(preloaded_textures.size(), 1u);
  EXPECT_EQ(loader_.get_texture_downscaler(), 4);
  const std::string text = log.text();
  for (const char* line :
       {"- main: preloading wav files\n- --- 2 to load\n- --- has vector\n", "- main: preloading image files\n",
        "- --- 1 to load\n", "- main: setting texture downscaler = 4\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << text;

  // 33 & 31 is 1, and 1 << 1 gives the 2 expected below.
  options_.texture_downscaler_power = 33;  // the low five bits count
  preload_assets();
  EXPECT_EQ(loader_.get_texture_downscaler(), 2);
}

TEST_F(Preload, OneScreenForEachCorruptedSlot) {
  temp_folder user;
  std::string old = user_folder;
  user_folder = user.path();
  std::ofstream(user.path() + "savegame1.dat") << "not a slot";
  // Slot 2 has no file, and an absent file must not raise a screen, so two are expected.
  std::ofstream(user.path() + "savegame3.dat") << "nor this";
  playcontroller_live controller;
  playcontroller_instance = &controller;
  log_capture log;
  warn_about_corrupted_saveslots();
  const std::string text = log.text();
  size_t screens = 0;
  for (size_t at = text.find("main: showing serious error screen"); at != std::string::npos;
       at = text.find("main: showing serious error screen", at + 1))
    ++screens;
  EXPECT_EQ(screens, 2u) << text;
  EXPECT_EQ(text.find("could not validate slot 1"), std::string::npos);
  // Put back because the global outlives this test, while the folder it named is removed with
  // user.
  user_folder = old;
}

}  // namespace
