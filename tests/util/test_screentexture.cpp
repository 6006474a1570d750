/*
 * Checks the texture that holds a copy of the screen: its power-of-two size, where grab puts the
 * frame in it, and the texture matrix that bind sets up to find the frame again. The tests steer
 * screentexture through the shared view_x, view_y, view_width and view_height, and must call
 * update_size after changing the size and before grab or bind. For grab they first draw a known
 * pattern into a frame buffer of their own, which has to stay bound until the copy is made.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gl_window.h"
#include "util/screentexture.h"

namespace {

class ScreenTexture : public GlWindow {
 protected:
  void SetUp() override {
    GlWindow::SetUp();
    if (HasFatalFailure()) return;
  }
  void TearDown() override {
    // The view size outlives the test that changed it, so it goes back to the window's size for
    // whatever runs next. The view position is not reset here; a test that moves it must put it
    // back.
    view_width = view_height = size;
    GlWindow::TearDown();
  }
  // A frame buffer of the viewport's size, each pixel's red its x + y mod 251, so every offset shows.
  void draw_into_framebuffer(int w, int h) {
    glGenFramebuffers(1, &fbo_);
    glGenRenderbuffers(1, &colour_);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    // A failed ASSERT leaves just this helper, so callers must check HasFatalFailure before they
    // go on.
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    // Green, blue and alpha stay zero: copying a colour buffer into a luminance texture takes the
    // red component alone.
    std::vector<unsigned char> frame(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        frame[(static_cast<size_t>(y) * w + x) * 4] = static_cast<unsigned char>((x + y) % 251);
    glViewport(0, 0, w, h);
    // Sets the raster position in window coordinates, so the current matrices cannot shift the
    // picture.
    glWindowPos2i(0, 0);
    glDrawPixels(w, h, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
  }
  // Call it after grab, and before the next draw_into_framebuffer, which overwrites both names.
  void drop_framebuffer() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo_);
    glDeleteRenderbuffers(1, &colour_);
  }
  GLuint fbo_ = 0, colour_ = 0;
};

TEST_F(ScreenTexture, SizesAreThePowersOfTwoAboveTheViewport) {
  struct {
    // Width and height round up separately, so 1280 x 720 gives 2048 x 1024. A side that is a
    // power of two already stays as it is: 1024 gives 1024 and 1 gives 1.
    int vw, vh, tw, th;
  } cases[] = {{1024, 768, 1024, 1024}, {1280, 720, 2048, 1024}, {1, 1, 1, 1}, {1000, 700, 1024, 1024}};
  for (const auto& c : cases) {
    screentexture s;
    view_width = c.vw;
    view_height = c.vh;
    s.update_size();
    ASSERT_NE(s.gl_name, 0u);
    EXPECT_EQ(s.tex_width, c.tw);
    EXPECT_EQ(s.tex_height, c.th);
    glBindTexture(GL_TEXTURE_2D, s.gl_name);
    EXPECT_EQ(level_parameter(0, GL_TEXTURE_WIDTH), c.tw);
    EXPECT_EQ(level_parameter(0, GL_TEXTURE_HEIGHT), c.th);
    EXPECT_EQ(level_parameter(0, GL_TEXTURE_INTERNAL_FORMAT), GL_LUMINANCE);
    // A mipmap filter needs the whole chain of levels, or the texture is incomplete.
    // GL_GENERATE_MIPMAP rebuilds the chain when level 0 is written.
    EXPECT_EQ(texture_parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(texture_parameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(texture_parameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(texture_parameter(GL_GENERATE_MIPMAP), GL_TRUE);
  }
}

TEST_F(ScreenTexture, KeepsItsTextureWhileThePowerOfTwoSizeHolds) {
  screentexture s;
  view_width = 1000;
  view_height = 700;
  s.update_size();
  const GLuint first = s.gl_name;
  view_width = 1020;
  view_height = 760;
  s.update_size();
  EXPECT_EQ(s.gl_name, first);
  EXPECT_EQ(s.screen_width, 1020);
  EXPECT_EQ(s.screen_height, 760);
  view_width = 1030;
  s.update_size();
  EXPECT_EQ(s.tex_width, 2048);
  // Holds only if the old texture is deleted and its name is not handed to the new one.
  EXPECT_FALSE(glIsTexture(first));
  s.release();
  EXPECT_EQ(s.gl_name, 0u);
}

TEST_F(ScreenTexture, GrabCentresTheFrameInTheTexture) {
  struct {
    // The offsets are half the unused space: (2048 - 1280) / 2 = 384 across and (1024 - 720) / 2 =
    // 152 up.
    int vw, vh, ox, oy;
  } cases[] = {{1024, 768, 0, 128}, {1280, 720, 384, 152}};
  for (const auto& c : cases) {
    view_width = c.vw;
    view_height = c.vh;
    screentexture s;
    s.update_size();
    draw_into_framebuffer(c.vw, c.vh);
    if (HasFatalFailure()) return;
    s.grab();
    drop_framebuffer();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    std::vector<unsigned char> texels(static_cast<size_t>(s.tex_width) * s.tex_height);
    glBindTexture(GL_TEXTURE_2D, s.gl_name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, texels.data());
    auto texel = [&](int x, int y) { return texels[static_cast<size_t>(y) * s.tex_width + x]; };
    // For 1280 x 720 the far corner (1279, 719) must land on texel (1663, 871) and hold 1998 mod
    // 251 = 241.
    const int probes[][2] = {{0, 0}, {c.vw - 1, c.vh - 1}, {17, 300}, {c.vw - 1, 0}};
    for (const auto& p : probes)
      EXPECT_EQ(texel(c.ox + p[0], c.oy + p[1]), (p[0] + p[1]) % 251) << c.vw << ": " << p[0] << "," << p[1];
  }
}

TEST_F(ScreenTexture, GrabReadsFromTheLetterboxedViewport) {
  // A 104 x 68 window whose picture of 64 x 48 sits 20 across and 10 up.
  draw_into_framebuffer(104, 68);
  if (HasFatalFailure()) return;
  view_x = 20;
  view_y = 10;
  view_width = 64;
  view_height = 48;
  screentexture s;
  s.update_size();
  s.grab();
  drop_framebuffer();
  // TearDown restores the size but not the position, so later tests would inherit the offset.
  view_x = view_y = 0;
  std::vector<unsigned char> texels(static_cast<size_t>(s.tex_width) * s.tex_height);
  glBindTexture(GL_TEXTURE_2D, s.gl_name);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, texels.data());
  // The texture is 64 x 64, so the picture starts at row 8 and column 0. Probe (5, 30) reads texel
  // (5, 38), which must hold 25 + 40 = 65: the window's pixel, not the picture's.
  const int oy = (s.tex_height - 48) / 2;
  for (const auto& p : {std::pair{0, 0}, std::pair{63, 47}, std::pair{63, 0}, std::pair{5, 30}})
    EXPECT_EQ(texels[static_cast<size_t>(oy + p.second) * s.tex_width + p.first], (20 + p.first + 10 + p.second) % 251)
        << p.first << "," << p.second;
}

TEST_F(ScreenTexture, BindWithZeroMeansTheViewportSize) {
  view_width = 1280;
  view_height = 720;
  screentexture s;
  s.update_size();
  auto matrix_after_bind = [&](double sx, double sy) {
    s.bind(sx, sy);
    // Has to be read between bind and unbind, since unbind pops the matrix.
    std::vector<double> m(16);
    glGetDoublev(GL_TEXTURE_MATRIX, m.data());
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    s.unbind();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    return m;
  };
  const std::vector<double> zero = matrix_after_bind(0, 0);
  EXPECT_EQ(zero, matrix_after_bind(1280, 720));
  // A UI point in screen pixels, y down, lands on the grabbed texel under it.
  const double u = 100, v = 50;
  // GL stores matrices by column, so elements 0, 4 and 12 give s, and 1, 5 and 13 give t.
  const double s_coord = zero[0] * u + zero[4] * v + zero[12];
  const double t_coord = zero[1] * u + zero[5] * v + zero[13];
  EXPECT_NEAR(s_coord * 2048, 384 + 100, 1e-6);
  // The frame's top edge lies at 152 + 720 = 872, and 50 down from it is 822, the same as 1024 -
  // 202.
  EXPECT_NEAR(-t_coord * 1024, 152 + 50, 1e-6);  // repeats: 1 - t is texel row 1024 - 202
  GLdouble after[16];
  glMatrixMode(GL_TEXTURE);
  glGetDoublev(GL_TEXTURE_MATRIX, after);
  glMatrixMode(GL_MODELVIEW);
  EXPECT_EQ(after[0], 1.0);  // popped back to identity
}

}  // namespace
