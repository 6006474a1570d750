/*
 * Keeps a centred copy of the viewport's pixels in a power-of-two texture and sets up the texture
 * matrix for drawing it again. update_size comes first, since it makes the texture and sets the
 * sizes that grab and bind work from. grab then fills it, and each bind needs its unbind, which
 * pops the matrix that bind pushed.
 */
#include "util/screentexture.h"

#include <GL/glew.h>

#include "util/viewport.h"

namespace {

// Smallest power of two not below size: 800 gives 1024, 1024 stays 1024, and 0 gives 1.
int32_t power_of_two_above(int32_t size) {
  int32_t p = 1;
  while (p < size) p *= 2;
  return p;
}

}  // namespace

screentexture::~screentexture() {
  if (gl_name != 0) glDeleteTextures(1, &gl_name);
}

void screentexture::update_size() {
  if (view_width == screen_width && view_height == screen_height) return;
  screen_width = view_width;
  screen_height = view_height;
  const int32_t w = power_of_two_above(view_width);
  const int32_t h = power_of_two_above(view_height);
  if (w == tex_width && h == tex_height) return;
  tex_width = w;
  tex_height = h;
  create_gl_texture();
}

void screentexture::create_gl_texture() {
  if (gl_name != 0) glDeleteTextures(1, &gl_name);
  glGenTextures(1, &gl_name);
  glBindTexture(GL_TEXTURE_2D, gl_name);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, tex_width, tex_height, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  // The mipmaps get their content when grab copies into level 0, which makes GL rebuild the chain.
  glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
}

void screentexture::grab() {
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, gl_name);
  // The frame sits centred in the larger texture. It is read from the
  // viewport's corner: with letterbox bars the window's corner is a bar.
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, (tex_width - view_width) / 2, (tex_height - view_height) / 2, view_x, view_y,
                      view_width, view_height);
  glDisable(GL_TEXTURE_2D);
}

void screentexture::bind(double sx, double sy) {
  if (sx == 0) sx = view_width;
  if (sy == 0) sy = view_height;
  glMatrixMode(GL_TEXTURE);
  glPushMatrix();
  // GL applies the last call first. With default extents and 800 x 600 in 1024 x 1024, y = 0
  // becomes 212, then 212 / 1024, then -212 / 1024, which GL_REPEAT wraps to 812 / 1024, the top
  // edge of the copy.
  glScaled(1, -1, 1);
  glScaled((static_cast<double>(view_width) / tex_width) / sx, (static_cast<double>(view_height) / tex_height) / sy, 1);
  glTranslated((tex_width - view_width) / 2, (tex_height - view_height) / 2, 0);
  glMatrixMode(GL_MODELVIEW);
  glBindTexture(GL_TEXTURE_2D, gl_name);
  glEnable(GL_TEXTURE_2D);
}

void screentexture::unbind() {
  glDisable(GL_TEXTURE_2D);
  glMatrixMode(GL_TEXTURE);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

void screentexture::release() {
  if (gl_name != 0) glDeleteTextures(1, &gl_name);
  gl_name = 0;
}
