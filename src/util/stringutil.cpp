#include "util/stringutil.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// The classic locale for the C library's conversions; strtod alone would
// read "0,5" under a German LC_NUMERIC and stop at "0.5".
locale_t classic_c_locale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

// The decimal digits of an integral double, exactly; never "-0".
std::string integral_text(double whole) {
  char buffer[400];  // 309 digits for the largest double, and a sign
  auto result = std::to_chars(buffer, buffer + sizeof buffer, whole + 0.0, std::chars_format::fixed, 0);
  return std::string(buffer, result.ptr);
}

// Truncated decimal logarithm as the formats compute it: the natural log
// divided by this constant, so 1000 gives 2, not 3.
double truncated_log10(double x) { return std::trunc(std::log(x) / 2.302585092994046); }

// n + 1 - t for a positive finite x; 0 for anything else. Clamped before any
// conversion to int, so tiny or huge values stay defined.
int decimals_for(double x, int n) {
  if (!(x > 0) || !std::isfinite(x)) return 0;
  double d = n + 1 - truncated_log10(x);
  if (d < 0) return 0;
  if (d > 9) return 9;
  return static_cast<int>(d);
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

std::string int_to_string(int32_t value) {
  char buffer[16];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string double_to_string(double value) {
  char buffer[400];  // the longest "%f" text of a double is 317 characters
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  return std::string(buffer, result.ptr);
}

// Digits come from truncating |x| and p * |x| in double arithmetic: inside
// the 32-bit range this is the same as integer truncation, and beyond it the
// text stays well defined instead of overflowing an int.
std::string format_fixed(int decimals, double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (decimals < 0) decimals = 0;
  if (decimals > 9) decimals = 9;
  if (decimals == 0) return integral_text(std::trunc(value));
  bool negative = value < 0;
  double magnitude = std::fabs(value);
  double p = std::pow(10.0, decimals);
  double scaled = p * magnitude;
  // A value read back from its own text (1.1299) scales to a hair below its
  // last digit (11298.999999999998); truncating that would lose a digit on
  // every save, so a product within a few units in the last place of the
  // next integer counts as that integer.
  double digits = std::trunc(scaled);
  if (std::isfinite(scaled) && digits + 1 - scaled <= scaled * 4 * std::numeric_limits<double>::epsilon()) digits += 1;
  std::string fraction = std::isfinite(scaled) ? integral_text(std::fmod(digits, p)) : "0";
  if (fraction.size() < static_cast<size_t>(decimals)) fraction.insert(0, decimals - fraction.size(), '0');
  std::string text = negative ? "-" : "";
  text += integral_text(std::trunc(magnitude));
  text += '.';
  text += fraction;
  return text;
}

std::string format_significant(int n, double value) { return format_fixed(decimals_for(value, n), value); }

std::string format_magnitude(const std::string& unit, double value) {
  if (value >= 1e12) return integral_text(std::trunc(value / 1e12)) + " T" + unit;
  double divisor = 1;
  const char* suffix = " ";
  if (value < 1000) {
  } else if (value < 1e6) {
    divisor = 1000;
    suffix = " K";
  } else if (value < 1e9) {
    divisor = 1e6;
    suffix = " M";
  } else if (value < 1e12) {
    divisor = 1e9;
    suffix = " G";
  }
  double y = value / divisor;
  int d = 0;
  if (y > 0) {
    double t = 3 - truncated_log10(y);
    d = t < 0 ? 0 : (t > 9 ? 9 : static_cast<int>(t));
  }
  return format_fixed(d, y) + suffix + unit;
}

std::string trim_blanks(const std::string& text) { return std::string(trim_blanks_view(text)); }

std::string_view trim_blanks_view(std::string_view text) {
  size_t first = 0;
  while (first < text.size() && is_blank(text[first])) ++first;
  if (first == text.size()) return {};
  size_t last = text.size() - 1;
  while (is_blank(text[last])) --last;
  return text.substr(first, last - first + 1);
}

std::string& ltrim(std::string& text) {
  size_t first = 0;
  while (first < text.size() && is_space(text[first])) ++first;
  text.erase(0, first);
  return text;
}

std::string& rtrim(std::string& text) {
  size_t end = text.size();
  while (end > 0 && is_space(text[end - 1])) --end;
  text.erase(end);
  return text;
}

std::string& trim(std::string& text) { return ltrim(rtrim(text)); }

std::vector<std::string> split_string(const std::string& text, const std::string& delimiter) {
  std::vector<std::string> pieces;
  if (delimiter.empty()) {
    pieces.push_back(text);
    return pieces;
  }
  size_t start = 0;
  for (size_t at; (at = text.find(delimiter, start)) != std::string::npos; start = at + delimiter.size())
    pieces.push_back(text.substr(start, at - start));
  pieces.push_back(text.substr(start));
  return pieces;
}

double parse_double_prefix(const std::string& text) {
  locale_t loc = classic_c_locale();
  return loc ? strtod_l(text.c_str(), nullptr, loc) : std::strtod(text.c_str(), nullptr);
}

int32_t parse_int_prefix(const std::string& text) {
  locale_t loc = classic_c_locale();
  long value = loc ? strtol_l(text.c_str(), nullptr, 10, loc) : std::strtol(text.c_str(), nullptr, 10);
  return static_cast<int32_t>(value);
}

bool strmap_has(const std::map<std::string, std::string>& map, const std::string& key) {
  return map.find(key) != map.end();
}

std::string strmap_get_string(const std::map<std::string, std::string>& map, const std::string& key) {
  auto it = map.find(key);
  return it == map.end() ? "" : it->second;
}

double strmap_get_double(const std::map<std::string, std::string>& map, const std::string& key, double fallback) {
  auto it = map.find(key);
  return it == map.end() ? fallback : parse_double_prefix(it->second);
}

vecco<double, 3> strmap_get_vec3(const std::map<std::string, std::string>& map, const std::string& name) {
  return {{strmap_get_double(map, name + "_x", 0.0), strmap_get_double(map, name + "_y", 0.0),
           strmap_get_double(map, name + "_z", 0.0)}};
}
