#pragma once
// A font for the UI tests: every byte from the blank to '~' is a full
// square of the atlas standing on the pen line, one font unit wide and
// high, advancing one unit; so at scale (s, s) each character is s x s.
#include <string>

inline std::string mono_font_definition(const std::string& atlas = "atlas.png") {
  std::string lua = "{texture = '" + atlas + "', pixelsize = 1";
  for (int code = 32; code < 127; ++code)
    lua += ", glyph_" + std::to_string(code) + " = {bearing_y = 1, size_x = 1, size_y = 1, advance = 1}";
  return lua + "}";
}
