#pragma once
// Writing a generated file below the output folder, as the demo path it will
// have in the archives; false, with a line on standard error, when the file
// is not there afterwards.
#include <cstdio>
#include <string>

#include "util/filesys.h"
#include "util/ofstream_atomic.h"

inline bool generated_file_written(const char* program, const std::string& path) {
  std::FILE* check = std::fopen(path.c_str(), "rb");
  if (!check) {
    std::fprintf(stderr, "%s: could not write %s\n", program, path.c_str());
    return false;
  }
  std::fclose(check);
  return true;
}

inline bool write_generated_file(const char* program, const std::string& path, const std::string& bytes) {
  mkdir_for_file(path);
  {
    ofstream_atomic out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  return generated_file_written(program, path);
}
