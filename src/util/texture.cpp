/*
 * Creates 2D GL textures, either filled from pixels or with only a name and sampling state.
 * create_texture runs upload, which gets a name, lets init_blank record size, format and filters
 * in the fields, and then passes those fields to GL. Binding goes through gl_name, while own_name
 * is the one the destructor deletes; upload and init_empty make the two equal.
 */
#include "util/texture.h"

#include <GL/glew.h>

#include <cassert>
#include <cstring>
#include <vector>

#include "util/log.h"

texture::~texture() {
  if (own_name != 0) glDeleteTextures(1, &own_name);
  gl_name = 0;
  own_name = 0;
}

// Fills the fields only and makes no GL call, so it has to run before the code that sends wrap and
// the filters to GL. bpp is bits per texel: GL_RGBA gives 32, or 128 with GL_FLOAT. An unknown
// format or type is logged and leaves 0.
void texture::init_blank(int32_t w, int32_t h, uint32_t fmt, uint32_t type, bool point, bool edge) {
  width = w;
  height = h;
  width_d = w;
  height_d = h;
  scale = 1.0;
  format = fmt;
  pixel_type = type;
  switch (fmt) {
    case GL_ALPHA:
      bpp = 8;
      break;
    case GL_RGB:
      bpp = 24;
      break;
    case GL_RGBA:
      bpp = 32;
      break;
    case GL_DEPTH_COMPONENT:
      bpp = 8;
      break;
    default:
      bpp = 0;
      log_line('!', "texture init blank warning: unknown pixel format ", fmt, "; setting bpp to ", 0);
  }
  if (type == GL_FLOAT) {
    bpp *= 4;
  } else if (type != GL_UNSIGNED_BYTE) {
    bpp = 0;
    log_line('!', "texture init blank warning: unknown pixel type ", type, "; setting bpp to ", 0);
  }
  nearest = point;
  clamp = edge;
  mag_filter = point ? GL_NEAREST : GL_LINEAR;
  min_filter = point ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
  wrap = edge ? GL_CLAMP_TO_EDGE : GL_REPEAT;
}

void texture::generate_name() {
  // A name already held is reused, so a second upload replaces the image in the same texture
  // object.
  if (own_name == 0) glGenTextures(1, &own_name);
}

// The values go to GL but not into the fields, so the next bind_unit0 puts the stored ones back.
// The bind lands on whichever unit is active.
void texture::set_parameters(uint32_t wrap_s, uint32_t wrap_t, uint32_t mag, uint32_t min) {
  glBindTexture(GL_TEXTURE_2D, gl_name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrap_s));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrap_t));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(mag));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(min));
}

void texture::bind_unit0() {
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, gl_name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrap));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrap));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(mag_filter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(min_filter));
}

// Allocates no image: gl_name must be given storage afterwards before it can be sampled.
void texture::init_empty(int32_t w, int32_t h, uint32_t fmt, bool point, bool edge) {
  generate_name();
  gl_name = own_name;
  init_blank(w, h, fmt, GL_UNSIGNED_BYTE, point, edge);
  bind_unit0();
}

namespace {

// Point-sampled mipmaps: each texel of a level is the top-left texel of its
// 2 x 2 block above, so hard texel edges stay hard at every distance. The
// chain ends with a 0 x 0 level.
void texture_create_upload_image_data_mipmaps(const unsigned char* pixels, int32_t width, int32_t height, GLenum format,
                                              GLenum pixel_type, int32_t bpp) {
  // Each level is sent from here, so GL must not derive its own from level 0; an earlier upload
  // into the same name may have turned that on.
  glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_FALSE);
  assert(0x1401 == pixel_type);
  if (width <= 0 || height <= 0) return;
  const size_t n = static_cast<size_t>(bpp / 8);
  const unsigned char* level = pixels;
  std::vector<unsigned char> current, next;
  int32_t w = width, h = height;
  for (GLint index = 0;; ++index) {
    glTexImage2D(GL_TEXTURE_2D, index, static_cast<GLint>(format), w, h, 0, format, GL_UNSIGNED_BYTE,
                 w > 0 && h > 0 ? level : nullptr);
    // Tested after the upload, so a 4 x 4 image sends levels of size 4, 2, 1 and 0.
    if (w < 1 || h < 1) break;
    const int32_t nw = w / 2, nh = h / 2;
    next.resize(static_cast<size_t>(nw) * static_cast<size_t>(nh) * n);
    for (int32_t y = 0; y < nh; ++y)
      for (int32_t x = 0; x < nw; ++x)
        std::memcpy(&next[(static_cast<size_t>(y) * nw + x) * n],
                    level + (static_cast<size_t>(2 * y) * w + static_cast<size_t>(2 * x)) * n, n);
    // From the second pass on, level points into current while next is filled, so the swap has to
    // wait until the copying is done. The caller's pixels are read in the first pass and never
    // written.
    current.swap(next);
    level = current.data();
    w = nw;
    h = nh;
  }
}

}  // namespace

void texture::upload(const unsigned char* pixels, int32_t w, int32_t h, uint32_t fmt, bool point, bool edge) {
  generate_name();
  gl_name = own_name;
  init_blank(w, h, fmt, GL_UNSIGNED_BYTE, point, edge);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, gl_name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrap));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrap));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(mag_filter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(min_filter));

  // GL copies the caller's pixels as it uploads them and nothing here
  // changes them: they go up as they are, without a copy of our own.
  const unsigned char* image = w > 0 && h > 0 ? pixels : nullptr;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, gl_name);
  // Square images only: halving 4 x 2 this way would go to 2 x 1 and then 1 x 0, missing the 1 x 1
  // level that mipmapped filtering needs.
  if (w == h && nearest) {
    texture_create_upload_image_data_mipmaps(image, w, h, format, pixel_type, bpp);
  } else {
    // Must be set before glTexImage2D, since the upload of level 0 is what triggers the
    // generation.
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), w, h, 0, format, pixel_type, image);
  }
}

ref<texture> create_texture(const unsigned char* pixels, int32_t width, int32_t height, uint32_t format, bool nearest,
                            bool clamp) {
  // Before a GL context exists GLEW has no entry points: a texture then
  // cannot be made, and calling through them would end the program.
  if (!glActiveTexture) {
    log_line('*', "create texture fatal: no GL context");
    return ref<texture>();
  }
  ref<texture> result(new texture);
  result->upload(pixels, width, height, format, nearest, clamp);
  return result;
}
