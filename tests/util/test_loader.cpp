#include <gtest/gtest.h>

#include <fstream>

#include "util/filesys.h"
#include "temp_folder.h"
#include "util/loader.h"

namespace {

std::string text_of(const std::vector<char>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Packs small archives in a temporary working folder: each archive holds the
// given names with the given contents.
class Loader : public testing::Test {
 protected:
  temp_folder tmp_;
  scoped_working_folder working_{tmp_.path()};
  const std::string dir_ = tmp_.path();

  void pack(const std::string& archive, const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) {
      mkdir_for_file(name);
      std::ofstream(name, std::ios::binary) << bytes;
      names.push_back(name);
    }
    testing::internal::CaptureStdout();
    ASSERT_EQ(fileglob::create(archive, names), 0);
    for (const auto& f : files) std::remove(f.first.c_str());
    testing::internal::GetCapturedStdout();
  }
  std::string read(loader& l, const std::string& name, int expected_status = 0) {
    std::vector<char> out;
    EXPECT_EQ(l.read(out, name), expected_status) << name;
    return text_of(out);
  }
};

TEST_F(Loader, ResolvesAcrossArchivesInOrder) {
  pack("expansion.glob", {{"duskwend_i/game/game.lua", "dlc game"}, {"duskwend_i/world/a.dat", "dlc world"}});
  pack("data.glob", {{"game/game.lua", "base game"}, {"game/lib/std.lua", "std"}, {"shared.txt", "from data"}});
  pack("world.glob", {{"world/b.dat", "base world"}, {"shared.txt", "from world"}});

  loader base;
  testing::internal::CaptureStdout();
  ASSERT_EQ(base.add_glob("data.glob"), 0);
  ASSERT_EQ(base.add_glob("world.glob"), 0);
  EXPECT_EQ(read(base, "shared.txt"), "from data");
  EXPECT_EQ(read(base, "world/b.dat"), "base world");

  loader dlc;
  ASSERT_EQ(dlc.set_dlc("duskwend_i/", "expansion.glob"), 0);
  ASSERT_EQ(dlc.add_glob("data.glob"), 0);
  ASSERT_EQ(dlc.add_glob("world.glob"), 0);
  EXPECT_EQ(dlc.get_dlc_prefix(), "duskwend_i/");
  EXPECT_EQ(read(dlc, "game/game.lua"), "dlc game");
  EXPECT_EQ(read(dlc, "game/lib/std.lua"), "std");
  EXPECT_EQ(read(dlc, "world/a.dat"), "dlc world");
  testing::internal::GetCapturedStdout();

  // The base world is hidden behind the expansion's, though it exists.
  EXPECT_TRUE(dlc.exists("world/b.dat"));
  testing::internal::CaptureStdout();
  read(dlc, "world/b.dat", -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "* loader read fatal: dlc is set, but couldn't find ``duskwend_i/world/b.dat'' which is in world/\n");

  testing::internal::CaptureStdout();
  dlc.reset();
  read(dlc, "game/lib/std.lua", -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "* loader read fatal: couldn't find ``game/lib/std.lua'' in any glob\n");
  EXPECT_EQ(dlc.get_dlc_prefix(), "");
}

TEST_F(Loader, MissingArchivesAreRefused) {
  loader l;
  testing::internal::CaptureStdout();
  EXPECT_EQ(l.add_glob("nope.glob"), -1);
  EXPECT_EQ(l.set_dlc("duskwend_i/", "nope_dlc.glob"), -1);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("- loader: add glob ``nope.glob''\n"), std::string::npos);
  EXPECT_NE(out.find("* loader add glob fatal: couldn't open glob ``nope.glob''\n"), std::string::npos);
  EXPECT_NE(out.find("* loader set dlc fatal: couldn't open dlc glob ``nope_dlc.glob''\n"), std::string::npos);
  EXPECT_EQ(l.get_dlc_prefix(), "");
}

TEST_F(Loader, TextfileLines) {
  pack("data.glob", {{"crlf.txt", "a\r\n\nb"}, {"one.txt", "a\n"}, {"empty.txt", ""}});
  loader l;
  testing::internal::CaptureStdout();
  l.add_glob("data.glob");
  struct row {
    const char* name;
    std::vector<std::string> lines;
  };
  const row rows[] = {{"crlf.txt", {"kept", "a\r", "", "b"}}, {"one.txt", {"kept", "a"}}, {"empty.txt", {"kept"}},
                      {"missing.txt", {"kept"}}};
  for (const row& r : rows) {
    std::vector<std::string> lines{"kept"};
    l.load_textfile_lines(r.name, lines);
    EXPECT_EQ(lines, r.lines) << r.name;
  }
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("* load textfile lines fatal: couldn't load block for ``missing.txt''"), std::string::npos);
}

TEST_F(Loader, GuaranteeDirOnlyInTransparentMode) {
  loader l;
  l.guarantee_dir(dir_ + "packed/area/");
  EXPECT_FALSE(path_exists(dir_ + "packed"));
  l.set_transparent(true);
  testing::internal::CaptureStdout();
  l.guarantee_dir(dir_ + "loose/area/");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "- loader guarantee dir: making area dir: " + dir_ + "loose/area/\n");
  EXPECT_TRUE(path_exists(dir_ + "loose/area/"));
}

TEST_F(Loader, TransparentReadsLooseFiles) {
  mkdir_recurse("game/");
  std::ofstream("game/game.lua") << "loose";
  loader l;
  l.set_transparent(true);
  testing::internal::CaptureStdout();
  ASSERT_EQ(l.add_glob("data.glob"), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(read(l, "game/game.lua"), "loose");
}

}  // namespace
