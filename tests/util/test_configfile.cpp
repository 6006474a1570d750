/*
 * Checks how configfile turns text into a map of strings and back. The reading tests write exact
 * bytes to options.txt in a temporary folder, call read and compare both the map and the captured
 * log. Others cover the limits on line length and line count, paths that are missing or not
 * regular files, number conversion with defaults, and the text the setters store. The last one
 * writes a map out and reads it back through a second object.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "bounded_child.h"
#include "log_capture.h"
#include "temp_folder.h"
#include "util/configfile.h"
#include "util/filesys.h"

namespace {

using entry_map = std::map<std::string, std::string>;

class ConfigFile : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = tmp_.path();
    // The name is appended without a separator, so tmp_.path() has to end in a slash for the file
    // to land inside the folder.
    path_ = folder_ + "options.txt";
  }
  temp_folder tmp_;

  // Reads `bytes` as a file; returns what was logged.
  std::string read_bytes(configfile& file, const std::string& bytes) {
    // The unnamed stream closes at the end of this statement, so the bytes are on disk before read
    // opens the file.
    std::ofstream(path_, std::ios::binary) << bytes;
    log_capture captured;
    file.read(path_);
    return captured.text();
  }

  std::string folder_, path_;
};

TEST_F(ConfigFile, ReadsLines) {
  const std::string warn = "! configfile read warning: malformed line ";
  struct read_case {
    const char* name;
    std::string bytes;
    entry_map want;
    std::string log;
  } cases[] = {
      {"further = stay in the value", "a = b = c\n", {{"a", "b = c"}}, ""},
      {"blanks and CR LF", "  volume=0.5  \r\n", {{"volume", "0.5"}}, ""},
      {"empty line", "\n", {}, warn + "; skipping\n"},
      {"malformed between good lines",
       "x=1\nno equals\ny=2\n",
       {{"x", "1"}, {"y", "2"}},
       warn + "no equals; skipping\n"},
      {"white space only", " \t\r\n", {}, warn + " \t\r; skipping\n"},
      {"last line without LF", "a=1\nb=2", {{"a", "1"}}, ""},
      {"key given twice", "k=first\nk=second\n", {{"k", "second"}}, ""},
      {"empty key and value", "=v\nk=\n", {{"", "v"}, {"k", ""}}, ""},
      {"zero byte ends the line", std::string("a=1\0junk\n", 9), {{"a", "1"}}, ""},
      {"empty file", "", {}, ""},
  };
  for (const read_case& c : cases) {
    SCOPED_TRACE(c.name);
    configfile file;
    // The earlier entry is missing from every expected map: read replaces what the object held,
    // even when the file is empty.
    file.set_string("earlier", "gone");
    EXPECT_EQ(read_bytes(file, c.bytes), c.log);
    EXPECT_EQ(file.entries(), c.want);
  }
}

TEST_F(ConfigFile, KeepsAtMost500Lines) {
  std::string bytes;
  char line[32];
  for (int i = 0; i < 600; ++i) {
    snprintf(line, sizeof line, "key%03d=%d\n", i, i);
    bytes += line;
  }
  configfile file;
  read_bytes(file, bytes);
  EXPECT_EQ(file.entries().size(), 500u);
  EXPECT_EQ(file.get_string("key499", ""), "499");
  EXPECT_EQ(file.get_string("key500", "absent"), "absent");
}

TEST_F(ConfigFile, KeepsFiveHundredLinesOfTheLongestLength) {
  // 500 lines of 1023 bytes are the most the reader ever takes.
  std::string bytes;
  for (int i = 0; i < 501; ++i) {
    char key[8];
    snprintf(key, sizeof key, "%03d=", i);
    // Four bytes of key and equals sign plus 1019 of value make 1023 before the LF. The 501st
    // line, key 500, is one too many.
    bytes += key + std::string(1019, 'v') + "\n";
  }
  configfile file;
  read_bytes(file, bytes);
  EXPECT_EQ(file.entries().size(), 500u);
  EXPECT_EQ(file.get_string("499", ""), std::string(1019, 'v'));
}

TEST_F(ConfigFile, AnythingButARegularFileReadsAsNoLines) {
  mkdir_recurse(folder_ + "folder/");
  ASSERT_TRUE(make_fifo(folder_ + "fifo"));
  for (const std::string name : {"folder", "fifo"}) {
    SCOPED_TRACE(name);
    // In a child: the fault this guards against aborts or blocks.
    EXPECT_TRUE(passes_in_child([&] {
      configfile file;
      file.set_int("earlier", 1);
      log_capture log;
      file.read(folder_ + name);
      return file.entries().empty() && log.text().empty();
    }));
  }
}

TEST_F(ConfigFile, LineOf1024BytesEndsTheReading) {
  std::string value_1021(1021, 'v');  // "k=" + 1021 bytes: a 1023-byte line
  configfile file;
  read_bytes(file, "a=1\nk=" + value_1021 + "\nb=2\n");
  EXPECT_EQ(file.get_string("k", ""), value_1021);
  EXPECT_EQ(file.get_string("b", ""), "2");

  read_bytes(file, "a=1\nk=" + value_1021 + "v\nb=2\n");
  EXPECT_EQ(file.entries(), (entry_map{{"a", "1"}}));
}

TEST_F(ConfigFile, MissingFileEmptiesTheMap) {
  configfile file;
  file.set_int("x", 1);
  file.read(folder_ + "missing.txt");
  EXPECT_TRUE(file.entries().empty());
}

TEST_F(ConfigFile, TypedQueries) {
  configfile file;
  // Numbers are taken from the front of the value, so 12abc gives 12 and 2.5e1x gives 25. The
  // default serves only absent keys: a key that is present without a number gives 0.
  read_bytes(file, "n=12abc\nword=true\nempty=\nneg= -7\nd=2.5e1x\n");
  EXPECT_EQ(file.get_int("n", 5), 12);
  EXPECT_EQ(file.get_int("word", 5), 0);
  EXPECT_EQ(file.get_int("empty", 5), 0);
  EXPECT_EQ(file.get_int("neg", 5), -7);
  EXPECT_EQ(file.get_int("absent", 5), 5);
  EXPECT_EQ(file.get_double("d", 1.5), 25.0);
  EXPECT_EQ(file.get_double("empty", 1.5), 0.0);
  EXPECT_EQ(file.get_double("absent", 1.5), 1.5);
  EXPECT_EQ(file.get_string("absent", "dflt"), "dflt");
  EXPECT_EQ(file.entries().count("absent"), 0u);  // queries add nothing
}

TEST_F(ConfigFile, SettersStoreFixedText) {
  configfile file;
  const struct {
    double value;
    // The number of decimals follows the size of the value: three for 60, four for 1, five for
    // 0.05. Zero is stored as a bare 0.
    const char* want;
  } doubles[] = {{1, "1.0000"}, {0.75, "0.7500"}, {0, "0"}, {60, "60.000"}, {0.05, "0.05000"}};
  for (const auto& c : doubles) {
    file.set_double("d", c.value);
    EXPECT_EQ(file.get_string("d", ""), c.want) << c.value;
  }
  file.set_int("i", -3);
  EXPECT_EQ(file.get_string("i", ""), "-3");
}

TEST_F(ConfigFile, WritesSortedLinesAndReadsThemBack) {
  configfile file;
  file.set_int("display_id", 0);
  file.set_int("cur_saveslot", 2);
  file.set_string("disable_autosave", "1");
  file.set_string("", "empty key");
  file.set_string("a=", "x");  // not round-trippable, but written as stored
  file.set_string("path", "a = b");
  file.write(path_);
  EXPECT_EQ(read_file_into_string(path_),
            "=empty key\na==x\ncur_saveslot=2\ndisable_autosave=1\ndisplay_id=0\npath=a = b\n");
  EXPECT_FALSE(path_exists(path_ + ".part"));

  configfile back;
  back.read(path_);
  entry_map want = file.entries();
  // The stored key "a=" is written as "a==x". Reading splits at the first equals sign, so it comes
  // back as key "a" with value "=x".
  want.erase("a=");
  want["a"] = "=x";
  EXPECT_EQ(back.entries(), want);
}

}  // namespace
