// The sectioned text reader over arbitrary bytes: it ends, and what it
// returns keeps the file format's rules whatever the input held.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "txt_sections.h"

namespace {

// Aborting is what makes libFuzzer report the input and keep it; a plain return would count as a
// pass.
void fail(const char* what) {
  std::fprintf(stderr, "sectioned text: %s\n", what);
  std::abort();
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<char> bytes(data, data + size);
  const txt_sections sections = parse_txt_sections(bytes, "fuzz.txt");
  for (const auto& [name, lines] : sections) {
    if (name.empty()) fail("a section without a name");
    if (name.find_first_of("\"[\n") != std::string::npos) fail("a section name a header cannot have");
    // Only the last line is tested, so empty lines between others are allowed, and so is a section
    // with no lines.
    if (!lines.empty() && lines.back().empty()) fail("a trailing empty line was kept");
    if (lines.capacity() != lines.size()) fail("a list larger than its lines");
    for (const std::string& line : lines) {
      if (line.size() > 1019) fail("a line longer than the limit");
      if (line.find('\n') != std::string::npos) fail("a line with a newline");
      if (line.find("//") != std::string::npos) fail("a comment was kept");
      // The emptiness test comes first because front() and back() on an empty string are
      // undefined. Inner blanks are allowed: "a b" passes, "a " fails.
      if (!line.empty() && (is_blank(line.front()) || is_blank(line.back()))) fail("a line was not trimmed");
    }
  }
  return 0;
}
