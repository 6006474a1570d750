#pragma once
// "places.dat" of an area folder: the area's places in their order.
// Little-endian, no header: int32 place count, then per place its name
// (int32 length and bytes), int32 tile count and the tiles as three doubles
// each.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <string>
#include <vector>

#include "place.h"
#include "util/ref.h"

// Appends the places the bytes hold. No bytes, or a count that is not
// positive, hold none. A record the bytes left cannot back stops the read
// with a fatal line naming `file`; the places before it are kept. Past
// `most` places the rest are refused with a fatal line: every pair of places
// costs the area's gateway extraction a tile search.
void read_places(std::istream& in, const std::string& file, std::vector<ref<place>>& places,
                 size_t most = std::numeric_limits<int32_t>::max());
void write_places(std::ostream& out, const std::vector<ref<place>>& places);
