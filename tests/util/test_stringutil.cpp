/*
 * Checks the text helpers: numbers turned into text and back, trimming, splitting, and typed reads
 * from a string map. The formatting tests pin exact output, including how digits are cut and what
 * happens to huge, tiny and non-finite values. The parsing tests show that a number is read from
 * the front of a text and the rest is ignored, which the round-trip test relies on when it
 * formats, parses and formats again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "util/stringutil.h"

namespace {

// The call's own text goes with each result, so a failure in the loop names the row it came from.
struct text_case {
  const char* call;
  std::string got;
  const char* want;
};

// Stored settings are read back and saved again on every run: the text of a
// value must come back unchanged, not one last digit lower each time.
TEST(NumberText, SignificantTextSurvivesRereading) {
  // Many decimals have no exact double: 0.29 is stored slightly low, so plain cutting would write
  // 0.2899, and the next save could make that 0.2898.
  for (double value : {1.13, 0.57, 2.71828, 0.1, 123.456, 0.29, 7.77, 1e-5}) {
    std::string first = format_significant(3, value);
    std::string text = first;
    for (int save = 0; save < 5; ++save) text = format_significant(3, parse_double_prefix(text));
    EXPECT_EQ(text, first) << value;
  }
}

TEST(NumberText, FixedFormats) {
  // format_fixed cuts towards zero instead of rounding: 0.29 with one decimal is 0.2, and -3.7
  // with none is -3. A result cut down to zero loses its minus there, but double_to_string keeps
  // it. format_significant gives fewer decimals as values grow: four at 1.5, three at 15, two at
  // 150, one at 2500 and none at 10000. format_magnitude steps by 1000, not 1024, and writes
  // terabytes as a whole number.
  const text_case cases[] = {
      {"int_to_string(-7)", int_to_string(-7), "-7"},
      {"int_to_string(min)", int_to_string(std::numeric_limits<int32_t>::min()), "-2147483648"},
      {"double_to_string(0.5)", double_to_string(0.5), "0.500000"},
      {"double_to_string(-1e-7)", double_to_string(-1e-7), "-0.000000"},
      {"format_fixed(2, 3.14159)", format_fixed(2, 3.14159), "3.14"},
      {"format_fixed(2, -0.05)", format_fixed(2, -0.05), "-0.05"},
      {"format_fixed(3, 2.0005)", format_fixed(3, 2.0005), "2.000"},
      {"format_fixed(1, 0.29)", format_fixed(1, 0.29), "0.2"},
      {"format_fixed(0, -3.7)", format_fixed(0, -3.7), "-3"},
      {"format_fixed(0, -0.5)", format_fixed(0, -0.5), "0"},
      {"format_fixed(0, 2.9)", format_fixed(0, 2.9), "2"},
      {"format_fixed(3, 0.0005)", format_fixed(3, 0.0005), "0.000"},
      {"format_fixed(4, 1.05)", format_fixed(4, 1.05), "1.0500"},
      {"format_significant(3, 0.5)", format_significant(3, 0.5), "0.5000"},
      {"format_significant(3, 1.5)", format_significant(3, 1.5), "1.5000"},
      {"format_significant(3, 15)", format_significant(3, 15), "15.000"},
      {"format_significant(3, 150)", format_significant(3, 150), "150.00"},
      {"format_significant(3, 999)", format_significant(3, 999), "999.00"},
      {"format_significant(3, 1000)", format_significant(3, 1000), "1000.00"},
      {"format_significant(3, 2500)", format_significant(3, 2500), "2500.0"},
      {"format_significant(3, 10000)", format_significant(3, 10000), "10000"},
      {"format_significant(3, 1e6)", format_significant(3, 1e6), "1000000"},
      {"format_significant(3, 0.001)", format_significant(3, 0.001), "0.001000"},
      {"format_significant(3, 0)", format_significant(3, 0), "0"},
      {"format_significant(3, -2.5)", format_significant(3, -2.5), "-2"},
      {"format_magnitude(B, 500)", format_magnitude("B", 500), "500.0 B"},
      {"format_magnitude(B, 1500)", format_magnitude("B", 1500), "1.500 KB"},
      {"format_magnitude(B, 2.5e6)", format_magnitude("B", 2.5e6), "2.500 MB"},
      {"format_magnitude(B, 2.5e12)", format_magnitude("B", 2.5e12), "2 TB"},
  };
  for (const text_case& c : cases) EXPECT_EQ(c.got, c.want) << c.call;
}

// Values past the 32-bit digit range or the nine decimals give defined text
// (and nothing undefined for the sanitizers to find).
TEST(NumberText, ValuesOutsideTheExactRangeStayDefined) {
  // Twelve decimals are asked for and nine come back.
  EXPECT_EQ(format_fixed(12, 0.5), "0.500000000");
  EXPECT_EQ(format_significant(3, 1e-7), "0.000000100");
  EXPECT_EQ(format_significant(3, 5e-324), "0.000000000");
  // Above 2147483647, the largest signed 32-bit value, the whole part must still come out in full.
  EXPECT_EQ(format_fixed(0, 3e9), "3000000000");
  EXPECT_EQ(format_fixed(2, -3e9), "-3000000000.00");
  EXPECT_EQ(format_fixed(9, 1e300).substr(0, 4), "1000");
  EXPECT_EQ(format_magnitude("B", 3e21), "3000000000 TB");
  // 301 digits before the point, the point itself and six decimals.
  EXPECT_EQ(double_to_string(1e300).size(), 308u);
  EXPECT_EQ(format_significant(3, std::numeric_limits<double>::infinity()), "inf");
  EXPECT_EQ(format_fixed(2, std::nan("")), "nan");
  EXPECT_EQ(format_magnitude("B", std::nan("")), "nan B");
}

TEST(Trim, BlanksAndWhiteSpace) {
  // A carriage return counts as a blank here, but a newline does not.
  EXPECT_EQ(trim_blanks("\tab \r"), "ab");
  EXPECT_EQ(trim_blanks("   "), "");
  EXPECT_EQ(trim_blanks(""), "");
  EXPECT_EQ(trim_blanks(" a "), "a");
  EXPECT_EQ(trim_blanks("\nab\n"), "\nab\n");  // newlines are not blanks

  std::string text = "\n\v ab c\f\r\n";
  // trim, ltrim and rtrim change the string they are given; trim hands the same object back, so
  // calls can be chained.
  EXPECT_EQ(&trim(text), &text);
  EXPECT_EQ(text, "ab c");
  std::string left = " \tx ", right = " x\t\n";
  EXPECT_EQ(ltrim(left), "x ");
  EXPECT_EQ(rtrim(right), " x");
  std::string spaces = " \n\t";
  EXPECT_EQ(trim(spaces), "");
}

TEST(SplitString, KeepsEmptyPieces) {
  using pieces = std::vector<std::string>;
  EXPECT_EQ(split_string("a_b__c", "_"), (pieces{"a", "b", "", "c"}));
  EXPECT_EQ(split_string("a/", "/"), (pieces{"a", ""}));
  EXPECT_EQ(split_string("", "/"), (pieces{""}));
  EXPECT_EQ(split_string("abc", "/"), (pieces{"abc"}));
  // Matching runs from the left without overlap: of the three colons the first two separate, and
  // the third begins the last piece.
  EXPECT_EQ(split_string("a::b:::c", "::"), (pieces{"a", "b", ":c"}));
  // An empty separator would match at every position without moving on, so the text comes back
  // whole.
  EXPECT_EQ(split_string("abc", ""), (pieces{"abc"}));
}

TEST(StrMap, TypedReads) {
  const std::map<std::string, std::string> map = {
      {"num", "2.5abc"}, {"word", "abc"}, {"spaced", " \t-3e2x"}, {"pos_x", "4"}, {"empty", ""}};
  EXPECT_TRUE(strmap_has(map, "empty"));
  EXPECT_FALSE(strmap_has(map, "missing"));
  EXPECT_EQ(strmap_get_string(map, "word"), "abc");
  EXPECT_EQ(strmap_get_string(map, "missing"), "");
  EXPECT_EQ(strmap_get_double(map, "num", 1.0), 2.5);
  // The default stands in for a missing key only. A key whose text holds no number reads as 0, not
  // 1.
  EXPECT_EQ(strmap_get_double(map, "word", 1.0), 0.0);
  EXPECT_EQ(strmap_get_double(map, "empty", 1.0), 0.0);
  EXPECT_EQ(strmap_get_double(map, "spaced", 1.0), -300.0);
  EXPECT_EQ(strmap_get_double(map, "missing", 1.0), 1.0);
  // The components are looked up under the name with a suffix such as _x, and those not in the map
  // read as 0.
  vecco<double, 3> pos = strmap_get_vec3(map, "pos");
  EXPECT_EQ(pos[0], 4.0);
  EXPECT_EQ(pos[1], 0.0);
  EXPECT_EQ(pos[2], 0.0);
}

TEST(StrMap, IntegersNarrowAfterSaturating) {
  EXPECT_EQ(parse_int_prefix("  +12abc"), 12);
  EXPECT_EQ(parse_int_prefix("-3"), -3);
  EXPECT_EQ(parse_int_prefix("true"), 0);
  // This is 2^32 + 1, which fits a 64-bit long, so nothing saturates and the low 32 bits leave 1.
  // Both this result and the next depend on long having 64 bits.
  EXPECT_EQ(parse_int_prefix("4294967297"), 1);
  EXPECT_EQ(parse_int_prefix("99999999999999999999"), -1);  // LONG_MAX's low 32 bits
}

}  // namespace
