/*
 * Pins the byte layout of the stream helpers and what their readers do with short or malformed
 * input. Writers and readers share one format: fixed-size numbers with the low byte first, and
 * strings as a four-byte length followed by the characters. Bad input is reported only through the
 * stream's fail state, next to a zero or empty result.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "util/rawio.h"

namespace {

std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

TEST(RawIo, EncodingsAreLittleEndian) {
  std::ostringstream out(std::ios::binary);
  write_int32(out, -2);
  write_double(out, 1.0);
  write_string(out, "abc");
  // -2 is fe ff ff ff; 1.0 is 0x3ff0000000000000, so its set bytes come last; the string's length
  // 3 precedes its characters.
  EXPECT_EQ(out.str(), bytes({0xfe, 0xff, 0xff, 0xff, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f, 3, 0, 0, 0, 'a', 'b', 'c'}));

  std::istringstream in(out.str(), std::ios::binary);
  EXPECT_EQ(read_int32(in), -2);
  EXPECT_EQ(read_double(in), 1.0);
  EXPECT_EQ(read_string(in), "abc");
}

TEST(RawIo, Vec3RoundTrip) {
  std::stringstream s(std::ios::in | std::ios::out | std::ios::binary);
  write_vec3(s, vecco<double, 3>{{1.5, -2.0, 1e300}});
  // Three eight-byte doubles, with no length in front.
  EXPECT_EQ(s.str().size(), 24u);
  vecco<double, 3> v = read_vec3(s);
  EXPECT_EQ(v[0], 1.5);
  EXPECT_EQ(v[1], -2.0);
  EXPECT_EQ(v[2], 1e300);
}

TEST(RawIo, ShortReadsLeaveZerosAndFail) {
  std::istringstream two(bytes({0x34, 0x12}), std::ios::binary);
  // The two bytes present fill the low half: 0x34 + 0x12 * 256.
  EXPECT_EQ(read_int32(two), 0x1234);
  EXPECT_TRUE(two.eof());
  EXPECT_TRUE(two.fail());

  std::istringstream empty("", std::ios::binary);
  EXPECT_EQ(read_double(empty), 0.0);
  EXPECT_TRUE(empty.fail());
}

TEST(RawIo, StringEdgeCases) {
  struct row {
    std::string stored;
    std::string expected;
    bool fails;
  };
  const row rows[] = {
      {bytes({3, 0, 0, 0, 'a', 0, 'b'}), "a", false},    // cut at the NUL
      {bytes({0xff, 0xff, 0xff, 0xff}), "", true},       // negative length
      {bytes({0xff, 0xff, 0xff, 0x7f, 'x'}), "", true},  // length beyond the bytes left
      {bytes({5, 0, 0, 0, 'a', 'b'}), "", true},         // truncated
      {bytes({0, 0, 0, 0}), "", false},
  };
  for (const row& r : rows) {
    std::istringstream in(r.stored, std::ios::binary);
    EXPECT_EQ(read_string(in), r.expected);
    // A NUL inside the string shortens the result but is not an error.
    EXPECT_EQ(in.fail(), r.fails);
  }
}

}  // namespace
