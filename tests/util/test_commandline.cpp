/*
 * Builds command lines in memory, runs them through commandline::parse and checks has, get_args
 * and get_arg against a table of expected answers. A second test makes sure that asking for an
 * absent option does not create it.
 */
#include <gtest/gtest.h>

#include "util/commandline.h"

namespace {

commandline parsed(std::vector<const char*> words) {
  words.insert(words.begin(), "/usr/bin/marrowvale");
  commandline c;
  c.parse(static_cast<int>(words.size()), words.data());
  return c;
}

using list = std::vector<std::string>;

TEST(Commandline, Cases) {
  struct row {
    std::vector<const char*> words;
    const char* option;
    bool has;
    list args;
  };
  // Words before the first option belong to "", which exists even for an empty line. A repeated
  // option drops its earlier list: "-x a -x b" leaves only b.
  const row rows[] = {
      {{}, "", true, {}},
      {{}, "-res", false, {}},
      {{"-res", "1280x720", "-fullscreen"}, "-res", true, {"1280x720"}},
      {{"-res", "1280x720", "-fullscreen"}, "-fullscreen", true, {}},
      {{"-glob", "files.txt", "more"}, "-glob", true, {"files.txt", "more"}},
      {{"-x", "a", "-x", "b"}, "-x", true, {"b"}},
      {{"-x", "a", "-x"}, "-x", true, {}},
      {{"-n", "-5"}, "-5", true, {}},
      {{"-", "x"}, "-", true, {"x"}},
      {{"-a", ""}, "-a", true, {""}},
      {{"p", "q", "-x", "r"}, "", true, {"p", "q"}},
      {{"p", "q", "-x", "r"}, "-x", true, {"r"}},
      {{"-Res", "1"}, "-res", false, {}},
  };
  for (const row& r : rows) {
    commandline c = parsed(r.words);
    SCOPED_TRACE(std::string("option ") + r.option);
    EXPECT_EQ(c.has(r.option), r.has);
    EXPECT_EQ(c.get_args(r.option), r.args);
    EXPECT_EQ(c.get_arg(r.option), r.args.empty() ? "" : r.args.front());
  }
}

TEST(Commandline, QueriesAddNothing) {
  commandline c = parsed({"-skip"});
  // The two getters run first, so an entry they added would make has answer true.
  EXPECT_EQ(c.get_arg("-res"), "");
  EXPECT_TRUE(c.get_args("-res").empty());
  EXPECT_FALSE(c.has("-res"));
}

}  // namespace
