#pragma once
// Number text in the program's fixed formats, trimming and splitting, and
// typed reads out of string property maps. Every number written or parsed
// here ignores the process locale: the launcher's GUI toolkit may set
// LC_NUMERIC, and stored files must read the same everywhere.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "util/vecco.h"

std::string int_to_string(int32_t value);
// Six decimals, no exponent ("%f").
std::string double_to_string(double value);
// d decimals, truncated, never rounded; d is clamped to 0..9.
std::string format_fixed(int decimals, double value);
// format_fixed with about n + 1 significant decimals, fewer as the value grows.
std::string format_significant(int n, double value);
// A thousands suffix (" ", " K", " M", " G", " T") and the unit, as "1.500 KB".
std::string format_magnitude(const std::string& unit, double value);

// Without leading and trailing spaces, tabs and carriage returns (newlines stay).
std::string trim_blanks(const std::string& text);
std::string_view trim_blanks_view(std::string_view text);
// In place: space, tab, newline, vertical tab, form feed and carriage return.
std::string& ltrim(std::string& text);
std::string& rtrim(std::string& text);
std::string& trim(std::string& text);
// The pieces between the delimiters, empty ones kept; an empty delimiter
// gives the whole text as one piece.
std::vector<std::string> split_string(const std::string& text, const std::string& delimiter);

// The C library's decimal conversions in the classic locale: leading white
// space skipped, the longest numeric prefix taken, 0 when there is none.
double parse_double_prefix(const std::string& text);
// Out-of-range values saturate as strtol does, then are narrowed to 32 bits.
int32_t parse_int_prefix(const std::string& text);

bool strmap_has(const std::map<std::string, std::string>& map, const std::string& key);
std::string strmap_get_string(const std::map<std::string, std::string>& map, const std::string& key);
double strmap_get_double(const std::map<std::string, std::string>& map, const std::string& key, double fallback);
// The keys name_x, name_y and name_z, each 0.0 when absent.
vecco<double, 3> strmap_get_vec3(const std::map<std::string, std::string>& map, const std::string& name);
