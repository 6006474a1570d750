#pragma once
// How every binary file of the program stores its values: little-endian
// 32-bit integers and IEEE doubles, vectors as three doubles x, y, z,
// strings as a 32-bit byte length and the bytes; nothing between values.
// A short read leaves the missing bytes 0 and the stream in the fail state.
#include <cstdint>
#include <ios>
#include <iosfwd>
#include <string>

#include "util/vecco.h"

void write_int32(std::ostream& out, int32_t value);
int32_t read_int32(std::istream& in);
void write_double(std::ostream& out, double value);
double read_double(std::istream& in);
void write_vec3(std::ostream& out, const vecco<double, 3>& value);
vecco<double, 3> read_vec3(std::istream& in);
void write_string(std::ostream& out, const std::string& text);
// A negative length, or one beyond the bytes left, reads as "" with the
// stream in the fail state. A stored NUL cuts the result there.
std::string read_string(std::istream& in);
// Bytes between the read position and the end; -1 when the stream cannot
// seek or is in the fail state.
std::streamoff stream_bytes_left(std::istream& in);
