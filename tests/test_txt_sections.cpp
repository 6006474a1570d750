#include <gtest/gtest.h>

#include "log_capture.h"
#include "txt_sections.h"

namespace {

txt_sections parse(const std::string& text, std::string* log = nullptr) {
  log_capture captured;
  txt_sections out = parse_txt_sections(std::vector<char>(text.begin(), text.end()), "f.txt");
  std::string logged = captured.text();
  if (log) *log = logged;
  return out;
}

using lines = std::vector<std::string>;

TEST(TxtSections, HeadersAndContentLines) {
  txt_sections s = parse(
      "x: y:\n"
      "say \"hi\":\n"
      "[list]:\n"
      ":\n"
      "  name :\r\n"
      "\tquoted \"a // b\" c\r\n"
      "last line");
  ASSERT_EQ(s.count("x: y"), 1u);
  EXPECT_EQ(s["x: y"], (lines{"say \"hi\":", "[list]:", ":"}));
  ASSERT_EQ(s.count("name "), 1u) << "blanks before the colon stay in the name";
  EXPECT_EQ(s["name "], (lines{"quoted \"a", "last line"})) << "a comment cuts even inside quotes";
}

TEST(TxtSections, EmptyLinesAndRepeatedSections) {
  std::string log;
  txt_sections s = parse("\n\nstray\nintro:\na // c\n\nb\n\n// only a comment\nintro:\nc\nblank:\n\n\nnever:\n", &log);
  EXPECT_EQ(log,
            "! script parse txt file sections warning: non-empty line at start of file ``f.txt''\n"
            "! script parse txt file sections warning: section ``intro'' appears more than once in file "
            "``f.txt''\n");
  EXPECT_EQ(s["intro"], (lines{"a", "", "b", "", "c"}));
  ASSERT_EQ(s.count("blank"), 1u);
  EXPECT_TRUE(s["blank"].empty());
  EXPECT_EQ(s.count("never"), 0u);
  EXPECT_EQ(s.size(), 2u);

  // A header repeated before any line of its own is no repetition.
  parse("a:\na:\nx\n", &log);
  EXPECT_EQ(log, "");
}

TEST(TxtSections, ALineLongerThanTheLimitEndsTheReading) {
  std::string exact(1019, 'e');
  std::string longer(1019, 'l');
  txt_sections s = parse("s:\n" + exact + "\n" + longer + "TAIL\nafter\n");
  EXPECT_EQ(s["s"], (lines{exact, longer}));
}

}  // namespace
