// libFuzzer target: the input bytes are an archive file. fileglob::open must
// refuse or accept it cleanly, and every entry it lists must read (or fail)
// without a crash, a leak or a hang. Seeds: fuzz/corpus/fileglob/.
// Run with -close_fd_mask=1 to keep the log's lines off the terminal.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "util/fileglob.h"
#include "util/log.h"

namespace {
std::string archive_path;

void remove_archive() { unlink(archive_path.c_str()); }
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/tmp/fuzz_fileglob_XXXXXX";
  int fd = mkstemp(tmpl);
  if (fd < 0) abort();
  close(fd);
  archive_path = tmpl;
  atexit(remove_archive);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(archive_path.c_str(), "wb");
  if (!f) abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) abort();
  std::fclose(f);

  io_failure_flag = false;
  fileglob glob;
  if (glob.open(archive_path, false) != 0) return 0;
  std::vector<char> out;
  for (const std::string& name : glob.entry_names()) {
    glob.exists(name);
    glob.read(out, name);
  }
  glob.read(out, "not in the index");
  glob.validate();
  glob.close();
  return 0;
}
