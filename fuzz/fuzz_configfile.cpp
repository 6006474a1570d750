// Reads arbitrary bytes as a settings file, then checks that writing the map
// and reading it back gives the same map: every key and value that the
// reader produces must survive the writer.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "scratch_folder.h"
#include "util/configfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = scratch_folder("config");
  static const std::string input = folder + "input.txt";
  static const std::string output = folder + "output.txt";
  {
    std::ofstream out(input, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  configfile file;
  file.read(input);
  if (file.entries().size() > 500) abort();
  file.write(output);
  configfile back;
  back.read(output);
  if (back.entries() != file.entries()) abort();
  return 0;
}
