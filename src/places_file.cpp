#include "places_file.h"

#include <istream>
#include <ostream>

#include "util/log.h"
#include "util/rawio.h"

namespace {

// The least a place record takes: its name's length word and its tile count.
constexpr std::streamoff least_record_bytes = 8;

}  // namespace

void read_places(std::istream& in, const std::string& file, std::vector<ref<place>>& places) {
  int32_t count = read_int32(in);
  if (!in || count <= 0) return;
  const std::streamoff left = stream_bytes_left(in);
  const std::streamoff most = left < 0 ? 0 : left / least_record_bytes;
  // A count the bytes cannot back says the file is cut short or corrupt:
  // said once, and the places the bytes do hold are kept.
  const bool count_refused = count > most;
  if (count_refused) {
    log_line('*', "area load places fatal: ``", file, "'' counts ", count, " places, more than the ", left,
             " bytes after the count can hold; keeping the places they hold");
    count = static_cast<int32_t>(most);
  }
  for (int32_t i = 0; i < count; ++i) {
    std::string name = read_string(in);
    const int32_t tiles = read_int32(in);
    const std::streamoff rest = in ? stream_bytes_left(in) : -1;
    if (!in || tiles < 0 || rest < 0 || tiles > rest / 24) {
      if (!count_refused)
        log_line('*', "area load places fatal: place ", i, " of ", count, " in ``", file,
                 "'' is cut short or corrupt; keeping the ", i, " places before it");
      return;
    }
    ref<place> p(new place);
    p->init(name);
    p->tiles.reserve(static_cast<size_t>(tiles));
    for (int32_t t = 0; t < tiles; ++t) p->tiles.push_back(read_vec3(in));
    places.push_back(p);
  }
}

void write_places(std::ostream& out, const std::vector<ref<place>>& places) {
  write_int32(out, static_cast<int32_t>(places.size()));
  for (const ref<place>& p : places) {
    write_string(out, p->name);
    write_int32(out, static_cast<int32_t>(p->tiles.size()));
    for (const vecco<double, 3>& t : p->tiles) write_vec3(out, t);
  }
}
