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

TEST(TxtSections, TrailingEmptyLinesAreDroppedAcrossRepeatedHeaders) {
  const struct {
    const char* text;
    lines a;
  } cases[] = {
      {"a:\nx\n\nb:\ny\na:\n\n\n", {"x"}},    // the empties of both runs trail
      {"a:\n\nb:\ny\na:\nz\n\n", {"", "z"}},  // a later line keeps an earlier empty one
      {"a:\n\na:\n\nb:\ny\n", {}},            // only empty lines: present, but empty
      {"a:\nb:\ny\na:\nq\n", {"q"}},          // a header without lines makes nothing
  };
  for (const auto& c : cases) {
    std::string log;
    txt_sections s = parse(c.text, &log);
    ASSERT_EQ(s.count("a"), 1u) << c.text;
    EXPECT_EQ(s["a"], c.a) << c.text;
    EXPECT_EQ(s["b"], (lines{"y"})) << c.text;
  }
}

TEST(TxtSections, ListsAreMadeAtTheirFinalSize) {
  // Lists grown line by line hold up to twice what they return; a file of
  // short lines then costs many times its size.
  std::string text = "big:\n";
  for (int i = 0; i < 1000; ++i) text += "x\n";
  text += "\n\nsmall:\na\nbig:\ny\n\n";
  txt_sections s = parse(text);
  ASSERT_EQ(s["big"].size(), 1003u);
  EXPECT_EQ(s["big"].back(), "y");
  for (const auto& [name, section] : s) EXPECT_EQ(section.capacity(), section.size()) << name;
}

}  // namespace
