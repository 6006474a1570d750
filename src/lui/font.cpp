/*
 * Reads bitmap fonts from Lua tables, keeps them in a registry by name, and turns text into
 * textured quads. Both draw_string versions walk a pen along the bytes and take each quad from
 * glyph_corners; one sends it straight to GL, the other to the shared batch. Init has to succeed
 * in loading the atlas before either draws anything, while measuring needs just the glyph table
 * and pixelsize.
 */
#include "lui/font.h"

#include <GL/glew.h>

#include <map>

#include "util/loader.h"
#include "util/log.h"
#include "util/luahelp.h"

namespace lui {

namespace {

std::map<std::string, ref<font>> registered_fonts;

}  // namespace

void font::init(lua_State* L) {
  const std::string texture_name = luahelp::table_get_string(L, "texture", "");
  if (loader_instance) atlas = loader_instance->load_texture(texture_name, false, false);
  if (!atlas || atlas->gl_name == 0) {
    log_line('*', "font init fatal: couldn't load texture ``", texture_name, "''");
    return;
  }
  // Needs a loaded texture, since the texels are read back from GL; done once here so that drawing
  // text costs no read-back.
  white = find_white_texel(atlas->gl_name);
  pixelsize = luahelp::table_get_number(L, "pixelsize", 0);
  for (int code = 0; code < 256; ++code) {
    const std::string key = "glyph_" + std::to_string(code);
    // Pushes the glyph's table, or nil when the key is missing, so the number reads below see the
    // glyph and not the font. The pop at the end of the round brings the font table back to the
    // top for the next key.
    lua_getfield(L, -1, key.c_str());
    if (lua_istable(L, -1)) {
      glyph& g = glyphs_[code];
      g.bearing_x = luahelp::table_get_number(L, "bearing_x", 0);
      g.bearing_y = luahelp::table_get_number(L, "bearing_y", 0);
      g.texcoord_x = luahelp::table_get_number(L, "texcoord_x", 0);
      g.texcoord_y = luahelp::table_get_number(L, "texcoord_y", 0);
      // One key feeds both fields: size_x is later scaled to screen units, extent_x stays in
      // texture coordinates.
      g.size_x = g.extent_x = luahelp::table_get_number(L, "size_x", 0);
      g.size_y = g.extent_y = luahelp::table_get_number(L, "size_y", 0);
      g.advance = luahelp::table_get_number(L, "advance", 0);
      defined_[code] = true;
    }
    lua_pop(L, 1);
  }
}

double font::text_width(const rpos& scale, const std::string& text) const {
  double width = 0;
  // The loop variable is unsigned because a plain char may be negative above 127 and would index
  // before the glyph array.
  for (unsigned char code : text) width += scaled_advance(code, scale.x);
  return width;
}

// Screen y grows downward, so bearing_y lifts the top edge above the pen's baseline. With
// pixelsize 16, scale 1, pen y 100, bearing_y 0.5 and size_y 1, the top is 92 and the bottom 108;
// slanted, u is -2, which puts the bottom edge 2 to the left and the top edge 2 to the right.
void font::glyph_corners(const rpos& pos, const rpos& scale, unsigned char code, bool slant, double out[4][4]) const {
  const glyph& g = glyphs_[code];
  const double sx = scale.x * pixelsize, sy = scale.y * pixelsize;
  const double x0 = pos.x + g.bearing_x * sx;
  const double x1 = x0 + g.size_x * sx;
  const double y_top = pos.y - g.bearing_y * sy;
  const double y_bottom = y_top + g.size_y * sy;
  // Slanted: the bottom edge moves left and the top edge right by an eighth of the height.
  const double u = slant ? (y_top - y_bottom) * 0.125 : 0;
  const double tx = g.texcoord_x, ty = g.texcoord_y, tw = g.extent_x, th = g.extent_y;
  const double corners[4][4] = {{tx, ty + th, x0 + u, y_bottom},
                                {tx + tw, ty + th, x1 + u, y_bottom},
                                {tx + tw, ty, x1 - u, y_top},
                                {tx, ty, x0 - u, y_top}};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) out[i][k] = corners[i][k];
}

void font::draw_glyph(const rpos& pos, const rpos& scale, unsigned char code, bool slant) const {
  if (!defined_[code]) return;
  double c[4][4];
  glyph_corners(pos, scale, code, slant, c);
  for (const auto& v : c) {
    glTexCoord2d(v[0], v[1]);
    glVertex3d(v[2], v[3], pos.z);
  }
}

void font::draw_string(const rpos& pos, const rpos& scale, const std::string& text, bool slant) const {
  if (!atlas || atlas->gl_name == 0) return;
  glBindTexture(GL_TEXTURE_2D, atlas->gl_name);
  glEnable(GL_TEXTURE_2D);
  glBegin(GL_QUADS);
  rpos pen = pos;
  const double step = pixelsize * scale.x;
  for (unsigned char code : text) {
    // A byte without a glyph moves the pen by nothing, in agreement with text_width, so measured
    // and drawn text stay aligned.
    if (!defined_[code]) continue;
    draw_glyph(pen, scale, code, slant);
    pen.x += glyphs_[code].advance * step;
  }
  glEnd();
  glDisable(GL_TEXTURE_2D);
}

void font::draw_string(quad_batch& batch, const rpos& pos, const rpos& scale, const std::string& text,
                       bool slant) const {
  if (!atlas || atlas->gl_name == 0) return;
  // Without an outer scope, this one's end sends the text out; inside one, the quads go on
  // waiting.
  quad_batch::scope batching;
  rpos pen = pos;
  const double step = pixelsize * scale.x;
  for (unsigned char code : text) {
    if (!defined_[code]) continue;
    double c[4][4];
    glyph_corners(pen, scale, code, slant, c);
    // Asked for anew with each glyph, but the state is the same each time, so after the first
    // glyph the quads simply join the waiting run.
    batch.begin_quad(true, atlas->gl_name, white);
    for (const auto& v : c) batch.corner(v[0], v[1], v[2], v[3], pen.z);
    pen.x += glyphs_[code].advance * step;
  }
}

void register_font(const std::string& name, lua_State* L) {
  ref<font> f(new font);
  f->init(L);
  // Assigning drops the registry's handle to an earlier font of this name; a caller that wants the
  // new one has to call get_font again.
  registered_fonts[name] = f;
}

ref<font> get_font(const std::string& name) {
  auto found = registered_fonts.find(name);
  return found == registered_fonts.end() ? ref<font>() : found->second;
}

void clear_fonts() { registered_fonts.clear(); }

}  // namespace lui
