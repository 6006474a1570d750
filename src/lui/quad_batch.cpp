/*
 * Collects coloured, optionally textured quads and draws them in runs that share one GL state.
 * begin_quad decides whether the next quad fits the waiting run, corner stores its vertices with
 * the current colour, and emit draws them all. Three sets of state are kept apart: what the
 * waiting run needs, what GL was last set to, and the current colour. Callers give begin_quad
 * first and then four corners, inside a scope so that the quads are sent when the outermost one
 * ends.
 */
#include "lui/quad_batch.h"

#include <GL/glew.h>

namespace lui {

quad_batch::scope::scope() { ++ui_batch().depth_; }

quad_batch::scope::~scope() {
  quad_batch& b = ui_batch();
  // Scopes nest, and an inner one closing leaves the quads waiting for the outer one.
  if (--b.depth_ == 0) b.restore();
}

void quad_batch::begin_quad(bool blend, uint32_t texture, white_texel white) {
  dirty_ = true;
  // Kept per quad, because a run may end up textured while some of its quads are not.
  quad_textured_ = texture != 0;
  if (!pending_.empty()) {
    bool joins = blend == blend_;
    // Blending has to match in any case. A box without texture followed by a label with texture 7
    // joins if 7 has a white texel: the run becomes textured with 7 and the box is drawn from that
    // texel. Two different textures never share a run.
    if (joins && texture == 0) {
      joins = texture_ == 0 || white_.found();
    } else if (joins && texture != texture_) {
      // Only untextured quads wait: they may go out with this texture's white.
      joins = texture_ == 0 && white.found();
    }
    if (joins) {
      if (texture != 0) {
        texture_ = texture;
        // A quad of the same texture may come without its white (an icon
        // does not look for one): the untextured quads waiting still need it.
        if (white.found()) white_ = white;
      }
      return;
    }
    // The waiting quads are drawn with the old state before the fields below are overwritten.
    emit();
  }
  blend_ = blend;
  texture_ = texture;
  white_ = texture ? white : white_texel{};
}

void quad_batch::corner(double s, double t, double x, double y, double z) {
  // As glVertex3d and glTexCoord2d would store them.
  pending_.push_back({current_.r, current_.g, current_.b, current_.a, static_cast<float>(s), static_cast<float>(t),
                      static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), quad_textured_});
}

void quad_batch::emit() {
  if (pending_.empty()) return;
  // While known_ is false, GL may have been changed by other drawing, so the state is set even if
  // the remembered value matches.
  if (!known_ || gl_blend_ != blend_) {
    if (blend_)
      glEnable(GL_BLEND);
    else
      glDisable(GL_BLEND);
    gl_blend_ = blend_;
  }
  const bool textured = texture_ != 0;
  if (textured) {
    if (gl_bound_ != texture_) {
      glBindTexture(GL_TEXTURE_2D, texture_);
      gl_bound_ = texture_;
    }
    if (!known_ || !gl_textured_) glEnable(GL_TEXTURE_2D);
  } else if (!known_ || gl_textured_) {
    glDisable(GL_TEXTURE_2D);
  }
  gl_textured_ = textured;
  known_ = true;
  glBegin(GL_QUADS);
  const vertex* last = nullptr;
  for (const vertex& v : pending_) {
    // The colour is sent only where it differs from the previous vertex, and for the first vertex
    // always.
    if (!last || v.r != last->r || v.g != last->g || v.b != last->b || v.a != last->a) glColor4f(v.r, v.g, v.b, v.a);
    // An untextured vertex in a textured run reads the white texel, which leaves its colour
    // unchanged under modulation.
    if (v.textured || !textured)
      glTexCoord2f(v.s, v.t);
    else
      glTexCoord2f(white_.s, white_.t);
    glVertex3f(v.x, v.y, v.z);
    last = &v;
  }
  glEnd();
  ++runs_;
  // GL's colour is now the last vertex's; a colour set after that corner still has to reach GL.
  // The pointer is not null here, as an empty batch returned at the top.
  if (last->r != current_.r || last->g != current_.g || last->b != current_.b || last->a != current_.a)
    glColor4f(current_.r, current_.g, current_.b, current_.a);
  pending_.clear();
}

void quad_batch::flush() { emit(); }

void quad_batch::restore() {
  emit();
  // With nothing drawn or coloured since the last restore, GL is left untouched.
  if (!dirty_) return;
  dirty_ = false;
  if (known_) {
    if (gl_blend_) glDisable(GL_BLEND);
    if (gl_textured_) glDisable(GL_TEXTURE_2D);
  }
  glColor4f(current_.r, current_.g, current_.b, current_.a);
  // Whatever draws next may change any of it, the binding too.
  known_ = false;
  gl_bound_ = 0;
}

quad_batch& ui_batch() {
  static quad_batch batch;
  return batch;
}

white_texel find_white_texel(uint32_t gl_name) {
  white_texel found;
  if (gl_name == 0) return found;
  GLint bound = 0, width = 0, height = 0;
  // The caller's binding is remembered and put back at the end, so the search can run between
  // other GL work.
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glBindTexture(GL_TEXTURE_2D, gl_name);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  // Below 3 texels a side no texel has all eight neighbours. The upper limit holds the read-back
  // to 8192 x 8192 x 4 bytes, which is 256 MiB.
  if (width >= 3 && height >= 3 && width <= 8192 && height <= 8192) {
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    auto white = [&](int x, int y) {
      const unsigned char* p = &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 4];
      return p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 255;
    };
    // The neighbours too, so that linear filtering at the centre reads white alone.
    for (int y = 1; y + 1 < height && !found.found(); ++y)
      for (int x = 1; x + 1 < width && !found.found(); ++x) {
        bool all = true;
        for (int dy = -1; dy <= 1 && all; ++dy)
          for (int dx = -1; dx <= 1 && all; ++dx) all = white(x + dx, y + dy);
        // The half texel moves from the corner to the centre: x = 10 in a width of 64 gives s =
        // 10.5 / 64, about 0.164.
        if (all) found = {static_cast<float>((x + 0.5) / width), static_cast<float>((y + 0.5) / height)};
      }
  }
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
  return found;
}

}  // namespace lui
