#pragma once
// Bitmap fonts: a glyph atlas texture and up to 256 glyphs, one for each
// byte value, read from a Lua definition table with the keys "texture",
// "pixelsize" and "glyph_0" to "glyph_255". Fonts are registered by name;
// everything that draws with one holds it by counted handle, so a font
// replaced in the registry or cleared from it lives on for its holders.
#include <lua.hpp>
#include <string>

#include "lui/quad_batch.h"
#include "lui/rpos.h"
#include "util/ref.h"
#include "util/texture.h"

namespace lui {

class font {
 public:
  struct glyph {
    double bearing_x = 0, bearing_y = 0;
    double texcoord_x = 0, texcoord_y = 0;
    double extent_x = 0, extent_y = 0;  // in texture coordinates
    double size_x = 0, size_y = 0;      // in font units
    double advance = 0;
  };

  font() = default;
  font(const font&) = delete;
  font& operator=(const font&) = delete;
  virtual ~font() = default;

  // Reads the definition table on top of the stack; without its texture the
  // font reads no glyph, draws nothing and measures everything as 0 wide.
  void init(lua_State* L);

  // Defines the glyph of a code as a definition table would, for fonts
  // that are made without one (measuring only: there is no atlas).
  void define_glyph(unsigned char code, const glyph& g) {
    glyphs_[code] = g;
    defined_[code] = true;
  }
  // Null for a byte without a glyph.
  const glyph* find_glyph(unsigned char code) const { return defined_[code] ? &glyphs_[code] : nullptr; }

  // The pen advance of a byte at the horizontal scale sx, as text_width
  // adds it up; 0 for a byte without a glyph.
  double scaled_advance(unsigned char code, double sx) const {
    return defined_[code] ? glyphs_[code].advance * pixelsize * sx : 0;
  }
  // Only scale.x is used.
  double text_width(const rpos& scale, const std::string& text) const;
  // The quad of one glyph between the caller's glBegin (GL_QUADS) and glEnd,
  // with the caller's texture bound.
  void draw_glyph(const rpos& pos, const rpos& scale, unsigned char code, bool slant) const;
  // Binds the atlas and draws the bytes in one batch of quads from the pen
  // position; sets neither colour nor blending.
  void draw_string(const rpos& pos, const rpos& scale, const std::string& text, bool slant) const;
  // The same quads given to the UI's batch, blended, in its current colour.
  void draw_string(quad_batch& batch, const rpos& pos, const rpos& scale, const std::string& text, bool slant) const;

  double pixelsize = 0;
  ref<::texture> atlas;
  // Where the UI's boxes may take their white from, to go out with the text.
  white_texel white;

 private:
  // The corners of a glyph's quad as s, t, x, y, in the order they are drawn.
  void glyph_corners(const rpos& pos, const rpos& scale, unsigned char code, bool slant, double out[4][4]) const;

  glyph glyphs_[256];
  bool defined_[256] = {};
};

// Builds a font from the definition table on top of the stack and stores it
// under the name, replacing any font of that name, even when its texture
// could not be loaded.
void register_font(const std::string& name, lua_State* L);
// Empty when no font has that name.
ref<font> get_font(const std::string& name);
void clear_fonts();

}  // namespace lui
