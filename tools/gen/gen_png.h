#pragma once
// Writes one generated image below the output folder, as the demo path it
// will have in the archives; false, with a line on standard error, when the
// file could not be written.
#include <cstdio>
#include <string>
#include <vector>

#include "util/filesys.h"
#include "util/png_codec.h"

inline bool write_generated_png(const char* program, const std::string& path, int width, int height,
                                const std::vector<vecco<float, 4>>& pixels) {
  mkdir_for_file(path);
  save_png_file_from_colors(path, width, height, pixels);
  std::FILE* check = std::fopen(path.c_str(), "rb");
  if (!check) {
    std::fprintf(stderr, "%s: could not write %s\n", program, path.c_str());
    return false;
  }
  std::fclose(check);
  return true;
}
