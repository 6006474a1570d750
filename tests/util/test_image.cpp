/*
 * Checks the conversion of SDL surfaces into float images and the bounds rule of get_pixel. Bytes
 * of 0 to 255 become channels of 0 to 1, in red, green, blue, alpha order. The surface tests free
 * the surface before they read the image, so the image has to own its pixels.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "log_capture.h"
#include "util/image.h"

namespace {

TEST(Image, ReadsSurfacesInMemoryOrder) {
  SDL_Surface* s = SDL_CreateRGBSurface(0, 2, 1, 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
  ASSERT_NE(s, nullptr);
  const unsigned char bytes[8] = {255, 128, 0, 64, 1, 2, 3, 4};
  std::memcpy(s->pixels, bytes, 8);
  ref<image> img = image_from_sdl_surface(s);
  SDL_FreeSurface(s);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->width, 2);
  EXPECT_EQ(img->height, 1);
  ASSERT_EQ(img->pixels.size(), 2u);
  const vecco<float, 4> p = img->get_pixel(0, 0);
  EXPECT_FLOAT_EQ(p[0], 1.0f);
  // 128 / 255 is 0.50196, and the alpha below is 64 / 255, or 0.25098.
  EXPECT_NEAR(p[1], 0.50196, 1e-5);
  EXPECT_FLOAT_EQ(p[2], 0.0f);
  EXPECT_NEAR(p[3], 0.25098, 1e-5);
}

TEST(Image, TwentyFourBitRowsFollowThePitchAndAreOpaque) {
  // Three pixels of three bytes: SDL pads each row to 12 bytes.
  SDL_Surface* s = SDL_CreateRGBSurface(0, 3, 2, 24, 0x0000FF, 0x00FF00, 0xFF0000, 0);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->pitch, 12);
  auto* p = static_cast<unsigned char*>(s->pixels);
  // Pixel (2, 1) gets 50, 51, 52 at offset 12 + 6 = 18. A reader that assumed packed rows of 9
  // bytes would look at offset 15 and find 40.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      for (int c = 0; c < 3; ++c) p[y * s->pitch + x * 3 + c] = static_cast<unsigned char>(10 * (y * 3 + x) + c);
  ref<image> img = image_from_sdl_surface(s);
  SDL_FreeSurface(s);
  ASSERT_TRUE(img);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      const vecco<float, 4> v = img->get_pixel(x, y);
      EXPECT_FLOAT_EQ(v[0] * 255, 10.0f * (y * 3 + x)) << x << "," << y;
      EXPECT_FLOAT_EQ(v[2] * 255, 10.0f * (y * 3 + x) + 2) << x << "," << y;
      EXPECT_EQ(v[3], 1.0f);
    }
}

TEST(Image, OtherDepthsAreRefused) {
  SDL_Surface* s = SDL_CreateRGBSurface(0, 2, 2, 8, 0, 0, 0, 0);
  ASSERT_NE(s, nullptr);
  log_capture captured;
  EXPECT_FALSE(image_from_sdl_surface(s));
  EXPECT_EQ(captured.text(), "* image load fatal: unsupported BPP 8\n");
  SDL_FreeSurface(s);
}

TEST(Image, PositionsOutsideReadWhite) {
  image img;
  img.width = 2;
  img.height = 3;
  img.pixels.assign(6, vecco<float, 4>{{0, 0, 0, 0}});
  // Rows are stored one after another, so index 5 is y * width + x for (1, 2).
  img.pixels[5] = {{0.1f, 0.2f, 0.3f, 0.4f}};
  // Each axis needs its own check: (2, 0) would otherwise give index 2, which is the valid pixel
  // (0, 1). The last pair holds the extreme int values, which would overflow if the index were
  // computed before the check.
  const int outside[][2] = {{-1, 0}, {2, 0}, {0, 3}, {0, -1}, {-2147483647 - 1, 2147483647}};
  for (const auto& at : outside) {
    const vecco<float, 4> p = img.get_pixel(at[0], at[1]);
    EXPECT_EQ((std::vector<float>{p[0], p[1], p[2], p[3]}), (std::vector<float>{1, 1, 1, 1})) << at[0] << "," << at[1];
  }
  EXPECT_FLOAT_EQ(img.get_pixel(1, 2)[3], 0.4f);
  EXPECT_FLOAT_EQ(img.get_pixel(0, 0)[3], 0.0f);
}

}  // namespace
