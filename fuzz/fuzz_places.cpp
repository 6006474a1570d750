// The places.dat reader over arbitrary bytes. It never reads past the bytes
// it was given, and what it kept saves and reloads to the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "places_file.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
  }
}

std::string saved(const std::vector<ref<place>>& places) {
  std::ostringstream out(std::ios::binary);
  write_places(out, places);
  return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::vector<ref<place>> places;
  std::istringstream in(bytes, std::ios::binary);
  read_places(in, "places.dat", places);
  size_t tiles = 0;
  for (const ref<place>& p : places) tiles += p->tiles.size();
  check(tiles * 24 <= size, "more tiles than the bytes hold");

  const std::string first = saved(places);
  std::vector<ref<place>> again;
  std::istringstream in_again(first, std::ios::binary);
  read_places(in_again, "places.dat", again);
  check(again.size() == places.size(), "a reload lost places");
  check(saved(again) == first, "a reload saves other bytes");
  return 0;
}
