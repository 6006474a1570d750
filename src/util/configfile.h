#pragma once
// Settings file of "key=value" lines, held as a map ordered by key. Reading
// is lenient (malformed lines are skipped with a warning) and bounded (500
// lines of at most 1023 bytes); writing goes through ofstream_atomic.
#include <cstdint>
#include <map>
#include <string>

class configfile {
 public:
  virtual ~configfile() = default;

  // Replaces the whole map; a missing file leaves it empty.
  void read(const std::string& path);
  void write(const std::string& path) const;

  // The default applies only to an absent key: a value with no number reads as 0.
  std::string get_string(const std::string& key, const std::string& fallback) const;
  int32_t get_int(const std::string& key, int32_t fallback) const;
  double get_double(const std::string& key, double fallback) const;

  void set_string(const std::string& key, const std::string& value);
  void set_int(const std::string& key, int32_t value);
  // Stored with format_significant(3, value): 1 gives "1.0000".
  void set_double(const std::string& key, double value);

  const std::map<std::string, std::string>& entries() const { return entries_; }

 private:
  std::map<std::string, std::string> entries_;
};
