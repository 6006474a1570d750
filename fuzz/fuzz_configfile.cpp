// Reads arbitrary bytes as a settings file, then checks that writing the map
// and reading it back gives the same map: every key and value that the
// reader produces must survive the writer.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

#include "util/configfile.h"

namespace {

std::string folder_to_remove;

void remove_scratch_folder() {
  for (const char* name : {"input.txt", "output.txt", "output.txt.part"}) unlink((folder_to_remove + name).c_str());
  rmdir(folder_to_remove.c_str());
}

std::string scratch_folder() {
  // tmpfs when there is one: the writer syncs every file it replaces.
  std::string tmpl = access("/dev/shm", W_OK) == 0 ? "/dev/shm/mv_fuzz_config_XXXXXX" : "/tmp/mv_fuzz_config_XXXXXX";
  if (!mkdtemp(&tmpl[0])) abort();
  folder_to_remove = tmpl + "/";
  atexit(remove_scratch_folder);
  return folder_to_remove;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = scratch_folder();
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
