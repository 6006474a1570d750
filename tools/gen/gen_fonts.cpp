// Renders the demo game's bitmap fonts at build time: for each font, the
// glyphs of the printable Latin-1 bytes of a TrueType file drawn by FreeType
// into one square atlas PNG (white, coverage in alpha), and the Lua
// definition table of the UI library's fonts ("texture", "pixelsize",
// "glyph_<code>") in a script of its own.
//
//   gen_fonts <output folder> (<name> <font file> <pixels per em>)...
//
// writes data/fonts/<name>.png and game/font_<name>.lua, which sets the
// global font_<name> to the table. Glyph metrics are in atlas units (atlas
// pixels over the atlas side), so the quad size equals the texture extent
// and pixelsize (atlas side over pixels per em) makes a scale of s draw the
// font at s units per em.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "util/filesys.h"
#include "util/png_codec.h"

namespace {

struct glyph_bitmap {
  int code = 0;
  int width = 0, height = 0;
  int left = 0, top = 0, advance = 0;
  std::vector<unsigned char> coverage;
  int x = 0, y = 0;  // place in the atlas
};

constexpr int padding = 2;

bool is_printable(int code) { return (code >= 32 && code <= 126) || code >= 160; }

// Shelf packing, in code order; false when the glyphs do not fit the side.
bool pack(std::vector<glyph_bitmap>& glyphs, int side) {
  int x = padding, y = padding, shelf = 0;
  for (glyph_bitmap& g : glyphs) {
    if (x + g.width + padding > side) {
      x = padding;
      y += shelf + padding;
      shelf = 0;
    }
    if (g.width + 2 * padding > side || y + g.height + padding > side) return false;
    g.x = x;
    g.y = y;
    x += g.width + padding;
    if (g.height > shelf) shelf = g.height;
  }
  return true;
}

std::string number(double value) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out.precision(9);
  out << value;
  return out.str();
}

bool make_font(FT_Library library, const std::string& folder, const std::string& name, const std::string& file,
               int em) {
  FT_Face face = nullptr;
  if (FT_New_Face(library, file.c_str(), 0, &face) != 0) {
    std::fprintf(stderr, "gen_fonts: cannot open font %s\n", file.c_str());
    return false;
  }
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em));
  std::vector<glyph_bitmap> glyphs;
  for (int code = 0; code < 256; ++code) {
    if (!is_printable(code)) continue;
    // Bytes are Latin-1 characters, whose code points equal their values.
    if (FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot slot = face->glyph;
    glyph_bitmap g;
    g.code = code;
    g.width = static_cast<int>(slot->bitmap.width);
    g.height = static_cast<int>(slot->bitmap.rows);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.advance = static_cast<int>(slot->advance.x >> 6);
    for (int row = 0; row < g.height; ++row)
      for (int column = 0; column < g.width; ++column)
        g.coverage.push_back(slot->bitmap.buffer[row * slot->bitmap.pitch + column]);
    glyphs.push_back(std::move(g));
  }
  FT_Done_Face(face);

  int side = 64;
  while (!pack(glyphs, side)) side *= 2;
  std::vector<uint32_t> pixels(static_cast<size_t>(side) * side, 0x00FFFFFFu);
  for (const glyph_bitmap& g : glyphs)
    for (int row = 0; row < g.height; ++row)
      for (int column = 0; column < g.width; ++column)
        pixels[static_cast<size_t>(g.y + row) * side + g.x + column] =
            0x00FFFFFFu | (static_cast<uint32_t>(g.coverage[row * g.width + column]) << 24);
  const std::string texture = "data/fonts/" + name + ".png";
  mkdir_for_file(folder + texture);
  save_png_file(folder + texture, side, side, pixels.data(), png_rows::unfiltered);

  const double unit = 1.0 / side;
  std::ostringstream lua;
  lua << "-- The font \"" << name << "\", drawn by the build from " << file << " at " << em << " pixels per em.\nfont_"
      << name << " = {\n  texture = \"" << texture << "\",\n  pixelsize = " << number(static_cast<double>(side) / em)
      << ",\n";
  for (const glyph_bitmap& g : glyphs)
    lua << "  glyph_" << g.code << " = {bearing_x = " << number(g.left * unit)
        << ", bearing_y = " << number(g.top * unit) << ", texcoord_x = " << number(g.x * unit)
        << ", texcoord_y = " << number(g.y * unit) << ", size_x = " << number(g.width * unit)
        << ", size_y = " << number(g.height * unit) << ", advance = " << number(g.advance * unit) << "},\n";
  lua << "}\n";
  const std::string script = folder + "game/font_" + name + ".lua";
  mkdir_for_file(script);
  std::ofstream(script, std::ios::binary) << lua.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || (argc - 2) % 3 != 0) {
    std::fprintf(stderr, "usage: gen_fonts <output folder> (<name> <font file> <pixels per em>)...\n");
    return 1;
  }
  std::string folder = argv[1];
  if (folder.back() != '/') folder += '/';
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    std::fprintf(stderr, "gen_fonts: cannot start FreeType\n");
    return 1;
  }
  bool ok = true;
  for (int i = 2; i + 2 < argc && ok; i += 3) {
    const int em = std::atoi(argv[i + 2]);
    ok = em > 0 && em <= 256 && make_font(library, folder, argv[i], argv[i + 1], em);
  }
  FT_Done_FreeType(library);
  return ok ? 0 : 1;
}
