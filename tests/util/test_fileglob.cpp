// Glob archives: refusals with their log lines, round
// trips through create/open/read, damaged blocks, transparent mode, validate,
// and the byte layout checked by a parser of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bounded_child.h"
#include "log_capture.h"
#include "temp_folder.h"
#include "util/fileglob.h"
#include "util/log.h"

namespace {

using bytes = std::string;

// Writes the low byte first, so 8 becomes 08 00 00 00. The value goes through uint32_t so that
// negative numbers shift as plain bits; -1 becomes four ff bytes.
bytes le32(int32_t v) {
  bytes b(4, '\0');
  for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xff);
  return b;
}

// The reverse of le32. Access through at() throws when the four bytes are not all there, so a
// wrong offset fails the test instead of reading past the string. The cast to unsigned char keeps
// bytes from 0x80 up from spreading their sign into the higher bits.
int32_t get32(const bytes& b, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(static_cast<unsigned char>(b.at(at + i))) << (8 * i);
  return static_cast<int32_t>(v);
}

// The Part's checksum, written out plainly: every byte but the last, mod 256.
int sum_rule(const bytes& block) {
  unsigned sum = 0;
  // Written as i + 1 < size because size - 1 would wrap around for an empty block. Blocks of zero
  // or one byte therefore sum to 0.
  for (size_t i = 0; i + 1 < block.size(); ++i) sum += static_cast<unsigned char>(block[i]);
  return static_cast<int>(sum & 0xff);
}

// Compresses with zlib directly, so the expected blocks do not depend on the code under test.
// compressBound gives room for the worst case, and the string is then cut to the length zlib
// reports. The check is an EXPECT because an ASSERT cannot be used in a function that returns a
// value.
bytes zlib_compress(const bytes& content) {
  uLongf len = compressBound(content.size());
  bytes out(len, '\0');
  EXPECT_EQ(
      compress(reinterpret_cast<Bytef*>(&out[0]), &len, reinterpret_cast<const Bytef*>(content.data()), content.size()),
      Z_OK);
  out.resize(len);
  return out;
}

// A non-empty block: the size word and the zlib stream.
bytes block_of(const bytes& content, int32_t claimed_size) { return le32(claimed_size) + zlib_compress(content); }
// The honest form, in which the size word matches the content. The tests for damaged blocks use
// the two-argument form to claim another size.
bytes block_of(const bytes& content) { return block_of(content, static_cast<int32_t>(content.size())); }

// One line of an archive's index. The offset counts from the start of the archive and points at
// the record's length word, while the checksum covers only the block behind that word.
struct index_entry {
  bytes name;
  int32_t offset;
  int32_t checksum;
};

// Lays out the count, then for each entry the name length, the name, the offset and the checksum.
// The count is a parameter of its own so that a test can announce more entries than it supplies.
// With no entries the content is just the four-byte count.
bytes index_content(const std::vector<index_entry>& entries, int32_t count) {
  bytes b = le32(count);
  for (const auto& e : entries)
    b += le32(static_cast<int32_t>(e.name.size())) + e.name + le32(e.offset) + le32(e.checksum);
  return b;
}
bytes index_content(const std::vector<index_entry>& entries) {
  return index_content(entries, static_cast<int32_t>(entries.size()));
}

// Header + `body` (the records from offset 8) + the index record.
bytes archive(const bytes& body, const bytes& index_block) {
  // The first header word is the index offset: 8 for an empty body, 8 plus the body's size
  // otherwise. The second is the checksum of the index block, which leaves out the length word in
  // front of that block.
  return le32(8 + static_cast<int32_t>(body.size())) + le32(sum_rule(index_block)) + body +
         le32(static_cast<int32_t>(index_block.size())) + index_block;
}

// A fixed seed gives the same bytes on every run. Such content hardly shrinks under zlib, so its
// blocks stay about as long as the input, unlike those from text_bytes.
bytes random_bytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  bytes b(n, '\0');
  for (auto& c : b) c = static_cast<char>(rng() & 0xff);
  return b;
}

bytes text_bytes(size_t n) {
  static const char* words[] = {"marrow ", "vale ", "glob ", "archive ", "entry ", "the ", "of\n"};
  bytes b;
  // Since i * 7 vanishes modulo 7, the index is really (i / 3) % 7: "marrow " three times, then
  // "vale " three times, and so on. The repetition makes the text compress well.
  for (size_t i = 0; b.size() < n; ++i) b += words[(i * 7 + i / 3) % 7];
  b.resize(n);
  return b;
}

void write_file(const std::string& path, const bytes& content) {
  // A bare name such as t.glob has an empty parent path, so the current folder stands in for it.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path().empty()
                                          ? std::filesystem::path(".")
                                          : std::filesystem::path(path).parent_path());
  // The stream is a temporary and closes at the end of the statement, so the caller can open the
  // file at once. An existing file is replaced, which DamagedArchive::damage relies on when it
  // writes t.glob again.
  std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
}

bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bytes as_bytes(const std::vector<char>& v) { return bytes(v.begin(), v.end()); }

// The flag and the message are global and outlive the reader that set them. Without a reset, a
// refusal in one case would still show when the next case checks that nothing serious happened.
void reset_serious_error() {
  io_failure_flag = false;
  set_serious_error_message("");
}

// Every test runs inside its own temporary folder, which is also the working
// folder (fileglob::create reads names relative to it).
class Fileglob : public testing::Test {
 protected:
  void SetUp() override { reset_serious_error(); }
  void TearDown() override { reset_serious_error(); }

  // Runs `f` and returns what it logged.
  template <typename F>
  static std::string logged(F&& f) {
    log_capture captured;
    // An ASSERT that fails inside f leaves only f, not the test around it, so the test carries on
    // with whatever state f left behind.
    f();
    return captured.text();
  }

  // Must stay above working_: members are initialised in the order of declaration, and working_
  // takes its path from this one. Destruction runs the other way, so the working folder is given
  // up before the temporary folder object goes.
  temp_folder tmp_;
  scoped_working_folder working_{tmp_.path()};
};

// ---------------------------------------------------------------------------
// Block operations

TEST_F(Fileglob, ChecksumLeavesTheLastByteOut) {
  // The last row makes the sum wrap: 300 * 255 = 76500, which leaves 212 modulo 256. Its closing x
  // adds nothing, and neither does the ff at the end of the row before it.
  struct {
    bytes block;
    int sum;
  } cases[] = {
      {"", 0}, {"\x07", 0}, {"\x01\x02\x03", 3}, {"\x01\x02\xff", 3}, {bytes(300, '\xff') + "x", (300 * 255) & 0xff},
  };
  for (const auto& c : cases) EXPECT_EQ(fileglob::checksum(c.block.data(), c.block.size()), c.sum) << c.block.size();
  // The fast sum agrees with the plain rule at every length around its strides.
  bytes r = random_bytes(200, 1);
  // Takes every prefix of the same 200 bytes, from none to all. The bytes are random so that a
  // byte skipped or counted twice would show in the sum.
  for (size_t n = 0; n <= r.size(); ++n) EXPECT_EQ(fileglob::checksum(r.data(), n), sum_rule(r.substr(0, n))) << n;
}

TEST_F(Fileglob, UncompressBlockRefusesBadBlocks) {
  const bytes five = "hello";
  // The size word is judged before zlib runs. 20000000 is within the general limit but far more
  // than the few bytes of this stream could expand to, so it gets the same range message. Later
  // rows reach zlib: -3 is its data error and -5 its buffer error, here because five bytes do not
  // fit into three. A claim of 9 uncompresses well and fails only when the true size, 5, is
  // compared.
  struct {
    const char* label;
    bytes block;
    const char* log;
  } cases[] = {
      {"shorter than the size word", bytes("\x05\x00", 2),
       "* fileglob uncompress fatal: block of 2 bytes is shorter than its size word\n"},
      {"negative size", block_of(five, -1), "* fileglob uncompress fatal: uncompressed size (-1) is out of range\n"},
      {"size above the limit", block_of(five, 20000001),
       "* fileglob uncompress fatal: uncompressed size (20000001) is out of range\n"},
      {"size no stream of this length holds", block_of(five, 20000000),
       "* fileglob uncompress fatal: uncompressed size (20000000) is out of range\n"},
      {"size word only", le32(1), "* fileglob uncompress fatal: uncompressed size (1) is out of range\n"},
      {"not zlib", le32(5) + "garbage!", "* fileglob uncompress fatal: uncompress failed, status -3\n"},
      {"content longer than claimed", block_of(five, 3), "* fileglob uncompress fatal: uncompress failed, status -5\n"},
      {"content shorter than claimed", block_of(five, 9),
       "* fileglob uncompress fatal: expected uncompressed size (9) not true uncompressed size (5)\n"},
  };
  for (const auto& c : cases) {
    std::vector<char> out;
    int result = 0;
    EXPECT_EQ(logged([&] { result = fileglob::uncompress_block(out, c.block.data(), c.block.size()); }), c.log)
        << c.label;
    EXPECT_EQ(result, -1) << c.label;
  }
  // The vector starts with a byte in it so that the next check can tell an emptied result from an
  // untouched one. A block of no bytes stands for empty content and needs no size word.
  std::vector<char> out{'x'};
  EXPECT_EQ(fileglob::uncompress_block(out, nullptr, 0), 0);
  EXPECT_TRUE(out.empty());
  bytes good = block_of(five);
  EXPECT_EQ(fileglob::uncompress_block(out, good.data(), good.size()), 0);
  EXPECT_EQ(as_bytes(out), five);
}

TEST_F(Fileglob, CompressBlockWritesTheSizeWordAndAZlibStream) {
  std::vector<char> block{'x'};
  EXPECT_EQ(fileglob::compress_block(block, nullptr, 0), 0);
  EXPECT_TRUE(block.empty());
  // The three contents shrink well, hardly shrink, and grow: a single byte costs more as a zlib
  // stream than it does plain.
  for (const bytes& content : {text_bytes(5000), random_bytes(70000, 2), bytes("a")}) {
    EXPECT_EQ(fileglob::compress_block(block, content.data(), content.size()), 0);
    EXPECT_EQ(as_bytes(block), block_of(content));  // zlib's compress at its default level
  }
}

// ---------------------------------------------------------------------------
// Refusals of open and read, with their exact lines

TEST_F(Fileglob, OpenRefusesDamagedArchives) {
  const bytes good_index = block_of(index_content({}));
  const bytes hello = block_of("hello");
  const char* past_end = "* fileglob read block fatal: attempt to read block past the end of the file\n";
  // A failure while the index block is being read ends in these two lines and raises the serious
  // error with the text after the ampersand. Refusals before that read, or over the decoded index
  // content, log a single line of their own and leave the flag down.
  const char* index_failed =
      "& cannot read block for t.glob\n"
      "* fileglob open fatal: couldn't read index block for t.glob\n";
  // Rows follow the order in which open meets trouble: the file itself, the header, the index
  // block, its uncompression, then the decoded entries. An index offset of -1 marks an archive
  // whose index was not written. The row with the sum raised by 256 has the right low byte and
  // must still fail, so the whole stored word is compared. In the row with name length 50, only
  // three bytes follow.
  struct {
    const char* label;
    bool present;
    bytes file;
    std::string log;
    // Whether the refusal also sets io_failure_flag and the serious error message.
    bool serious;
  } cases[] = {
      {"missing file", false, "", "* fileglob open fatal: can't stat file t.glob\n", false},
      {"empty file", true, "", "* fileglob open fatal: empty glob file ``t.glob''\n", false},
      {"three bytes", true, "abc", "* fileglob open fatal: empty glob file ``t.glob''\n", false},
      {"unfinished archive", true, le32(-1) + le32(-1) + le32(0),
       "* fileglob open fatal: glob file index not present\n", false},
      {"header cut short", true, le32(8) + "\x01", std::string(past_end) + index_failed, true},
      {"index offset past the end", true, le32(1000) + le32(0) + le32(0), std::string(past_end) + index_failed, true},
      {"negative index offset", true, le32(-8) + le32(0) + le32(0), std::string(past_end) + index_failed, true},
      {"index block too long", true, le32(8) + le32(0) + le32(20000001),
       std::string("* fileglob read block fatal: block size (20000001) is out of range\n") + index_failed, true},
      {"negative index block length", true, le32(8) + le32(0) + le32(-4),
       std::string("* fileglob read block fatal: block size (-4) is out of range\n") + index_failed, true},
      {"index block longer than the file", true, le32(8) + le32(0) + le32(1000) + "0123456789",
       std::string(past_end) + index_failed, true},
      {"index checksum mismatch", true,
       le32(8) + le32(sum_rule(good_index) + 1) + le32(static_cast<int32_t>(good_index.size())) + good_index,
       "* fileglob read block fatal: checksum failure, expected " + std::to_string(sum_rule(good_index) + 1) +
           " but actual is " + std::to_string(sum_rule(good_index)) + "\n" + index_failed,
       true},
      {"index checksum beyond a byte", true,
       le32(8) + le32(sum_rule(good_index) + 256) + le32(static_cast<int32_t>(good_index.size())) + good_index,
       "* fileglob read block fatal: checksum failure, expected " + std::to_string(sum_rule(good_index) + 256) +
           " but actual is " + std::to_string(sum_rule(good_index)) + "\n" + index_failed,
       true},
      {"index block shorter than its size word", true, archive("", "\x01\x02"),
       std::string("* fileglob uncompress fatal: block of 2 bytes is shorter than its size word\n"
                   "* fileglob read uncompress block fatal: could not uncompress block\n") +
           index_failed,
       true},
      {"index content size negative", true, archive("", block_of(index_content({}), -1)),
       std::string("* fileglob uncompress fatal: uncompressed size (-1) is out of range\n"
                   "* fileglob read uncompress block fatal: could not uncompress block\n") +
           index_failed,
       true},
      {"index content size too large", true, archive("", block_of(index_content({}), 20000001)),
       std::string("* fileglob uncompress fatal: uncompressed size (20000001) is out of range\n"
                   "* fileglob read uncompress block fatal: could not uncompress block\n") +
           index_failed,
       true},
      {"index not zlib", true, archive("", le32(4) + "not a zlib stream"),
       std::string("* fileglob uncompress fatal: uncompress failed, status -3\n"
                   "* fileglob read uncompress block fatal: could not uncompress block\n") +
           index_failed,
       true},
      {"index content too short for its count", true, archive("", block_of(bytes("\x01\x00", 2))),
       "* fileglob open fatal: index block of t.glob is too short to hold its count\n", false},
      {"count above the limit", true, archive("", block_of(index_content({}, 100001))),
       "* fileglob open fatal: number of index blocks (100001) is out of range\n", false},
      {"negative count", true, archive("", block_of(index_content({}, -1))),
       "* fileglob open fatal: number of index blocks (-1) is out of range\n", false},
      {"fewer entries than the count", true,
       archive(le32(static_cast<int32_t>(hello.size())) + hello,
               block_of(index_content({{"a", 8, sum_rule(hello)}}, 2))),
       "* fileglob open fatal: index entry 1 of 2 is truncated in t.glob\n", false},
      {"name longer than the index", true, archive("", block_of(le32(1) + le32(50) + "abc")),
       "* fileglob open fatal: index entry 0 of 1 is truncated in t.glob\n", false},
      {"negative name length", true, archive("", block_of(le32(1) + le32(-3) + le32(8) + le32(0))),
       "* fileglob open fatal: index entry 0 of 1 is truncated in t.glob\n", false},
      {"entry without its checksum", true, archive("", block_of(le32(1) + le32(1) + "a" + le32(8))),
       "* fileglob open fatal: index entry 0 of 1 is truncated in t.glob\n", false},
  };
  // An archive without entries, opened after each refusal by the same reader.
  write_file("empty.glob", archive("", good_index));
  for (const auto& c : cases) {
    // Removes the file of the case before, so that a row with present set to false really finds no
    // file.
    std::filesystem::remove("t.glob");
    if (c.present) write_file("t.glob", c.file);
    reset_serious_error();
    // A new reader for each row. After the refusal the same object must open empty.glob without
    // logging, which shows that a failed open leaves nothing behind that blocks the next one.
    fileglob glob;
    int result = 0;
    EXPECT_EQ(logged([&] { result = glob.open("t.glob", false); }), c.log) << c.label;
    EXPECT_EQ(result, -1) << c.label;
    EXPECT_FALSE(glob.is_open()) << c.label;
    EXPECT_EQ(io_failure_flag, c.serious) << c.label;
    EXPECT_EQ(get_serious_error_message(), c.serious ? "cannot read block for t.glob" : "") << c.label;
    EXPECT_EQ(logged([&] { EXPECT_EQ(glob.open("empty.glob", false), 0) << c.label; }), "") << c.label;
    EXPECT_TRUE(glob.entry_names().empty()) << c.label;
  }
}

TEST_F(Fileglob, OpenAcceptsTheLimits) {
  // count 100,000 is accepted; a name listed twice warns once and keeps the later entry.
  const bytes one = block_of("one"), two = block_of("two");
  const bytes body = le32(static_cast<int32_t>(one.size())) + one + le32(static_cast<int32_t>(two.size())) + two;
  // The second record starts after the 8-byte header, the first record's 4-byte length word and
  // its block.
  const int32_t two_at = 8 + 4 + static_cast<int32_t>(one.size());
  std::vector<index_entry> entries;
  entries.push_back({"dup", 8, sum_rule(one)});
  // These 99998 entries and the two called dup make exactly 100000. They all point at the record
  // at offset 8, since entries may share a record.
  for (int i = 1; i < 99999; ++i) entries.push_back({"e" + std::to_string(i), 8, sum_rule(one)});
  entries.push_back({"dup", two_at, sum_rule(two)});
  write_file("t.glob", archive(body, block_of(index_content(entries))));
  fileglob glob;
  EXPECT_EQ(logged([&] { EXPECT_EQ(glob.open("t.glob", false), 0); }),
            "! fileglob open warning: duplicate block index dup\n");
  std::vector<char> out;
  EXPECT_EQ(glob.read(out, "dup"), 0);
  EXPECT_EQ(as_bytes(out), "two");
  EXPECT_EQ(glob.read(out, "e99998"), 0);
  EXPECT_EQ(as_bytes(out), "one");

  // block_len 20,000,000 passes the range test: this one fails only later, at the
  // uncompression of its zero bytes.
  write_file("big.glob", le32(8) + le32(0) + le32(20000000));
  // The file grows with zero bytes to just the length needed: 8 of header, 4 of length word and
  // the block. Zeros sum to the 0 stored as checksum, so that test passes too, and the size word
  // reads as 0. Only zlib then objects, as two zero bytes are no stream header.
  std::filesystem::resize_file("big.glob", 12 + 20000000);
  fileglob big;
  EXPECT_EQ(logged([&] { EXPECT_EQ(big.open("big.glob", false), -1); }),
            "* fileglob uncompress fatal: uncompress failed, status -3\n"
            "* fileglob read uncompress block fatal: could not uncompress block\n"
            "& cannot read block for big.glob\n"
            "* fileglob open fatal: couldn't read index block for big.glob\n");
}

TEST_F(Fileglob, ReadRefusalsLeaveTheArchiveReadable) {
  const bytes hello = block_of("hello");
  const bytes good_record = le32(static_cast<int32_t>(hello.size())) + hello;
  // "long" is a record whose length runs past the end of the file.
  const int32_t long_at = 8 + static_cast<int32_t>(good_record.size());
  // Three entries point at places that cannot be read, and the last one at a good record with a
  // false sum. Flipping the lowest bit with ^ 1 gives a value that is sure to differ and still
  // fits in a byte.
  const bytes index = block_of(index_content({
      {"good", 8, sum_rule(hello)},
      {"far", 5000, 0},
      {"before", -20, 0},
      {"long", long_at, 0},
      {"wrong sum", 8, sum_rule(hello) ^ 1},
  }));
  const bytes file = archive(good_record + le32(1000) + "0123456789", index);
  write_file("t.glob", file);

  fileglob glob;
  std::vector<char> out;
  // Before any open, read, exists and close each log their own line and change nothing that would
  // hinder the open below.
  EXPECT_EQ(logged([&] { EXPECT_EQ(glob.read(out, "good"), -1); }), "* fileglob read fatal: not open\n");
  EXPECT_EQ(logged([&] { EXPECT_FALSE(glob.exists("good")); }), "* fileglob exists fatal: not open\n");
  EXPECT_EQ(logged([&] { glob.close(); }), "* fileglob close fatal: not open\n");
  // The open is silent although the index holds offsets of 5000 and -20. Entry offsets are judged
  // only when the entry is read, so a bad entry does not cost the others.
  ASSERT_EQ(logged([&] { ASSERT_EQ(glob.open("t.glob", false), 0); }), "");
  EXPECT_EQ(logged([&] { EXPECT_EQ(glob.open("other.glob", true), -1); }), "* fileglob open fatal: already open\n");

  const char* past_end = "* fileglob read block fatal: attempt to read block past the end of the file\n";
  // A name that is not in the index is an ordinary refusal. A name that is listed but whose record
  // cannot be read also sets the serious error, since the archive itself is then at fault.
  struct {
    const char* name;
    std::string log;
    bool serious;
  } cases[] = {
      {"nope", "* fileglob read: no index for file nope\n", false},
      {"far",
       std::string(past_end) + "& unable to read/uncompress block for far\n* fileglob read fatal: error reading far\n",
       true},
      {"before",
       std::string(past_end) +
           "& unable to read/uncompress block for before\n* fileglob read fatal: error reading before\n",
       true},
      {"long",
       std::string(past_end) +
           "& unable to read/uncompress block for long\n* fileglob read fatal: error reading long\n",
       true},
      {"wrong sum",
       "* fileglob read block fatal: checksum failure, expected " + std::to_string(sum_rule(hello) ^ 1) +
           " but actual is " + std::to_string(sum_rule(hello)) +
           "\n& unable to read/uncompress block for wrong sum\n* fileglob read fatal: error reading wrong sum\n",
       true},
  };
  for (const auto& c : cases) {
    reset_serious_error();
    // Leftover bytes go in before the failing read. What that read leaves in the vector is not
    // checked, but the good read further down must replace it entirely with hello.
    out.assign(3, 'z');
    EXPECT_EQ(logged([&] { EXPECT_EQ(glob.read(out, c.name), -1); }), c.log) << c.name;
    EXPECT_EQ(io_failure_flag, c.serious) << c.name;
    EXPECT_EQ(get_serious_error_message(),
              c.serious ? std::string("unable to read/uncompress block for ") + c.name : "")
        << c.name;
    // The archive stays open and the sound entry still reads.
    EXPECT_TRUE(glob.is_open());
    EXPECT_EQ(logged([&] { EXPECT_EQ(glob.read(out, "good"), 0); }), "") << c.name;
    EXPECT_EQ(as_bytes(out), "hello") << c.name;
  }
  EXPECT_EQ(logged([&] { glob.close(); }), "");
  EXPECT_FALSE(glob.is_open());
  EXPECT_EQ(glob.open("t.glob", false), 0);  // may be opened again
  EXPECT_TRUE(glob.exists("good"));
}

// ---------------------------------------------------------------------------
// create + open + read

TEST_F(Fileglob, CreateLogsEachStepAndSkipsWhatItCannotRead) {
  write_file("a.txt", "alpha alpha alpha");
  write_file("e.txt", "");
  const bytes a_block = block_of("alpha alpha alpha");
  const std::string a_size = std::to_string(a_block.size());
  // missing.txt writes no record, so the second a.txt lies straight behind the first: 8 for the
  // header, 4 for the length word, then the block.
  const std::string second_at = std::to_string(8 + 4 + a_block.size());
  // Two records of a.txt come before e.txt. Its own record is a length word of 0 with no block,
  // hence the size 0 in the log.
  const std::string e_at = std::to_string(8 + 2 * (4 + a_block.size()));
  int result = 1;
  EXPECT_EQ(logged([&] {
              result = fileglob::create("t.glob", {"a.txt", "missing.txt", "a.txt", "e.txt"});
            }),
            "- fileglob create: creating t.glob\n"
            "- fileglob create: writing 4 files\n"
            "- fileglob create: adding a.txt\n"
            "- --- size " +
                a_size +
                " offset 8\n"
                "- fileglob create: adding missing.txt\n"
                "* fileglob read transparent block fatal: couldn't stat file missing.txt\n"
                "! couldn't read file missing.txt; skipping\n"
                "- fileglob create: adding a.txt\n"
                "- --- size " +
                a_size + " offset " + second_at +
                "\n"
                "- fileglob create: adding e.txt\n"
                "- --- size 0 offset " +
                e_at +
                "\n"
                "- fileglob create: creating index\n"
                "- fileglob create: writing index\n"
                "- fileglob create: writing index offset, index checksum\n"
                "- fileglob create: closing output file\n"
                "- fileglob create: OK!\n");
  // A listed file that cannot be read is skipped with a warning and does not turn the result into
  // a failure.
  EXPECT_EQ(result, 0);
  fileglob glob;
  ASSERT_EQ(glob.open("t.glob", false), 0);  // a name listed twice is no duplicate in the index
  EXPECT_FALSE(glob.exists("missing.txt"));
  EXPECT_TRUE(glob.exists("a.txt"));
}

TEST_F(Fileglob, RoundTripOfSeveralEntries) {
  // The contents differ in kind: long text, random bytes, a single byte and nothing at all. Two
  // names differ only in case and must stay separate entries. As a std::map the table is already
  // in byte order, which the check of entry_names uses.
  const std::map<std::string, bytes> files = {
      {"data/image_files_preload.txt", text_bytes(3000)},
      {"data/sound/noise.wav", random_bytes(300000, 3)},
      {"world/area1/terrain.altimap", text_bytes(1500000)},
      {"empty.txt", ""},
      {"one.txt", "1"},
      {"Case.txt", "upper"},
      {"case.txt", "lower"},
  };
  std::vector<std::string> names;
  for (const auto& [name, content] : files) {
    write_file(name, content);
    names.push_back(name);
  }
  names.push_back("one.txt");  // listed twice
  std::string log = logged([&] { EXPECT_EQ(fileglob::create("t.glob", names), 0); });
  EXPECT_EQ(log.find("warning"), std::string::npos) << log;

  fileglob glob;
  EXPECT_TRUE(glob.entry_names().empty());
  ASSERT_EQ(glob.open("t.glob", false), 0);
  std::vector<std::string> sorted_names;
  for (const auto& entry : files) sorted_names.push_back(entry.first);
  EXPECT_EQ(glob.entry_names(), sorted_names);  // "Case.txt" before "case.txt": byte order
  std::vector<char> out;
  for (const auto& [name, content] : files) {
    EXPECT_TRUE(glob.exists(name)) << name;
    // Seven stale bytes go in before the read. For empty.txt the read must remove them all, which
    // a read that merely skips empty entries would not do.
    out.assign(7, 'q');
    EXPECT_EQ(glob.read(out, name), 0) << name;
    EXPECT_EQ(as_bytes(out), content) << name;
  }
  EXPECT_FALSE(glob.exists("CASE.txt"));
  // A folder is not an entry, even though names below it are. In transparent mode the answer would
  // come from the disk instead.
  EXPECT_FALSE(glob.exists("data/"));
  EXPECT_EQ(logged([&] { EXPECT_EQ(glob.validate(), 0); }).find("warning"), std::string::npos);
  EXPECT_FALSE(io_failure_flag);
}

TEST_F(Fileglob, AnEmptyListMakesAValidArchive) {
  EXPECT_EQ(logged([&] { EXPECT_EQ(fileglob::create("t.glob", {}), 0); }),
            "- fileglob create: creating t.glob\n"
            "- fileglob create: writing 0 files\n"
            "- fileglob create: creating index\n"
            "- fileglob create: writing index\n"
            "- fileglob create: writing index offset, index checksum\n"
            "- fileglob create: closing output file\n"
            "- fileglob create: OK!\n");
  const bytes file = read_file("t.glob");
  const bytes index_block = block_of(le32(0));
  // With no records the index starts right behind the header, at 8, and its content is a count of
  // 0 in compressed form. The comparison covers the whole file, so any padding or extra byte would
  // show.
  EXPECT_EQ(file, le32(8) + le32(sum_rule(index_block)) + le32(static_cast<int32_t>(index_block.size())) + index_block);
  fileglob glob;
  ASSERT_EQ(glob.open("t.glob", false), 0);
  EXPECT_FALSE(glob.exists(""));
  EXPECT_FALSE(glob.exists("a"));
  EXPECT_EQ(logged([&] { EXPECT_EQ(glob.validate(), 0); }), "");
}

// The archive byte layout, read by a parser of its own.
TEST_F(Fileglob, CreatedArchiveHasTheDocumentedLayout) {
  const std::map<std::string, bytes> files = {
      {"b/zeta.txt", text_bytes(20000)}, {"a.bin", random_bytes(5000, 4)}, {"empty", ""}, {"ab", "x"}};
  for (const auto& [name, content] : files) write_file(name, content);
  logged([&] { ASSERT_EQ(fileglob::create("t.glob", {"b/zeta.txt", "empty", "a.bin", "ab", "b/zeta.txt"}), 0); });
  const bytes f = read_file("t.glob");

  // Header, then records back to back from offset 8 up to the index.
  const int32_t index_offset = get32(f, 0);
  std::vector<int32_t> record_offsets;
  // Each step goes over a length word and the block behind it. An empty record still moves the
  // position by 4, so the loop cannot stand still. The bound inside it catches a length that would
  // run into the index.
  for (int32_t at = 8; at < index_offset;) {
    record_offsets.push_back(at);
    at += 4 + get32(f, at);
    ASSERT_LE(at, index_offset);
  }
  ASSERT_EQ(record_offsets.size(), 5u);  // one per list line, the repeated name too
  const int32_t index_len = get32(f, index_offset);
  ASSERT_EQ(static_cast<size_t>(index_offset) + 4 + index_len, f.size());  // the index is last
  const bytes index_block = f.substr(index_offset + 4, index_len);
  EXPECT_EQ(get32(f, 4), sum_rule(index_block));

  // Uncompresses with zlib directly, so that a mistake shared by compress_block and
  // uncompress_block could not cancel itself out. The + 4 steps over the size word. An empty block
  // has no such word, which is why the loop below handles empty files apart.
  auto inflate = [](const bytes& block) {
    const int32_t size = get32(block, 0);
    bytes out(size, '\0');
    uLongf len = size;
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(&out[0]), &len, reinterpret_cast<const Bytef*>(block.data() + 4),
                         block.size() - 4),
              Z_OK);
    EXPECT_EQ(len, static_cast<uLongf>(size));
    return out;
  };
  const bytes index = inflate(index_block);
  const int32_t count = get32(index, 0);
  ASSERT_EQ(count, 4);
  size_t at = 4;
  std::vector<std::string> names;
  // An entry takes 4 bytes of name length, the name, 4 of offset and 4 of checksum: 14 bytes for
  // "ab". After the last one, the position must equal the size of the index, so nothing may trail
  // behind.
  for (int32_t i = 0; i < count; ++i) {
    const int32_t name_len = get32(index, at);
    const std::string name = index.substr(at + 4, name_len);
    at += 4 + name_len;
    const int32_t offset = get32(index, at);
    const int32_t sum = get32(index, at + 4);
    at += 8;
    names.push_back(name);
    // The offset leads to the record's length word. The stored sum belongs to the block after it,
    // so the word is cut off before sum_rule is applied.
    const int32_t block_len = get32(f, offset);
    const bytes block = f.substr(offset + 4, block_len);
    EXPECT_EQ(sum, sum_rule(block)) << name;
    EXPECT_GE(sum, 0);
    EXPECT_LE(sum, 255);
    if (files.at(name).empty()) {
      EXPECT_EQ(block_len, 0) << name;
      EXPECT_EQ(sum, 0) << name;
    } else {
      EXPECT_EQ(get32(block, 0), static_cast<int32_t>(files.at(name).size())) << name;
      EXPECT_EQ(inflate(block), files.at(name)) << name;
      EXPECT_EQ(block, block_of(files.at(name))) << name;  // compress at the default level
    }
    if (name == "b/zeta.txt") {
      // b/zeta.txt is first and last in the list given to create. Both records are in the file,
      // but the single index entry points at the last.
      EXPECT_EQ(offset, record_offsets.back()) << "the later record is indexed";
    }
  }
  EXPECT_EQ(at, index.size());
  EXPECT_EQ(names, (std::vector<std::string>{"a.bin", "ab", "b/zeta.txt", "empty"}));  // ascending bytes
  EXPECT_EQ(record_offsets[0], 8);
}

// ---------------------------------------------------------------------------
// Damage

class DamagedArchive : public Fileglob {
 protected:
  void SetUp() override {
    // This override hides the base version, so the reset of the error state has to be called
    // explicitly.
    Fileglob::SetUp();
    write_file("a.txt", text_bytes(40000));
    write_file("b.bin", random_bytes(20000, 5));
    write_file("c.txt", text_bytes(777));
    logged([&] { ASSERT_EQ(fileglob::create("t.glob", {"a.txt", "b.bin", "c.txt"}), 0); });
    file_ = read_file("t.glob");
    // Records in list order: a at 8, then b, then c.
    b_at_ = 8 + 4 + get32(file_, 8);
    // The length word of b.bin. Its block begins four bytes after b_at_ and runs for b_len_ bytes.
    b_len_ = get32(file_, b_at_);
  }
  // Changes one byte in memory and writes the whole archive again, so file_ and the file on disk
  // stay the same. XOR with a value other than zero is sure to change the byte. The tests call
  // this before they open the archive.
  void damage(size_t at) {
    file_[at] = static_cast<char>(file_[at] ^ 0x5a);
    write_file("t.glob", file_);
  }
  bytes file_;
  int32_t b_at_ = 0, b_len_ = 0;
};

TEST_F(DamagedArchive, AFlippedByteFailsThatEntryOnly) {
  // Copied before the damage, because damage changes file_ itself. The expected log needs the sum
  // of both versions.
  const bytes block = file_.substr(b_at_ + 4, b_len_);
  // The middle of the block lies within the checksum. A single changed byte moves the sum by less
  // than 256 either way, so it cannot come out equal modulo 256.
  damage(b_at_ + 4 + b_len_ / 2);
  const bytes damaged = file_.substr(b_at_ + 4, b_len_);
  fileglob glob;
  ASSERT_EQ(glob.open("t.glob", false), 0);
  std::vector<char> out;
  EXPECT_EQ(logged([&] { EXPECT_EQ(glob.read(out, "b.bin"), -1); }),
            "* fileglob read block fatal: checksum failure, expected " + std::to_string(sum_rule(block)) +
                " but actual is " + std::to_string(sum_rule(damaged)) +
                "\n& unable to read/uncompress block for b.bin\n* fileglob read fatal: error reading b.bin\n");
  EXPECT_TRUE(io_failure_flag);
  EXPECT_EQ(get_serious_error_message(), "unable to read/uncompress block for b.bin");
  for (const char* name : {"a.txt", "c.txt"}) {
    EXPECT_EQ(glob.read(out, name), 0) << name;
    EXPECT_EQ(as_bytes(out), read_file(name)) << name;
  }

  // validate goes on past the bad entry and still checks c.txt, but returns -1 at the end. For the
  // bad entry it logs a warning with offset and block size, in place of the serious line that read
  // gives.
  const std::string validation = logged([&] { EXPECT_EQ(glob.validate(), -1); });
  EXPECT_EQ(validation,
            "- fileglob validate: checking ``a.txt''\n"
            "- fileglob validate: checking ``b.bin''\n"
            "* fileglob read block fatal: checksum failure, expected " +
                std::to_string(sum_rule(block)) + " but actual is " + std::to_string(sum_rule(damaged)) +
                "\n"
                "! fileglob validate warning: unable to read/uncompress block for ``b.bin''\n"
                "! --- offset " +
                std::to_string(b_at_) + " block size " + std::to_string(b_len_) +
                "\n"
                "- fileglob validate: checking ``c.txt''\n");
}

TEST_F(DamagedArchive, AChangedLastByteIsCaughtByTheUncompression) {
  damage(b_at_ + 4 + b_len_ - 1);  // outside the checksum, inside zlib's adler32
  fileglob glob;
  ASSERT_EQ(glob.open("t.glob", false), 0);
  std::vector<char> out;
  // No checksum line appears, since the changed byte is not part of the sum. The first line comes
  // from zlib, whose closing adler32 no longer fits the data and gives -3.
  EXPECT_EQ(logged([&] { EXPECT_EQ(glob.read(out, "b.bin"), -1); }),
            "* fileglob uncompress fatal: uncompress failed, status -3\n"
            "* fileglob read uncompress block fatal: could not uncompress block\n"
            "& unable to read/uncompress block for b.bin\n"
            "* fileglob read fatal: error reading b.bin\n");
  EXPECT_TRUE(io_failure_flag);
  EXPECT_EQ(glob.read(out, "c.txt"), 0);
}

TEST_F(DamagedArchive, ATruncatedArchiveIsRefusedAndCleanOnesValidate) {
  fileglob sound;
  ASSERT_EQ(sound.open("t.glob", false), 0);
  EXPECT_EQ(logged([&] { EXPECT_EQ(sound.validate(), 0); }),
            "- fileglob validate: checking ``a.txt''\n"
            "- fileglob validate: checking ``b.bin''\n"
            "- fileglob validate: checking ``c.txt''\n");
  // Cut inside the index: open fails with the past-the-end line and a serious error.
  write_file("cut.glob", file_.substr(0, file_.size() - 3));
  // The last three bytes are gone while the length word of the index still counts them, so the
  // block appears to run past the end of the file.
  fileglob cut;
  EXPECT_EQ(logged([&] { EXPECT_EQ(cut.open("cut.glob", false), -1); }),
            "* fileglob read block fatal: attempt to read block past the end of the file\n"
            "& cannot read block for cut.glob\n"
            "* fileglob open fatal: couldn't read index block for cut.glob\n");
  EXPECT_TRUE(io_failure_flag);
}

// ---------------------------------------------------------------------------
// Transparent mode

TEST_F(Fileglob, TransparentModeReadsLooseFiles) {
  write_file("data/x.txt", "loose");
  write_file("data/empty.txt", "");
  write_file("big.bin", "");
  // One byte above the limit of 20,000,000. Resizing gives the file that length without the test
  // having to build the content in memory.
  std::filesystem::resize_file("big.bin", 20000001);
  fileglob glob;
  // The archive named here does not exist. Transparent mode takes names as paths on disk, so
  // nothing is looked up under this one.
  EXPECT_EQ(logged([&] { EXPECT_EQ(glob.open("nowhere.glob", true), 0); }),
            "- fileglob open (transparent): nowhere.glob\n");
  EXPECT_TRUE(glob.is_open());
  EXPECT_TRUE(glob.exists("data/x.txt"));
  EXPECT_TRUE(glob.exists("data"));  // any existing path
  EXPECT_FALSE(glob.exists("data/y.txt"));
  std::vector<char> out;
  EXPECT_EQ(glob.read(out, "data/x.txt"), 0);
  EXPECT_EQ(as_bytes(out), "loose");
  EXPECT_EQ(glob.read(out, "data/empty.txt"), 0);
  EXPECT_TRUE(out.empty());
  // The refusals end in read's own fatal line without a serious line, unlike those from an
  // archive. The folder "data" shows that exists and read may disagree: the path is there, but it
  // cannot be read as a file.
  struct {
    const char* name;
    const char* log;
  } cases[] = {
      {"data/y.txt",
       "* fileglob read transparent block fatal: couldn't stat file data/y.txt\n"
       "* fileglob read fatal: error reading data/y.txt\n"},
      {"big.bin",
       "* fileglob read transparent block fatal: file size (20000001) is out of range\n"
       "* fileglob read fatal: error reading big.bin\n"},
      {"data",
       "* fileglob read transparent block fatal: couldn't open file data\n"
       "* fileglob read fatal: error reading data\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(logged([&] { EXPECT_EQ(glob.read(out, c.name), -1); }), c.log) << c.name;
    EXPECT_FALSE(io_failure_flag) << "no serious error in transparent mode";
  }
  // Only regular files are loose files: a FIFO or a device would block or never end.
  ASSERT_TRUE(make_fifo("fifo"));
  for (std::string name : {"fifo", "/dev/zero"}) {
    // Runs in a child so that a read that blocks on the FIFO, or keeps going on /dev/zero, cannot
    // hold up the whole test program. The log is captured and compared inside the child, and only
    // the verdict comes back.
    EXPECT_TRUE(passes_in_child([&] {
      log_capture log;
      return glob.read(out, name) == -1 &&
             log.text() == "* fileglob read transparent block fatal: couldn't open file " + name +
                               "\n* fileglob read fatal: error reading " + name + "\n";
    })) << name;
  }
  // With no index there are no entries to go through, so validate succeeds without a line.
  EXPECT_EQ(logged([&] { EXPECT_EQ(glob.validate(), 0); }), "");
  glob.close();
  EXPECT_FALSE(glob.is_open());
}

// ---------------------------------------------------------------------------
// create's own failures

TEST_F(Fileglob, CreateFailsWhenTheOutputCannotBeOpened) {
  write_file("a.txt", "a");
  // create does not make missing folders. It gives up before the line that counts the files, so
  // a.txt is not touched.
  std::string log = logged([&] { EXPECT_EQ(fileglob::create("no/such/folder/t.glob", {"a.txt"}), -1); });
  EXPECT_EQ(log,
            "- fileglob create: creating no/such/folder/t.glob\n"
            "* fileglob create fatal: couldn't open output file no/such/folder/t.glob\n");
}

TEST_F(Fileglob, CreateFailsAndRemovesThePartialFileWhenAWriteFails) {
  // A mebibyte of random bytes stays near its size when compressed, far above the 64 KiB limit set
  // below. Repetitive text could shrink enough to fit, and no write would fail.
  write_file("r.bin", random_bytes(1 << 20, 6));
  // A file-size limit makes the writes fail with EFBIG instead of a signal.
  struct sigaction ignore {
  }, old_action{};
  ignore.sa_handler = SIG_IGN;
  // Comes before the limit is lowered, because the default action of SIGXFSZ ends the process at
  // the first write beyond it.
  sigaction(SIGXFSZ, &ignore, &old_action);
  struct rlimit old_limit {};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  struct rlimit small = old_limit;
  // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
  // soft one again afterwards without special rights.
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  int result = 0;
  std::string log = logged([&] { result = fileglob::create("t.glob", {"r.bin"}); });
  // The limit and then the signal action are put back before the checks, in the reverse of the
  // order they were set, so that later tests and the report of a failure run under normal
  // conditions.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  sigaction(SIGXFSZ, &old_action, nullptr);
  EXPECT_EQ(result, -1);
  EXPECT_NE(log.find("\n* fileglob create fatal: couldn't write a record to t.glob; removing it\n"), std::string::npos)
      << log;
  EXPECT_EQ(log.find("OK!"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("t.glob"));
}

TEST_F(Fileglob, AFailedCompressionSkipsTheEntry) {
  write_file("good.txt", "good");
  write_file("bad.txt", "BAD content");
  // The compressor is shared by all uses of fileglob in the process, so the real one is kept here
  // and put back as soon as create returns.
  const auto real = fileglob::compressor;
  fileglob::compressor = [](unsigned char* dest, unsigned long* dest_len, const unsigned char* source,
                            unsigned long source_len) {
    // Fails only for content that begins with BAD. The index also passes through here, but it
    // starts with its binary count and goes on to zlib. The length test comes first so that
    // shorter content is not read past its end. Z_MEM_ERROR is the -4 in the expected log.
    if (source_len >= 3 && std::string(reinterpret_cast<const char*>(source), 3) == "BAD") return Z_MEM_ERROR;
    return ::compress(dest, dest_len, source, source_len);
  };
  std::string log = logged([&] { EXPECT_EQ(fileglob::create("t.glob", {"bad.txt", "good.txt"}), 0); });
  fileglob::compressor = real;
  EXPECT_NE(log.find("- fileglob create: adding bad.txt\n"
                     "* fileglob compress block fatal: compressed failed, status -4\n"
                     "! couldn't read file bad.txt; skipping\n"
                     "- fileglob create: adding good.txt\n"),
            std::string::npos)
      << log;
  fileglob glob;
  ASSERT_EQ(glob.open("t.glob", false), 0);
  EXPECT_FALSE(glob.exists("bad.txt"));
  std::vector<char> out;
  EXPECT_EQ(glob.read(out, "good.txt"), 0);
  EXPECT_EQ(as_bytes(out), "good");
}

// ---------------------------------------------------------------------------
// The archive mutex: reads from several threads never interleave their seeks.

TEST_F(Fileglob, ConcurrentReadsOfOneArchiveStayApart) {
  std::vector<std::string> names;
  for (int i = 0; i < 6; ++i) {
    names.push_back("f" + std::to_string(i));
    // Odd entries hold random bytes and even ones text, with lengths that differ as well. A read
    // that picked up another entry's bytes would therefore not compare equal.
    write_file(names.back(), i % 2 ? random_bytes(30000 + 1000 * i, i) : text_bytes(60000 + 100 * i));
  }
  logged([&] { ASSERT_EQ(fileglob::create("t.glob", names), 0); });
  fileglob glob;
  ASSERT_EQ(glob.open("t.glob", false), 0);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop goes on changing it while the threads run. The
    // archive, the names and the counter are shared by reference, whereas the output vector is
    // made inside and belongs to one thread.
    threads.emplace_back([&, t] {
      std::vector<char> out;
      for (int k = 0; k < 60; ++k) {
        // The threads start at different names, f0 to f3, and step through the list in a circle.
        // They thus tend to want different places in the archive at the same moment.
        const std::string& name = names[(t + k) % names.size()];
        if (glob.read(out, name) != 0 || as_bytes(out) != read_file(name)) ++wrong;
      }
    });
  }
  // All threads must be finished before the counter is read, and before the reader and the names
  // they refer to go out of scope.
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
