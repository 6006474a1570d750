// The altimap reader over arbitrary bytes, for a terrain whose size comes
// from the first two bytes. A file it accepts fills every altitude and saves
// back to the bytes it read; a file it refuses changes nothing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "fuzz_check.h"
#include "terrain.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // Built by hand: the reader needs no settings, noises or GL lists.
  terrain t;
  t.w = data[0] % 16;
  t.h = data[1] % 16;
  t.points.assign(static_cast<size_t>(t.w * t.h), terrain::point{});
  for (size_t i = 0; i < t.points.size(); ++i) t.points[i].altitude = static_cast<float>(i) + 0.5f;

  const std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  std::istringstream in(bytes, std::ios::binary);
  const int result = t.load_altimap(in);
  check(result == 0 || result == -1, "an answer other than 0 or -1");
  if (result == -1) {
    for (size_t i = 0; i < t.points.size(); ++i)
      check(t.points[i].altitude == static_cast<float>(i) + 0.5f, "a refused file changed an altitude");
    return 0;
  }
  const size_t used = 12 + 8 * t.points.size();
  check(bytes.size() >= used, "accepted a file shorter than its altitudes");
  for (size_t i = 0; i < t.points.size(); ++i) {
    double stored;
    std::memcpy(&stored, bytes.data() + 12 + 8 * i, 8);
    const float expected = static_cast<float>(stored);
    check(std::memcmp(&t.points[i].altitude, &expected, sizeof expected) == 0 ||
              (expected != expected && t.points[i].altitude != t.points[i].altitude),
          "an altitude read other than stored");
  }
  std::ostringstream out(std::ios::binary);
  t.save_altimap(out);
  terrain again;
  again.w = t.w;
  again.h = t.h;
  again.points.assign(t.points.size(), terrain::point{});
  std::istringstream back(out.str(), std::ios::binary);
  check(again.load_altimap(back) == 0, "a saved altimap does not load");
  check(out.str().size() == used, "a saved altimap of another length");
  return 0;
}
