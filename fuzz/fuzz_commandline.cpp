// Splits the input at NUL bytes into argument words and parses them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "util/commandline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words{"marrowvale"};
  std::string word;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(data[i]);
    }
  }
  // No NUL ends the last word, so it is added here; empty input still gives one empty word.
  words.push_back(word);
  std::vector<const char*> argv;
  // The pointers lead into words, which must not change while argv is in use.
  for (const std::string& w : words) argv.push_back(w.c_str());
  commandline c;
  c.parse(static_cast<int>(argv.size()), argv.data());
  for (const std::string& w : words) {
    // get_args is asked only for words the parser has, get_arg for absent ones too.
    if (c.has(w)) c.get_args(w);
    c.get_arg(w);
  }
  return 0;
}
