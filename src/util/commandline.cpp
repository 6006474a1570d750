/*
 * Groups argument words under the option before them, then answers lookups by copy; get_arg gives
 * "" both for an absent option and for one without words.
 */
#include "util/commandline.h"

commandline* the_commandline = nullptr;

void commandline::parse(int argc, const char* const* argv) {
  std::string key;
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    const char* word = argv[i] ? argv[i] : "";
    // A negative number such as -5 also starts an option.
    if (word[0] == '-') {
      // A repeated option keeps only the words after its last occurrence.
      options_[key] = std::move(words);
      key = word;
      words.clear();
    } else {
      words.emplace_back(word);
    }
  }
  // Stores the last group, which no following option does.
  options_[key] = std::move(words);
}

bool commandline::has(const std::string& option) const { return options_.count(option) != 0; }

std::string commandline::get_arg(const std::string& option) const {
  auto it = options_.find(option);
  if (it == options_.end() || it->second.empty()) return "";
  return it->second.front();
}

std::vector<std::string> commandline::get_args(const std::string& option) const {
  auto it = options_.find(option);
  return it == options_.end() ? std::vector<std::string>() : it->second;
}
