/*
 * Checks what create_texture and the init calls of texture leave behind, by reading back fields,
 * log text and GL state. The tests on the GlWindow fixture query whichever texture is bound, so
 * several depend on creation leaving the new one bound, or on level_widths binding its argument.
 * numbered_pixels makes images whose bytes tell where a pixel came from, which shows what a mipmap
 * level picked.
 */
#include <gtest/gtest.h>

#include <vector>

#include "allocation_count.h"
#include "gl_window.h"
#include "log_capture.h"
#include "util/texture.h"

namespace {

// Each test runs in a process of its own under CTest: this one opens no GL.
TEST(TextureWithoutGl, IsRefusedInsteadOfCallingIntoNothing) {
  // The pointer stays null until GL is loaded. If an earlier test in the same process filled it,
  // the refusal could not be observed.
  if (glActiveTexture) GTEST_SKIP() << "another test in this process has loaded GL";
  const unsigned char pixel[4] = {1, 2, 3, 4};
  log_capture log;
  EXPECT_FALSE(create_texture(pixel, 1, 1, GL_RGBA, true, false));
  EXPECT_EQ(log.text(), "* create texture fatal: no GL context\n");
}

TEST(TextureBlank, BitsPerPixelByFormatAndType) {
  // The expected depth is channels times bits per channel: GL_RGBA with GL_FLOAT gives 4 * 32 =
  // 128. The last two rows expect 0 and a warning that prints the row's own enum in decimal.
  struct {
    GLenum format, type;
    int bpp;
    const char* warning;
  } cases[] = {
      {GL_RGB, GL_UNSIGNED_BYTE, 24, ""},
      {GL_ALPHA, GL_UNSIGNED_BYTE, 8, ""},
      {GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE, 8, ""},
      {GL_RGBA, GL_UNSIGNED_BYTE, 32, ""},
      {GL_RGBA, GL_FLOAT, 128, ""},
      {GL_LUMINANCE, GL_UNSIGNED_BYTE, 0,
       "! texture init blank warning: unknown pixel format 6409; setting bpp to 0\n"},
      {GL_RGBA, GL_SHORT, 0, "! texture init blank warning: unknown pixel type 5122; setting bpp to 0\n"},
  };
  for (const auto& c : cases) {
    texture t;
    log_capture captured;
    t.init_blank(3, 5, c.format, c.type, false, false);
    EXPECT_EQ(captured.text(), c.warning);
    EXPECT_EQ(t.bpp, c.bpp) << c.format << " " << c.type;
    EXPECT_EQ(t.width_d, 3.0);
    EXPECT_EQ(t.height_d, 5.0);
    EXPECT_EQ(t.scale, 1.0);
    EXPECT_EQ(t.gl_name, 0u);  // no GL object
  }
}

using Texture = GlWindow;

// Red holds the column and green the row, rows in order from y = 0. Both are cut to a byte, so
// positions stay distinct up to a side of 256.
std::vector<unsigned char> numbered_pixels(int w, int h) {
  std::vector<unsigned char> p;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p.insert(p.end(), {static_cast<unsigned char>(x), static_cast<unsigned char>(y), 7, 255});
  return p;
}

// Leaves t bound, which parameter reads after it rely on. A level without an image reports width
// 0, so zeros show where the chain ends.
std::vector<GLint> level_widths(const texture& t) {
  glBindTexture(GL_TEXTURE_2D, t.gl_name);
  std::vector<GLint> widths;
  for (int level = 0; level < 6; ++level) widths.push_back(GlWindow::level_parameter(level, GL_TEXTURE_WIDTH));
  return widths;
}

TEST_F(Texture, PointSampledSquaresBuildTheirOwnMipmaps) {
  ref<texture> eight = create_texture(numbered_pixels(8, 8).data(), 8, 8, GL_RGBA, true, false);
  EXPECT_EQ(level_widths(*eight), (std::vector<GLint>{8, 4, 2, 1, 0, 0}));
  EXPECT_EQ(texture_parameter(GL_GENERATE_MIPMAP), GL_FALSE);

  ref<texture> six = create_texture(numbered_pixels(6, 6).data(), 6, 6, GL_RGBA, true, false);
  EXPECT_EQ(level_widths(*six), (std::vector<GLint>{6, 3, 1, 0, 0, 0}));
  EXPECT_EQ(level_parameter(1, GL_TEXTURE_HEIGHT), 3);
  // Level 1 takes the top-left pixel of each 2 x 2 block, unaveraged.
  std::vector<unsigned char> level1(3 * 3 * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 1, GL_RGBA, GL_UNSIGNED_BYTE, level1.data());
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      // For x = 2, y = 1 the source pixel is (4, 2), so red is 4 and green 2; averaging its block
      // would give 4.5 and 2.5 before rounding.
      EXPECT_EQ(level1[(y * 3 + x) * 4], 2 * x);
      EXPECT_EQ(level1[(y * 3 + x) * 4 + 1], 2 * y);
    }
}

// Each texture misses one of the two conditions: the first is point sampled but not square, the
// second square but smoothly filtered.
TEST_F(Texture, OtherTexturesLeaveMipmapsToGl) {
  ref<texture> wide = create_texture(numbered_pixels(8, 4).data(), 8, 4, GL_RGBA, true, false);
  EXPECT_EQ(texture_parameter(GL_GENERATE_MIPMAP), GL_TRUE);
  EXPECT_EQ(level_widths(*wide)[0], 8);
  EXPECT_EQ(level_parameter(0, GL_TEXTURE_HEIGHT), 4);

  ref<texture> smooth = create_texture(numbered_pixels(8, 8).data(), 8, 8, GL_RGBA, false, false);
  EXPECT_EQ(texture_parameter(GL_GENERATE_MIPMAP), GL_TRUE);
  EXPECT_EQ(level_widths(*smooth)[0], 8);
}

// GL copies the pixels as it takes them: a copy of our own first would cost
// every large texture of the start-up its size again in memory and time.
TEST_F(Texture, UploadsTheCallersPixelsWithoutACopyOfItsOwn) {
  // The image takes 128 * 128 * 4 = 65536 bytes, so the limit is 32768. Levels from 64 x 64 down
  // to 1 x 1 add 21844 bytes and fit; a full copy would not.
  const int side = 128;
  const std::vector<unsigned char> pixels = numbered_pixels(side, side);
  for (bool nearest : {true, false}) {
    SCOPED_TRACE(nearest ? "mipmaps of its own" : "mipmaps by GL");
    // The driver compiles what it builds mipmaps with at the first chain, with allocations of its own.
    create_texture(pixels.data(), side, side, GL_RGBA, nearest, false);
    allocation_count counted;
    ref<texture> t = create_texture(pixels.data(), side, side, GL_RGBA, nearest, false);
    // Its own levels below the first come to a third of the image.
    EXPECT_LT(counted.bytes(), pixels.size() / 2);
  }
}

TEST_F(Texture, FiltersAndWrapFollowTheFlags) {
  struct {
    bool nearest, clamp;
    GLint mag, min, wrap;
  } cases[] = {
      {true, false, GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST, GL_REPEAT},
      {false, true, GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR, GL_CLAMP_TO_EDGE},
  };
  const std::vector<unsigned char> pixels = numbered_pixels(4, 4);
  for (const auto& c : cases) {
    ref<texture> t = create_texture(pixels.data(), 4, 4, GL_RGBA, c.nearest, c.clamp);
    EXPECT_NE(t->gl_name, 0u);
    // Equal names mean the texture generated its GL name itself and deletes it when destroyed; a
    // borrowed name sits in gl_name alone.
    EXPECT_EQ(t->gl_name, t->own_name);
    EXPECT_EQ(t->bpp, 32);
    glBindTexture(GL_TEXTURE_2D, t->gl_name);
    EXPECT_EQ(texture_parameter(GL_TEXTURE_MAG_FILTER), c.mag);
    EXPECT_EQ(texture_parameter(GL_TEXTURE_MIN_FILTER), c.min);
    EXPECT_EQ(texture_parameter(GL_TEXTURE_WRAP_S), c.wrap);
    EXPECT_EQ(texture_parameter(GL_TEXTURE_WRAP_T), c.wrap);
  }
}

TEST_F(Texture, TheFirstRowIsAtTZero) {
  // Bottom of the viewport samples t = 0: the first row, red there.
  std::vector<unsigned char> pixels = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
  ref<texture> t = create_texture(pixels.data(), 2, 2, GL_RGBA, true, true);
  glEnable(GL_TEXTURE_2D);
  glColor4f(1, 1, 1, 1);
  fill_viewport();
  glDisable(GL_TEXTURE_2D);
  EXPECT_EQ(pixel(size / 2, 2), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(pixel(size / 2, size - 3), (std::array<int, 4>{0, 0, 255, 255}));
}

TEST_F(Texture, DestructionDeletesOnlyItsOwnName) {
  GLuint borrowed = 0;
  glGenTextures(1, &borrowed);
  // A generated name becomes a texture object only once bound; without this, glIsTexture would be
  // false for it from the start.
  glBindTexture(GL_TEXTURE_2D, borrowed);
  GLuint owned = 0;
  {
    texture t;
    t.gl_name = borrowed;  // bound by name, not generated here
    ref<texture> other = create_texture(numbered_pixels(2, 2).data(), 2, 2, GL_RGBA, false, false);
    owned = other->own_name;
    EXPECT_TRUE(glIsTexture(owned));
  }
  EXPECT_TRUE(glIsTexture(borrowed));
  EXPECT_FALSE(glIsTexture(owned));
  glDeleteTextures(1, &borrowed);
}

TEST_F(Texture, EmptyTexturesGetTheirSettingsButNoImage) {
  texture t;
  t.init_empty(16, 8, GL_RGBA, true, true);
  // With name 0 the reads below would describe GL's default texture, so the test stops here.
  ASSERT_NE(t.gl_name, 0u);
  EXPECT_EQ(t.width, 16);
  EXPECT_EQ(texture_parameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_NEAREST);
  EXPECT_EQ(texture_parameter(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
  EXPECT_EQ(level_parameter(0, GL_TEXTURE_WIDTH), 0);
  t.set_parameters(GL_REPEAT, GL_CLAMP_TO_EDGE, GL_LINEAR, GL_LINEAR);
  EXPECT_EQ(texture_parameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
  EXPECT_EQ(texture_parameter(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
  // Binding puts back the wrap and filters chosen by the two flags of init_empty, so what
  // set_parameters changed lasts only until this call.
  t.bind_unit0();
  EXPECT_EQ(texture_parameter(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
  EXPECT_EQ(texture_parameter(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
}

}  // namespace
