/*
 * Builds each stored value from two helpers that move an integer one byte at a time, so the files
 * come out the same on hosts of either byte order. Doubles pass through as their 64-bit pattern,
 * and vectors and strings are made from the simpler calls. Readers return a value even after a
 * failure, so callers must check the stream itself.
 */
#include "util/rawio.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <ostream>

namespace {

// Lowest byte first, and size must not exceed 8: 0x01020304 with size 4 goes out as 04 03 02 01.
void write_le(std::ostream& out, uint64_t bits, int size) {
  char bytes[8];
  for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((bits >> (8 * i)) & 0xff);
  out.write(bytes, size);
}

uint64_t read_le(std::istream& in, int size) {
  unsigned char bytes[8] = {0};
  in.read(reinterpret_cast<char*>(bytes), size);
  uint64_t bits = 0;
  for (int i = 0; i < size; ++i) bits |= uint64_t(bytes[i]) << (8 * i);
  return bits;
}

}  // namespace

std::streamoff stream_bytes_left(std::istream& in) {
  std::streampos here = in.tellg();
  if (here < 0) return -1;
  in.seekg(0, std::ios::end);
  std::streampos end = in.tellg();
  in.seekg(here);
  return end < 0 ? -1 : std::streamoff(end - here);
}

void write_int32(std::ostream& out, int32_t value) { write_le(out, static_cast<uint32_t>(value), 4); }

// Narrowing to 32 unsigned bits first lets the sign come from bit 31: bytes ff ff ff ff give -1,
// not 4294967295.
int32_t read_int32(std::istream& in) { return static_cast<int32_t>(static_cast<uint32_t>(read_le(in, 4))); }

void write_double(std::ostream& out, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  write_le(out, bits, 8);
}

double read_double(std::istream& in) {
  uint64_t bits = read_le(in, 8);
  double value;
  std::memcpy(&value, &bits, 8);
  return value;
}

void write_vec3(std::ostream& out, const vecco<double, 3>& value) {
  for (int i = 0; i < 3; ++i) write_double(out, value[i]);
}

vecco<double, 3> read_vec3(std::istream& in) {
  vecco<double, 3> value{{0.0, 0.0, 0.0}};
  for (int i = 0; i < 3; ++i) value[i] = read_double(in);
  return value;
}

void write_string(std::ostream& out, const std::string& text) {
  write_int32(out, static_cast<int32_t>(text.size()));
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::string read_string(std::istream& in) {
  int32_t n = read_int32(in);
  if (!in || n < 0) {
    in.setstate(std::ios::failbit);
    return "";
  }
  std::streamoff left = stream_bytes_left(in);
  // A stream that cannot seek gives -1 here, and the chunked loop below finds the shortage
  // instead.
  if (left >= 0 && n > left) {
    in.setstate(std::ios::failbit);
    return "";
  }
  // Read in chunks, so a length word that lies costs no more memory than the
  // bytes the stream really holds.
  std::string text;
  char chunk[65536];
  for (int32_t remaining = n; remaining > 0 && in;) {
    in.read(chunk, std::min<int32_t>(remaining, sizeof chunk));
    text.append(chunk, static_cast<size_t>(in.gcount()));
    remaining -= static_cast<int32_t>(in.gcount());
  }
  if (text.size() != static_cast<size_t>(n)) return "";
  // The cut comes after all n bytes are consumed, so the next read starts at the next value.
  size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return text;
}
