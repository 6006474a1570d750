/*
 * Pins down how ofstream_atomic replaces a file: bytes gather in a sibling named after the target
 * plus ".part", and closing, destroying or reopening the stream moves them over the target. The
 * fixture gives a test its own folder and both paths, and the tests then look at the two files,
 * the log text and the stream state. Resource limits, mounts and a killed writer are tried in
 * forked children, so the test process itself is not changed. The checksum tests compare the word
 * that write_checksum_and_close stores with file_word_checksum run over a finished file.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "log_capture.h"
#include "temp_folder.h"
#include "util/filesys.h"
#include "util/ofstream_atomic.h"

namespace {

class OfstreamAtomic : public testing::Test {
 protected:
  void SetUp() override {
    // Names are appended to the folder without a separator, so path() has to end in a slash; the
    // sync test below cuts that slash off again.
    folder_ = tmp_.path();
    target_ = folder_ + "options.txt";
    part_ = target_ + ".part";
  }
  temp_folder tmp_;

  // The unnamed stream is destroyed at the end of the statement, so the bytes are in the file and
  // the file is closed when put returns.
  static void put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

  // Runs body in a forked child with stdout sent to a file; returns the
  // child's wait status and leaves its output in child_output_.
  template <typename Body>
  int run_in_child(Body body) {
    std::string out_path = folder_ + "child_stdout";
    pid_t pid = fork();
    if (pid == 0) {
      int fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      // Descriptor 1 itself is replaced, so the output is caught whether it comes through stdio,
      // iostreams or a plain write.
      dup2(fd, 1);
      ::close(fd);
      // _exit runs no exit handlers and flushes no stdio buffers, so gtest state copied by the
      // fork is not torn down twice. Output must have reached descriptor 1 by then. Only the low 8
      // bits of body's result reach the parent, which is enough for 0, 1 or the errno values used
      // here.
      _exit(body());
    }
    int status = -1;
    // Waiting comes before reading: only after the child has ended is its output file complete.
    waitpid(pid, &status, 0);
    child_output_ = read_file_into_string(out_path);
    ::unlink(out_path.c_str());
    return status;
  }

  std::string folder_, target_, part_, child_output_;
};

TEST_F(OfstreamAtomic, TargetKeepsOldBytesUntilClose) {
  put(target_, "old contents");
  ofstream_atomic out(target_, std::ios::out);
  out << "new" << 42;
  // Without the flush "new42" could still sit in the stream's buffer, and the part file would read
  // short.
  out.flush();
  EXPECT_EQ(read_file_into_string(target_), "old contents");
  EXPECT_EQ(read_file_into_string(part_), "new42");
  out.close();
  EXPECT_TRUE(out.good());
  EXPECT_EQ(read_file_into_string(target_), "new42");
  EXPECT_FALSE(path_exists(part_));
}

TEST_F(OfstreamAtomic, DestructionCommitsAndSecondOpenCompletesTheFirst) {
  std::string second = folder_ + "second.dat";
  {
    ofstream_atomic out(target_, std::ios::binary);
    out << "first";
    // Opening another file on a stream that is still open must commit the first one. The next line
    // checks that at once, while the second file is still being written.
    out.open(second, std::ios::out | std::ios::binary);
    EXPECT_EQ(read_file_into_string(target_), "first");
    out << "second";
  }
  EXPECT_EQ(read_file_into_string(second), "second");
  EXPECT_FALSE(path_exists(second + ".part"));
}

TEST_F(OfstreamAtomic, StalePartIsTruncatedAndReused) {
  // The stale text is longer than the four new bytes, so a part file that was reused without
  // truncation would show its old tail in the target.
  put(part_, "a much longer stale part file from an earlier run");
  {
    ofstream_atomic out(target_, std::ios::out);
    out << "x=1\n";
  }
  EXPECT_EQ(read_file_into_string(target_), "x=1\n");
  EXPECT_FALSE(path_exists(part_));
}

TEST_F(OfstreamAtomic, LinkAtThePartPathIsRemovedNotFollowed) {
  const std::string elsewhere = folder_ + "elsewhere.dat";
  put(elsewhere, "not ours");
  put(target_, "old");
  // One link leads to an existing file, whose bytes would change if it were followed. The other
  // leads into a folder that does not exist, so following it could not create a file.
  struct link_case {
    const char* name;
    std::string points_to;
  } cases[] = {{"to a file", elsewhere}, {"dangling", folder_ + "nowhere/new.dat"}};
  for (const link_case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(symlink(c.points_to.c_str(), part_.c_str()), 0);
    {
      ofstream_atomic out(target_, std::ios::out | std::ios::binary);
      out << "new";
    }
    EXPECT_EQ(read_file_into_string(target_), "new");
    EXPECT_EQ(read_file_into_string(elsewhere), "not ours");
    EXPECT_FALSE(path_exists(folder_ + "nowhere"));
    struct stat st;
    // lstat looks at the name itself. With stat, a link renamed onto the target would be followed
    // and could still pass as a regular file.
    EXPECT_EQ(lstat(target_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_FALSE(path_exists(part_));
  }
}

// A link at the file's own path (options.txt, a save slot) is replaced by
// the new file; whatever it pointed to keeps its bytes.
TEST_F(OfstreamAtomic, LinkAtTheTargetIsReplacedNotFollowed) {
  const std::string elsewhere = folder_ + "elsewhere.dat";
  put(elsewhere, "not ours");
  ASSERT_EQ(symlink(elsewhere.c_str(), target_.c_str()), 0);
  {
    ofstream_atomic out(target_, std::ios::out);
    out << "x=1\n";
  }
  EXPECT_EQ(read_file_into_string(elsewhere), "not ours");
  struct stat st;
  // Again lstat, because the question is whether the link at this name has given way to a real
  // file.
  ASSERT_EQ(lstat(target_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(read_file_into_string(target_), "x=1\n");
}

TEST_F(OfstreamAtomic, FolderAtThePartPathIsNamedAndTheOldFileKept) {
  put(target_, "old");
  // A folder at the part path cannot be opened for writing, so the stream is already false after
  // construction, and the later write and close must leave the target alone.
  ASSERT_EQ(mkdir(part_.c_str(), 0755), 0);
  log_capture captured;
  {
    ofstream_atomic out(target_, std::ios::out);
    EXPECT_FALSE(out);
    out << "new";
    out.close();
    EXPECT_TRUE(out.fail());
  }
  EXPECT_EQ(read_file_into_string(target_), "old");
  // The whole log is compared after the stream is gone, so the destructor that follows an explicit
  // close must not repeat either warning.
  EXPECT_EQ(captured.text(), "! ofstream atomic warning: a folder stands at ``" + part_ + "'', where " + target_ +
                                 " is written first; remove it to save\n"
                                 "! ofstream atomic warning: couldn't write " +
                                 target_ + "; the old file is kept\n");
}

// What the writer asked of the system, in order: "fsync <path> <bytes>"
// with the file's length at the time, "rename <from> <to>".
std::vector<std::string> recorded_calls;

// fsync is handed only a descriptor, so the path is looked up through /proc/self/fd. A regular
// file adds its length and, from 12 bytes on, the little-endian word at offset 8; a folder gives
// its path alone. The real fsync still runs.
int record_fsync(int fd) {
  char link[64], path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, path, sizeof path - 1);
  // readlink does not terminate its result, hence the byte held back in the call above. A failed
  // lookup becomes an empty path.
  path[n < 0 ? 0 : n] = 0;
  struct stat st;
  fstat(fd, &st);
  std::string line = std::string("fsync ") + path;
  if (S_ISREG(st.st_mode)) line += " " + std::to_string(st.st_size);
  // The stored checksum word of a slot-like file, when it has one.
  unsigned char word[4];
  // 12 bytes are the least that hold a whole word at offset 8. pread leaves the file position
  // where the writer had it.
  if (S_ISREG(st.st_mode) && st.st_size >= 12 && pread(fd, word, 4, 8) == 4)
    line += " sum " + std::to_string(word[0] | word[1] << 8 | word[2] << 16 | word[3] << 24);
  recorded_calls.push_back(line);
  return ::fsync(fd);
}

int record_rename(const char* from, const char* to) {
  // The call is noted before it is made, so the list keeps the order even if the rename fails.
  recorded_calls.push_back(std::string("rename ") + from + " " + to);
  return ::rename(from, to);
}

TEST_F(OfstreamAtomic, TheWholePartIsSyncedBeforeTheRenameAndTheFolderAfter) {
  // The call table is static and so shared by all writers; the real functions are kept here to be
  // put back after the cases.
  const ofstream_atomic::file_calls saved = ofstream_atomic::calls;
  ofstream_atomic::calls = {record_fsync, record_rename};
  // The link in /proc names a folder without a trailing slash, so the expected path drops it too.
  const std::string folder = folder_.substr(0, folder_.size() - 1);
  struct close_case {
    const char* name;
    bool checksum;
    // Both files are 20 bytes, a 12-byte header and two words. A plain close leaves the zeros at
    // offset 8, hence sum 0; the checksummed close stores 1 + 2 = 3 there.
    std::string sync_line;
  } cases[] = {{"close", false, "fsync " + part_ + " 20 sum 0"},
               // Words 1 and 2 after the 12-byte header.
               {"checksum and close", true, "fsync " + part_ + " 20 sum 3"}};
  for (const close_case& c : cases) {
    SCOPED_TRACE(c.name);
    recorded_calls.clear();
    {
      ofstream_atomic out(target_, std::ios::out | std::ios::binary);
      out << std::string(12, '\0') << std::string("\x01\0\0\0\x02\0\0\0", 8);
      // Going back to patch bytes 4 to 7 touches neither the checksum word at 8 nor the summed
      // bytes from 12, so the expected sums stay 0 and 3.
      out.seekp(4);
      out << "done";
      out.seekp(0, std::ios::end);
      if (c.checksum)
        out.write_checksum_and_close(8, 12);
      else
        out.close();
    }
    ASSERT_EQ(recorded_calls.size(), 3u);
    // The part must have its full length and its checksum when it is synced. If the rename came
    // first, a power cut could leave the target's name on incomplete data; the folder's sync
    // afterwards makes the rename itself last.
    EXPECT_EQ(recorded_calls[0], c.sync_line);
    EXPECT_EQ(recorded_calls[1], "rename " + part_ + " " + target_);
    EXPECT_EQ(recorded_calls[2], "fsync " + folder);
  }
  ofstream_atomic::calls = saved;
}

// The sum kept while writing equals the sum of the finished file, however
// the writer seeks and overwrites.
TEST_F(OfstreamAtomic, ChecksumKeptWhileWritingMatchesTheFile) {
  struct write_step {
    std::streamoff at;  // -1 appends
    std::string bytes;
  };
  std::string big(200000, '\0');
  // i * 7 alone repeats every 256 bytes. Adding i / 300 shifts the pattern along the body, so a
  // block that is skipped or summed twice is more likely to change the total.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 300);
  // Words are counted from the given offset, not from the file's start: from 5 they begin at 5, 9
  // and 13. In the hole case 12 bytes are followed by a write at 70001, so the gap reads as zeros
  // and the file ends at 70005 bytes. Where the offset lies at or past the end, the sum is 0.
  struct sum_case {
    const char* name;
    std::streamoff from;
    std::vector<write_step> steps;
  } cases[] = {
      // Every case stores the sum at 0, outside the summed bytes.
      {"header patched after the body", 12, {{-1, std::string(12, '\0')}, {-1, big}, {4, "\xfe\xff\x01"}}},
      {"unaligned from and a tail", 5, {{-1, "abcdefghijklmnopq"}, {1, "Z"}}},
      {"from past the end", 40, {{-1, "short"}}},
      {"from at the end", 8, {{-1, "exactly8"}}},
      {"a hole past the end", 12, {{-1, std::string(12, 'h')}, {70001, "\xff\xee\xdd"}, {-1, "\x10"}}},
      {"small writes across the buffer", 6, {{-1, big.substr(0, 65535)}, {-1, "\x80"}, {-1, big.substr(7, 70000)}}},
      {"body overwritten far in", 12, {{-1, std::string(12, '\0')}, {-1, big}, {150001, "\x7f\x80\x81\x82\x83"}}},
      {"from beyond the kept head", 100, {{-1, big}, {2, "xy"}}},
      {"overwrite across the end", 4, {{-1, "0123456789"}, {8, "ABCDEF"}}},
  };
  for (const sum_case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      ofstream_atomic out(target_, std::ios::binary);
      for (const write_step& step : c.steps) {
        if (step.at >= 0)
          out.seekp(step.at);
        else
          out.seekp(0, std::ios::end);
        // write takes an explicit length, so zero bytes in the data do not end it early.
        out.write(step.bytes.data(), static_cast<std::streamsize>(step.bytes.size()));
      }
      out.write_checksum_and_close(0, c.from);
      EXPECT_FALSE(out.fail());
    }
    std::string bytes = read_file_into_string(target_);
    // The four bytes picked out below exist only if this holds, so the case stops here otherwise.
    ASSERT_GE(bytes.size(), 4u);
    // The stored word is the sum of the bytes as they stood with four zeros at 0.
    std::string expected_file = bytes;
    // The smallest starting offset in the table is 4, so blanking bytes 0 to 3 does not change the
    // sum being compared.
    expected_file.replace(0, 4, std::string(4, '\0'));
    put(part_ + "-check", expected_file);
    const int32_t want = file_word_checksum(part_ + "-check", c.from);
    ::unlink((part_ + "-check").c_str());
    // Each byte goes through uint8_t and uint32_t first: a plain char of 0x80 or more could be
    // sign-extended and spoil the higher bytes, and the shift by 24 could overflow an int.
    int32_t stored = static_cast<int32_t>(uint32_t(uint8_t(bytes[0])) | uint32_t(uint8_t(bytes[1])) << 8 |
                                          uint32_t(uint8_t(bytes[2])) << 16 | uint32_t(uint8_t(bytes[3])) << 24);
    EXPECT_EQ(stored, want);
  }
}

TEST_F(OfstreamAtomic, CreatesTheTargetsFolders) {
  // Neither home nor the folder inside it exists yet, so opening the stream has to make two
  // levels.
  std::string nested = folder_ + "home/.marrowvale/options.txt";
  {
    ofstream_atomic out(nested, std::ios::out);
    out << "k=v\n";
  }
  EXPECT_EQ(read_file_into_string(nested), "k=v\n");
}

TEST_F(OfstreamAtomic, FailedOpenKeepsTargetAndNeverRenamesAStalePart) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer runtime itself needs the descriptors this test takes away";
#endif
  put(target_, "old");
  put(part_, "stale bytes");
  // No descriptors left: the part file cannot be opened, though it exists.
  int status = run_in_child([this] {
    // open returns the lowest free number, and the limit is one above the highest number allowed.
    // If that number is 5, descriptors 0 to 4 keep working and the next open fails with EMFILE.
    // Standard output is among those kept, so the warnings still arrive.
    int lowest = ::open("/dev/null", O_RDONLY);
    ::close(lowest);
    struct rlimit limit = {static_cast<rlim_t>(lowest), static_cast<rlim_t>(lowest)};
    setrlimit(RLIMIT_NOFILE, &limit);
    ofstream_atomic out(target_, std::ios::out);
    out << "lost";
    out.close();
    // The exit status is turned round: 0 means that the stream failed, as it should.
    return out.fail() ? 0 : 1;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Had the stale part been renamed after the failed open, the target would now read "stale
  // bytes".
  EXPECT_EQ(read_file_into_string(target_), "old");
  EXPECT_FALSE(path_exists(part_));
  EXPECT_EQ(child_output_, "! ofstream atomic warning: couldn't create ``" + part_ + "'': " + std::strerror(EMFILE) +
                               "\n! ofstream atomic warning: couldn't write " + target_ + "; the old file is kept\n");
}

// A folder that cannot take the part file: what failed is told, an old part
// file is named only where one stands, and the error is the first real
// failure's. A read-only disk is a tmpfs mounted in a mount namespace of the
// child's own; a user who may not make one has no such rows.
TEST_F(OfstreamAtomic, AFolderThatCannotTakeThePartIsToldForWhatFailed) {
  const std::string in_place_of_folder = folder_ + "file";
  put(in_place_of_folder, "x");
  const std::string read_only = folder_ + "read_only/";
  ASSERT_EQ(mkdir_recurse(read_only), 0);
  const struct {
    const char* name;
    std::string target;
    bool read_only_disk;
    bool old_part;
    // The child hands this back as its exit status, so it must fit in 8 bits and differ from
    // no_namespace.
    int error;
    const char* line;  // the first line, before the one for the kept file
  } rows[] = {
      {"a file in the folder's place", in_place_of_folder + "/options.txt", false, false, ENOTDIR, "couldn't create"},
      {"a read-only disk", read_only + "options.txt", true, false, EROFS, "couldn't create"},
      {"an old part on a read-only disk", read_only + "options.txt", true, true, EROFS, "couldn't remove the old"},
  };
  constexpr int no_namespace = 255;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string part = r.target + ".part";
    int status = run_in_child([&] {
      if (r.read_only_disk) {
        // The new namespace starts with copies of the parent's mounts, which may still pass
        // changes on. Making them private, all the way down from the root, keeps the tmpfs from
        // showing up outside the child.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", read_only.c_str(), "tmpfs", 0, "size=64k") != 0)
          return no_namespace;
        // The old part has to be written while the tmpfs still takes writes; the remount below
        // then makes it impossible to remove.
        if (r.old_part) put(part, "stale");
        if (mount(nullptr, read_only.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) return no_namespace;
      }
      ofstream_atomic out(r.target, std::ios::out);
      out << "lost";
      out.close();
      // A write that wrongly succeeds gives 0, which no row expects.
      return out.fail() ? out.error() : 0;
    });
    ASSERT_TRUE(WIFEXITED(status));
    // This comes before the other checks because a child that could not set up its disk has not
    // tried to write anything.
    if (WEXITSTATUS(status) == no_namespace) {
      std::printf("skipped: no mount namespace of a child's own here\n");
      continue;
    }
    EXPECT_EQ(WEXITSTATUS(status), r.error) << std::strerror(WEXITSTATUS(status));
    EXPECT_EQ(child_output_, "! ofstream atomic warning: " + std::string(r.line) + " ``" + part +
                                 "'': " + std::strerror(r.error) + "\n! ofstream atomic warning: couldn't write " +
                                 r.target + "; the old file is kept\n");
  }
  EXPECT_EQ(read_file_into_string(in_place_of_folder), "x");
}

// What a player is told of a failed write, mid-sentence.
TEST(WriteFailureReason, SaysWhatStoppedTheWriteInAPlayersWords) {
  const struct {
    int error;
    const char* reason;
  } rows[] = {
      {ENOSPC, "the disk is full"},
      {EDQUOT, "the disk is full"},
      {EFBIG, "the disk is full"},
      {EACCES, "the folder cannot be written"},
      {EPERM, "the folder cannot be written"},
      {EROFS, "the folder cannot be written"},
      {ENOENT, "the folder is not there"},
      {ENOTDIR, "a file stands where the folder goes"},
      {EISDIR, "a folder stands where the file goes"},
      // Anything else in the system's words, starting in lower case.
      {EIO, "input/output error"},
  };
  for (const auto& r : rows) EXPECT_EQ(write_failure_reason(r.error), r.reason) << std::strerror(r.error);
}

// A file-size limit makes the write fail in the middle (a large write) or at
// the flush of the close (a small one that stays in the stream's buffer).
TEST_F(OfstreamAtomic, FailedWriteKeepsTargetAndRemovesPart) {
  struct write_case {
    const char* name;
    size_t bytes;
    bool checksum;
  } cases[] = {{"fails at close", 3000, false}, {"fails in a write", 100000, false}, {"checksummed", 100000, true}};
  for (const write_case& c : cases) {
    SCOPED_TRACE(c.name);
    put(target_, "old");
    int status = run_in_child([this, &c] {
      // Going over the file-size limit raises SIGXFSZ, which kills the process by default.
      // Ignored, it lets the write fail with EFBIG, so the stream sees an error.
      signal(SIGXFSZ, SIG_IGN);
      // 2048 bytes is below both the 3000 and the 100000 byte cases. The limit also covers the
      // child's redirected stdout, so its log has to stay below that size.
      struct rlimit limit = {2048, 2048};
      setrlimit(RLIMIT_FSIZE, &limit);
      ofstream_atomic out(target_, std::ios::out | std::ios::binary);
      out << std::string(c.bytes, 'n');
      if (c.checksum)
        out.write_checksum_and_close(0, 4);
      else
        out.close();
      return out.fail() ? 0 : 1;
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_file_into_string(target_), "old");
    EXPECT_FALSE(path_exists(part_));
    EXPECT_NE(child_output_.find("! ofstream atomic warning: couldn't write " + target_), std::string::npos);
  }
}

TEST_F(OfstreamAtomic, WriterKilledMidwayLeavesOldFileWhole) {
  const std::string old_bytes(50000, 'o');
  put(target_, old_bytes);
  // The child sends one byte through this pipe once its data is flushed, so the parent's kill
  // falls after the part is written and before any commit.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  if (pid == 0) {
    ofstream_atomic out(target_, std::ios::out | std::ios::binary);
    out << std::string(200000, 'n');
    out.flush();
    char byte = 1;
    if (write(ready[1], &byte, 1) != 1) _exit(2);
    // The child must not leave this scope: the stream's destructor would commit the new file.
    for (;;) pause();
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  EXPECT_EQ(read_file_into_string(target_), old_bytes);
  // SIGKILL cannot be caught, so no destructor or exit handler gets to finish or tidy up the
  // write.
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(read_file_into_string(target_), old_bytes);

  // The next run's writer reuses the part file left behind.
  {
    ofstream_atomic out(target_, std::ios::out);
    out << "after";
  }
  EXPECT_EQ(read_file_into_string(target_), "after");
  EXPECT_FALSE(path_exists(part_));
}

TEST_F(OfstreamAtomic, ChecksumWordIsStoredOutsideTheSummedRange) {
  // 12-byte header with a reserved word at 8, then 13 bytes: three words and one left over.
  const std::string header("HDR\0\x01\0\0\0\0\0\0\0", 12);
  const std::string body("\x01\0\0\0\x02\0\0\0\xff\xff\xff\xff\x7f", 13);
  {
    ofstream_atomic out(target_, std::ios::binary);
    out << header << body;
    // The sum goes to offset 8 and covers the bytes from 12 on. The last four-byte word is -1, and
    // the single byte 0x7f after it is too short for a word and is left out.
    out.write_checksum_and_close(8, 12);
    EXPECT_TRUE(out.good());
  }
  std::string bytes = read_file_into_string(target_);
  ASSERT_EQ(bytes.size(), 25u);
  EXPECT_EQ(bytes.substr(8, 4), std::string("\x02\0\0\0", 4));  // 1 + 2 - 1
  EXPECT_EQ(bytes.substr(12), body);
  EXPECT_EQ(file_word_checksum(target_, 12), 2);
  EXPECT_FALSE(path_exists(part_));
}

TEST_F(OfstreamAtomic, ChecksumAndCloseWhenNotOpenTouchesNothing) {
  put(part_, "stale");
  ofstream_atomic out;
  log_capture captured;
  // The log line is the only effect: no target appears, and a part file that happens to lie in the
  // folder keeps its bytes.
  out.write_checksum_and_close(8, 12);
  EXPECT_EQ(captured.text(), "* ofstream atomic write checksum and close: not open\n");
  EXPECT_FALSE(path_exists(target_));
  EXPECT_EQ(read_file_into_string(part_), "stale");
}

TEST_F(OfstreamAtomic, WordChecksumWrapsAround) {
  // Words are little-endian and signed, and one to three bytes at the end are not counted. The sum
  // wraps: 0x7fffffff + 1 gives the lowest int32_t, written as -2147483647 - 1 because 2147483648
  // does not fit an int.
  struct sum_case {
    const char* name;
    std::string bytes;
    std::streamoff from;
    int32_t want;
  } cases[] = {
      {"two words and a tail", std::string("\x01\0\0\0\x02\0\0\0\x03", 9), 0, 3},
      {"tail of three bytes", std::string("\x01\0\0\0\x02\0\0\0\xff\xff\xff", 11), 0, 3},
      {"max plus one", std::string("\xff\xff\xff\x7f\x01\0\0\0", 8), 0, -2147483647 - 1},
      {"minus one plus two", std::string("\xff\xff\xff\xff\x02\0\0\0", 8), 0, 1},
      {"from skips a word", std::string("\x05\0\0\0\x02\0\0\0", 8), 4, 2},
      {"from at the end", std::string("\x05\0\0\0", 4), 4, 0},
      {"from beyond the end", std::string("\x05\0\0\0", 4), 100, 0},
      {"empty file", "", 0, 0},
  };
  for (const sum_case& c : cases) {
    put(target_, c.bytes);
    EXPECT_EQ(file_word_checksum(target_, c.from), c.want) << c.name;
  }
  // A missing file gives 0, just as an empty one does, so a sum of 0 does not show that the file
  // was there.
  EXPECT_EQ(file_word_checksum(folder_ + "missing", 0), 0);
}

}  // namespace
