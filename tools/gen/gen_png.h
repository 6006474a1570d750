#pragma once
// Writes one generated image below the output folder, as the demo path it
// will have in the archives; false, with a line on standard error, when the
// file could not be written.
#include <string>
#include <vector>

#include "gen_file.h"
#include "util/png_codec.h"

inline bool write_generated_png(const char* program, const std::string& path, int width, int height,
                                const std::vector<vecco<float, 4>>& pixels) {
  mkdir_for_file(path);
  save_png_file_from_colors(path, width, height, pixels, png_rows::unfiltered);
  return generated_file_written(program, path);
}
