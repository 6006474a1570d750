// The automap's text reader over arbitrary bytes, as a script hands back a
// text it kept in a saved game: the first two bytes give the map's size, the
// rest is the text. A text of another length changes nothing; an accepted
// one reads every cell as one of the three kinds, and what it gives back
// reads again to the same text.
#include <cstdint>
#include <string>

#include "automap.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int width = data[0] % 64 + 1, height = data[1] % 64 + 1;
  const std::string rep(reinterpret_cast<const char*>(data) + 2, size - 2);
  automap map;
  map.init({{width, height}});
  const std::string before = map.get_rep();
  map.init_from_rep(rep);
  const std::string after = map.get_rep();
  check(map.cells.size() == static_cast<size_t>(width) * height, "the map lost its cells");
  check(after.size() == map.cells.size(), "the text is not a character per cell");
  if (rep.size() != map.cells.size()) {
    check(after == before, "a text of another length changed the map");
    return 0;
  }
  for (size_t i = 0; i < rep.size(); ++i) {
    const char want = rep[i] == 'X' || rep[i] == '.' ? rep[i] : '?';
    check(after[i] == want, "a cell read as another kind");
  }
  automap again;
  again.init({{width, height}});
  again.init_from_rep(after);
  check(again.get_rep() == after, "the text does not read back to itself");
  return 0;
}
