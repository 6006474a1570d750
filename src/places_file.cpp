#include "places_file.h"

#include <istream>
#include <ostream>

#include "util/log.h"
#include "util/rawio.h"

void read_places(std::istream& in, const std::string& file, std::vector<ref<place>>& places, size_t most) {
  int32_t count = read_int32(in);
  if (!in || count <= 0) return;
  if (static_cast<uint64_t>(count) > most) {
    log_line('*', "area load places fatal: ``", file, "'' holds ", count, " places, more than the ", most,
             " the area can hold; keeping the first ", most);
    count = static_cast<int32_t>(most);
  }
  for (int32_t i = 0; i < count; ++i) {
    std::string name = read_string(in);
    const int32_t tiles = read_int32(in);
    const std::streamoff left = in ? stream_bytes_left(in) : -1;
    if (!in || tiles < 0 || left < 0 || tiles > left / 24) {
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
