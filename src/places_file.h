#pragma once
// "places.dat" of an area folder: the area's places in their order.
// Little-endian, no header: int32 place count, then per place its name
// (int32 length and bytes), int32 tile count and the tiles as three doubles
// each.
#include <iosfwd>
#include <string>
#include <vector>

#include "place.h"
#include "util/ref.h"

// Appends the places the bytes hold. No bytes, or a count that is not
// positive, hold none. A count beyond what the bytes can back, or a record
// the bytes left cannot back, is met with a fatal line naming `file`; the
// places before the first record that does not fit are kept.
void read_places(std::istream& in, const std::string& file, std::vector<ref<place>>& places);
void write_places(std::ostream& out, const std::vector<ref<place>>& places);
