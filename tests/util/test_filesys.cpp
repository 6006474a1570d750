/*
 * Exercises path splitting, whole-file reads, folder creation and folder listing against real
 * files. The fixture's tests build absolute paths by appending a name to dir_ and create their own
 * files there. Log wording is part of what they check: a log_capture opened just before the
 * failing call is compared with the expected message.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "bounded_child.h"
#include "log_capture.h"
#include "temp_folder.h"
#include "util/filesys.h"

namespace {

class Filesys : public testing::Test {
 protected:
  // Names are appended to dir_ with no separator, so the path has to end in a slash for files to
  // land inside the folder.
  void SetUp() override { dir_ = tmp_.path(); }
  temp_folder tmp_;
  void touch(const std::string& name, const std::string& bytes = "") {
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // test reads them.
    std::ofstream(dir_ + name, std::ios::binary) << bytes;
  }
  std::string dir_;
};

TEST(PathHelpers, Cases) {
  struct row {
    const char* path;
    const char* through;
    const char* after;
  };
  // The slash stays with the first half, so the two halves joined give the path back. With no
  // slash the first half is empty.
  const row rows[] = {{"data/sound/x.wav", "data/sound/", "x.wav"}, {"x.wav", "", "x.wav"}, {"a/", "a/", ""}};
  for (const row& r : rows) {
    EXPECT_EQ(string_through_last(r.path, '/'), r.through);
    EXPECT_EQ(string_after_last(r.path, '/'), r.after);
  }
}

TEST(PathHelpers, ResolveParentSegments) {
  EXPECT_EQ(resolve_parent_segments("a/b/../c"), "a/c");
  EXPECT_EQ(resolve_parent_segments("../x"), "../x");
  // A name that opens the path is kept even when ".." follows it: only "b/.." goes, which leaves
  // "a/../c".
  EXPECT_EQ(resolve_parent_segments("a/b/../../c"), "a/../c");
  EXPECT_EQ(resolve_parent_segments("a/../b"), "a/../b");
  // The segment after a removed pair is scanned too, not skipped.
  EXPECT_EQ(resolve_parent_segments("a/b/c/../../d"), "a/d");
}

TEST_F(Filesys, ReadFileIntoString) {
  touch("empty");
  // The length is explicit because a plain literal would stop at the NUL and give "a".
  touch("bin", std::string("a\0b", 3));
  EXPECT_EQ(read_file_into_string(dir_ + "empty"), "");
  // A missing file gives the same result as an empty one, so the return value alone cannot tell
  // them apart.
  EXPECT_EQ(read_file_into_string(dir_ + "missing"), "");
  EXPECT_EQ(read_file_into_string(dir_ + "bin"), std::string("a\0b", 3));
}

TEST_F(Filesys, OnlyRegularFilesAreOpenedForReading) {
  touch("file", "bytes");
  mkdir_recurse(dir_ + "folder/");
  ASSERT_TRUE(make_fifo(dir_ + "fifo"));
  int fd = open_regular_file(dir_ + "file");
  ASSERT_GE(fd, 0);
  // The zero fill matters: five bytes are read, and got[5] then ends the string built below.
  char got[8] = {};
  EXPECT_EQ(read_fd_bytes(fd, got, sizeof got), 5u);
  EXPECT_EQ(std::string(got), "bytes");
  close(fd);
  // A FIFO, a folder and a device read as unreadable files, and nothing blocks.
  for (std::string path : {dir_ + "fifo", dir_ + "folder", std::string("/dev/zero"), dir_ + "missing"}) {
    SCOPED_TRACE(path);
    // Opening a FIFO for reading normally waits for a writer, and /dev/zero has no end, so a
    // mistake here would hang instead of failing. That is why the check goes through
    // passes_in_child.
    EXPECT_TRUE(passes_in_child([&] { return open_regular_file(path) < 0 && read_file_into_string(path).empty(); }));
  }
}

TEST_F(Filesys, MkdirRecurse) {
  EXPECT_EQ(mkdir_recurse(dir_ + "p/q/r/"), 0);
  EXPECT_TRUE(path_exists(dir_ + "p/q/r"));
  EXPECT_EQ(mkdir_for_file(dir_ + "s/t/file.txt"), 0);
  EXPECT_TRUE(path_exists(dir_ + "s/t/"));
  // An empty path has nothing to make and counts as success.
  EXPECT_EQ(mkdir_recurse(""), 0);

  touch("file");
  log_capture captured;
  EXPECT_EQ(mkdir_recurse(dir_ + "file"), -1);
  EXPECT_EQ(captured.text(),
            "* mkdir recurse fatal: can't make " + dir_ + "file because " + dir_ + "file exists and isn't a dir\n");
}

TEST_F(Filesys, MkdirThatFailsIsReported) {
  touch("file");
  log_capture captured;
  // The prefix "file/" fails stat and mkdir cannot create it.
  EXPECT_EQ(mkdir_recurse(dir_ + "file/sub/"), -1);
  // rfind from position 0 can match only at the start, so this is a prefix test that leaves the
  // rest of the message open.
  EXPECT_EQ(captured.text().rfind("* mkdir recurse fatal: can't make ", 0), 0u);
}

TEST_F(Filesys, ListDir) {
  mkdir_recurse(dir_ + "p/");
  mkdir_recurse(dir_ + "q/");
  touch("f");
  std::vector<std::string> subdirs, files, full;
  list_dir_subdirs(dir_, subdirs);
  list_dir_files(dir_, files, false);
  list_dir_files(dir_, full, true);
  // Directory order is unspecified, hence the sort. "." and ".." are part of the result, so a
  // caller that recurses has to skip them.
  std::sort(subdirs.begin(), subdirs.end());
  EXPECT_EQ(subdirs, (std::vector<std::string>{".", "..", "p", "q"}));
  EXPECT_EQ(files, std::vector<std::string>{"f"});
  EXPECT_EQ(full, std::vector<std::string>{dir_ + "f"});

  // A failed listing must leave the caller's vector as it was.
  std::vector<std::string> untouched{"kept"};
  log_capture captured;
  list_dir_files(dir_ + "nope/", untouched, false);
  EXPECT_EQ(captured.text(), "* get dir filenames fatal: couldn't opendir " + dir_ + "nope/\n");
  EXPECT_EQ(untouched, std::vector<std::string>{"kept"});
}

}  // namespace
