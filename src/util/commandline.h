#pragma once
// The program's argument words as a map from option ("-res", keeping its
// '-') to the words that followed it. Words before the first option are
// kept under the key "".
#include <map>
#include <string>
#include <vector>

class commandline {
 public:
  virtual ~commandline() = default;

  void parse(int argc, const char* const* argv);
  bool has(const std::string& option) const;
  std::string get_arg(const std::string& option) const;
  std::vector<std::string> get_args(const std::string& option) const;

 private:
  std::map<std::string, std::vector<std::string>> options_;
};

// The program's command line; null before start-up parses it.
extern commandline* the_commandline;
