/*
 * Packs loose files into an archive and reads entries back by name. The writer appends one record
 * per file, then a compressed index, and fills in the header last. Opening follows that header to
 * the index and builds two maps, from name to offset and from name to checksum; a read looks its
 * name up in both, loads the stored block into a scratch buffer, verifies it and inflates it. In
 * transparent mode the maps stay empty and names are opened as files. Reads by name share one
 * stream and one scratch buffer, so a mutex covers them.
 */
#include "util/fileglob.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "util/filesys.h"
#include "util/log.h"
#include "util/rawio.h"

// Static, so replacing it changes compression for the whole program, not for one archive object.
fileglob::compress_function fileglob::compressor = &::compress;

namespace {

// The most a deflate stream can expand: 258 bytes from every 2 bits.
constexpr int64_t max_inflate_ratio = 1032;
// Output stream buffer of `create`; blocks larger than it go straight to the file.
constexpr size_t create_stream_buffer = size_t(1) << 20;

// Each byte is widened as unsigned, so values of 0x80 and above do not smear sign bits over the
// higher bytes, and the result does not depend on the host's byte order. The bytes 2C 01 00 00
// give 44 + 256 = 300.
int32_t get_le32(const char* p) {
  const unsigned char* b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<int32_t>(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

// The inverse of get_le32: 300 is stored as 2C 01 00 00. The shifts work on an unsigned copy, so a
// negative value keeps its bit pattern.
void put_le32(char* p, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// Removes what `create` left behind, but only a regular file: the output may
// have been a device such as /dev/null.
// Sizes `out` for content that will overwrite all of it: when it must grow
// past its capacity the old bytes are dropped first, so they are not copied.
void resize_for_overwrite(std::vector<char>& out, size_t size) {
  // clear keeps the capacity but sets the size to 0, so the reallocation in resize has no elements
  // to move.
  if (size > out.capacity()) out.clear();
  out.resize(size);
}

void remove_partial_file(const std::string& path) {
  struct stat st;
  // lstat looks at the path itself, so a symbolic link counts as a link and stays in place,
  // whatever it points to.
  if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) std::remove(path.c_str());
}

}  // namespace

// Reader and writer must agree on this sum exactly, including the omitted last byte. The block C8
// 64 07 adds 200 + 100 = 300 and yields 300 mod 256 = 44; the 7 does not count. Blocks of 0 or 1
// byte yield 0 without the pointer being read, so a null pointer with length 0 is fine.
unsigned char fileglob::checksum(const char* block, size_t block_len) {
  if (block_len < 2) return 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(block);
  const size_t n = block_len - 1;  // the last byte is left out
  uint64_t sum = 0;
  size_t i = 0;
#if defined(__SSE2__)
  // psadbw adds 8 bytes at a time into 64-bit lanes.
  const __m128i zero = _mm_setzero_si128();
  __m128i acc0 = zero, acc1 = zero;
  // Takes 32 bytes per round, 16 into each accumulator. The absolute difference from zero is the
  // byte itself, so each lane gains the plain sum of its 8 bytes.
  for (; i + 32 <= n; i += 32) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16));
    acc0 = _mm_add_epi64(acc0, _mm_sad_epu8(a, zero));
    acc1 = _mm_add_epi64(acc1, _mm_sad_epu8(b, zero));
  }
  __m128i acc = _mm_add_epi64(acc0, acc1);
  sum = static_cast<uint64_t>(_mm_cvtsi128_si64(acc)) +
        static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(acc, acc)));
#endif
  // Adds the tail of up to 31 bytes, or the whole range when SSE2 is not compiled in. Both routes
  // give the same total, since addition order does not matter.
  for (; i < n; ++i) sum += p[i];
  return static_cast<unsigned char>(sum & 0xff);
}

// Turns a stored block back into content. A zero-length block is how compress_block writes empty
// content, so it succeeds with an empty result. After a failure the contents of out are
// unspecified and must not be used.
int fileglob::uncompress_block(std::vector<char>& out, const char* block, size_t block_len) {
  if (block_len == 0) {
    out.clear();
    return 0;
  }
  if (block_len < 4) {
    log_line('*', "fileglob uncompress fatal: block of ", block_len, " bytes is shorter than its size word");
    return -1;
  }
  const int32_t size = get_le32(block);
  // The 4 bytes of the size word are not part of the zlib stream. The 64-bit type also keeps the
  // ratio product below from overflowing: a 10-byte stream may claim at most 10 * 1032 = 10320
  // bytes.
  const int64_t stream_len = static_cast<int64_t>(block_len) - 4;
  // Refused before anything is allocated: a size out of the format's range, or
  // more than the stored zlib stream could ever inflate to.
  if (size < 0 || size > max_content_size || size > stream_len * max_inflate_ratio) {
    log_line('*', "fileglob uncompress fatal: uncompressed size (", size, ") is out of range");
    return -1;
  }
  resize_for_overwrite(out, static_cast<size_t>(size));
  // On entry this tells zlib how much room there is, and on return how much it wrote. With room
  // for exactly the declared size, a stream that holds more fails inside zlib.
  uLongf got = static_cast<uLongf>(size);
  int status = ::uncompress(reinterpret_cast<Bytef*>(out.data()), &got, reinterpret_cast<const Bytef*>(block + 4),
                            static_cast<uLong>(stream_len));
  if (status != Z_OK) {
    log_line('*', "fileglob uncompress fatal: uncompress failed, status ", status);
    return -1;
  }
  // zlib reports success for a stream that ends early, so a size word larger than the real content
  // is caught only here.
  if (got < static_cast<uLongf>(size)) {
    log_line('*', "fileglob uncompress fatal: expected uncompressed size (", size, ") not true uncompressed size (",
             got, ")");
    return -1;
  }
  return 0;
}

// Builds a block as the size word followed by the zlib stream, the layout uncompress_block
// expects. Empty content becomes an empty block without a size word.
int fileglob::compress_block(std::vector<char>& out, const char* content, size_t size) {
  if (size == 0) {
    out.clear();
    return 0;
  }
  if (size > static_cast<size_t>(INT32_MAX)) {
    log_line('*', "fileglob compress block fatal: content size (", size, ") is out of range");
    return -1;
  }
  // The Part's capacity, raised to zlib's own bound where that is larger.
  size_t capacity = static_cast<size_t>(static_cast<double>(size) * 1.1 + 12);
  capacity = std::max<size_t>(capacity, ::compressBound(static_cast<uLong>(size)));
  // Room for the worst case plus the 4-byte size word: 100 bytes of content reserve at least 4 +
  // 122. The surplus is cut off once the real length is known.
  resize_for_overwrite(out, 4 + capacity);
  unsigned long got = capacity;
  int status = compressor(reinterpret_cast<unsigned char*>(out.data() + 4), &got,
                          reinterpret_cast<const unsigned char*>(content), static_cast<unsigned long>(size));
  if (status != Z_OK) {
    log_line('*', "fileglob compress block fatal: compressed failed, status ", status);
    out.clear();
    return -1;
  }
  // The word holds the uncompressed size; the compressed length is not in the block but in the
  // record header in front of it.
  put_le32(out.data(), static_cast<int32_t>(size));
  out.resize(4 + got);
  return 0;
}

// Loads a whole loose file, both for transparent reads and as the input of create. An empty file
// succeeds with an empty result.
int fileglob::read_transparent_block(std::vector<char>& out, const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    log_line('*', "fileglob read transparent block fatal: couldn't stat file ", path);
    return -1;
  }
  if (st.st_size > max_content_size) {
    log_line('*', "fileglob read transparent block fatal: file size (", static_cast<int64_t>(st.st_size),
             ") is out of range");
    return -1;
  }
  // A folder, a FIFO or a device is no loose file: it would block or never end.
  const int fd = open_regular_file(path);
  if (fd < 0) {
    log_line('*', "fileglob read transparent block fatal: couldn't open file ", path);
    return -1;
  }
  const size_t size = static_cast<size_t>(st.st_size);
  resize_for_overwrite(out, size);
  // The size comes from the stat above. A file that has shrunk since then gives a short read and
  // fails below; one that has grown is read only up to the old size.
  const size_t got = size > 0 ? read_fd_bytes(fd, out.data(), size) : 0;
  ::close(fd);
  if (got != size) {
    log_line('*', "fileglob read transparent block fatal: read past end of file ", path);
    return -1;
  }
  return 0;
}

namespace {
void log_past_end() { log_line('*', "fileglob read block fatal: attempt to read block past the end of the file"); }
}  // namespace

int fileglob::read_block(std::vector<char>& out, int expected_checksum) {
  std::streamoff at = stream_.tellg();
  // tellg gives -1 when the stream is closed or in a failed state; offsets are 32-bit, so larger
  // positions are refused before the cast.
  if (at < 0 || at > INT32_MAX) {
    stream_.clear();
    log_past_end();
    return -1;
  }
  return read_block_at(out, static_cast<int32_t>(at), expected_checksum);
}

int fileglob::read_block_at(std::vector<char>& out, int32_t offset, int expected_checksum) {
  // A failed read before must not spoil this one.
  stream_.clear();
  // The sum is done in 64 bits, so an offset close to INT32_MAX cannot wrap round and slip past
  // the comparison.
  if (offset < 0 || static_cast<int64_t>(offset) + 4 > file_size_) {
    log_past_end();
    return -1;
  }
  stream_.seekg(offset);
  const int32_t block_len = read_int32(stream_);
  if (!stream_) {
    stream_.clear();
    log_past_end();
    return -1;
  }
  // Comparing as unsigned rejects negative lengths with the same test, because -1 becomes
  // 4294967295.
  if (static_cast<uint32_t>(block_len) > static_cast<uint32_t>(max_block_len)) {
    log_line('*', "fileglob read block fatal: block size (", block_len, ") is out of range");
    return -1;
  }
  // The length is checked against the file before any buffer is sized by it.
  if (static_cast<int64_t>(offset) + 4 + block_len > file_size_) {
    log_past_end();
    return -1;
  }
  const size_t len = static_cast<size_t>(block_len);
  if (len > scratch_capacity_) {
    // Grows to at least double, capped at the block limit, so slowly rising sizes do not
    // reallocate each time. With a capacity of 1000, a block of 1500 gives 2000 and a block of
    // 5000 gives 5000.
    size_t grown = std::max<size_t>(len, std::min<size_t>(2 * scratch_capacity_, max_block_len));
    scratch_.reset(new char[grown]);  // not zero-filled: every byte used is read first
    scratch_capacity_ = grown;
  }
  if (len > 0) stream_.read(scratch_.get(), block_len);
  if (len > 0 && (!stream_ || stream_.gcount() != block_len)) {
    stream_.clear();  // the file shrank since it was opened
    log_past_end();
    return -1;
  }
  // The sum covers the stored, still compressed bytes, so a damaged block is refused before zlib
  // sees it. An empty block sums to 0 and passes only if 0 is expected.
  const int actual = checksum(scratch_.get(), len);
  if (actual != expected_checksum) {
    log_line('*', "fileglob read block fatal: checksum failure, expected ", expected_checksum, " but actual is ",
             actual);
    return -1;
  }
  if (uncompress_block(out, scratch_.get(), len) != 0) {
    log_line('*', "fileglob read uncompress block fatal: could not uncompress block");
    return -1;
  }
  return 0;
}

// Returns every member except the mutex to its initial state. It takes no lock itself; close
// acquires the mutex first, and open calls it when a step fails.
void fileglob::reset_closed() {
  open_flag_ = false;
  path_.clear();
  transparent_flag_ = false;
  if (stream_.is_open()) stream_.close();
  stream_.clear();
  file_size_ = 0;
  offsets_.clear();
  checksums_.clear();
  scratch_.reset();
  scratch_capacity_ = 0;
}

int fileglob::open(const std::string& path, bool transparent) {
  if (open_flag_) {
    log_line('*', "fileglob open fatal: already open");
    return -1;
  }
  // Every failure below leaves the archive closed, as it was before the call.
  auto fail = [this](const auto&... parts) {
    log_line('*', "fileglob open fatal: ", parts...);
    reset_closed();
    return -1;
  };
  path_ = path;
  transparent_flag_ = transparent;
  if (transparent) {
    log_line('-', "fileglob open (transparent): ", path);
    open_flag_ = true;
    return 0;
  }
  // The size is taken once here, and read_block_at checks offsets and lengths against it, so it
  // must be set before the index is read.
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return fail("can't stat file ", path);
  if (st.st_size > INT32_MAX) return fail("glob file ``", path, "'' is larger than 2147483647 bytes");
  file_size_ = static_cast<int32_t>(st.st_size);
  if (file_size_ <= 3) return fail("empty glob file ``", path, "''");
  stream_.clear();
  stream_.open(path, std::ios::in | std::ios::binary);
  if (!stream_) return fail("couldn't open ", path);
  const int32_t index_offset = read_int32(stream_);
  const int32_t index_checksum = read_int32(stream_);
  stream_.clear();
  // create writes -1 here first and replaces it only after the index is in place, so this value
  // marks an archive that was not completed.
  if (index_offset == -1) return fail("glob file index not present");
  std::vector<char> index;
  if (read_block_at(index, index_offset, index_checksum) != 0) {
    record_serious_error("cannot read block for " + path);
    return fail("couldn't read index block for ", path);
  }

  offsets_.clear();
  checksums_.clear();
  // The index content is untrusted too: every length is checked against what
  // is left of it before it is used.
  const char* p = index.data();
  size_t left = index.size();
  if (left < 4) return fail("index block of ", path, " is too short to hold its count");
  const int32_t count = get_le32(p);
  p += 4;
  left -= 4;
  // The unsigned comparison also turns away a negative count.
  if (static_cast<uint32_t>(count) > static_cast<uint32_t>(max_index_count))
    return fail("number of index blocks (", count, ") is out of range");
  for (int32_t i = 0; i < count; ++i) {
    int32_t name_len = left >= 4 ? get_le32(p) : -1;
    // An entry takes its name plus 12 bytes: length, offset and checksum, 4 each. A 5-byte name
    // therefore needs 17 bytes left. The sign is tested before the cast, which would turn a
    // negative length into a huge one.
    if (name_len < 0 || static_cast<size_t>(name_len) + 12 > left)
      return fail("index entry ", i, " of ", count, " is truncated in ", path);
    p += 4;
    // As `read_string` reads it: a stored NUL ends the name.
    std::string name(p, static_cast<size_t>(name_len));
    size_t nul = name.find('\0');
    if (nul != std::string::npos) name.resize(nul);
    p += name_len;
    const int32_t offset = get_le32(p);
    const int32_t entry_checksum = get_le32(p + 4);
    p += 8;
    left -= static_cast<size_t>(name_len) + 12;
    auto found = offsets_.find(name);
    if (found != offsets_.end()) {
      log_line('!', "fileglob open warning: duplicate block index ", name);
      // For a repeated name the later entry wins. Its checksum overwrites the earlier one below
      // too, so offset and checksum stay a matching pair.
      found->second = offset;
    } else {
      offsets_.emplace(name, offset);
    }
    checksums_[name] = static_cast<unsigned char>(entry_checksum & 0xff);
  }
  open_flag_ = true;
  return 0;
}

bool fileglob::exists(const std::string& name) {
  if (!open_flag_) {
    log_line('*', "fileglob exists fatal: not open");
    return false;
  }
  if (transparent_flag_) return path_exists(name);
  return offsets_.count(name) != 0;
}

std::vector<std::string> fileglob::entry_names() const {
  std::vector<std::string> names;
  names.reserve(offsets_.size());
  for (const auto& entry : offsets_) names.push_back(entry.first);
  return names;
}

// Looks the name up and fetches its block under the mutex, because the stream position and the
// scratch buffer are shared. A name that is not in the index returns -1 without recording a
// serious error, unlike a block that cannot be read.
int fileglob::read(std::vector<char>& out, const std::string& name) {
  if (!open_flag_) {
    log_line('*', "fileglob read fatal: not open");
    return -1;
  }
  // Locking is deferred into the try block, so a std::system_error from the mutex becomes a logged
  // -1 instead of an exception for the caller.
  std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
  try {
    lock.lock();
  } catch (const std::system_error&) {
    log_line('*', "fileglob read fatal: couldn't lock file mutex");
    return -1;
  }
  if (transparent_flag_) {
    int result = read_transparent_block(out, name);
    lock.unlock();
    if (result != 0) {
      log_line('*', "fileglob read fatal: error reading ", name);
      return -1;
    }
    return 0;
  }
  auto found = offsets_.find(name);
  if (found == offsets_.end()) {
    log_line('*', "fileglob read: no index for file ", name);
    return -1;
  }
  auto sum = checksums_.find(name);
  const int expected = sum == checksums_.end() ? 0 : sum->second;
  if (read_block_at(out, found->second, expected) == 0) return 0;
  record_serious_error("unable to read/uncompress block for " + name);
  lock.unlock();
  log_line('*', "fileglob read fatal: error reading ", name);
  return -1;
}

void fileglob::close() {
  if (!open_flag_) {
    log_line('*', "fileglob close fatal: not open");
    return;
  }
  // Waits for a read in progress, which still uses the stream and scratch buffer that reset_closed
  // is about to release.
  std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
  try {
    lock.lock();
  } catch (const std::system_error&) {
    log_line('!', "fileglob close fatal: couldn't lock file mutex, closing anyway...");
  }
  reset_closed();
}

// Goes on after a bad entry so that one run reports them all. With no index loaded, as when closed
// or transparent, there is nothing to check and the result is 0.
int fileglob::validate() {
  if (offsets_.empty()) return 0;
  std::vector<char> scratch;
  bool failed = false;
  for (const auto& [name, offset] : offsets_) {
    log_line('-', "fileglob validate: checking ``", name, "''");
    auto sum = checksums_.find(name);
    const int expected = sum == checksums_.end() ? 0 : sum->second;
    if (read_block_at(scratch, offset, expected) == 0) continue;
    log_line('!', "fileglob validate warning: unable to read/uncompress block for ``", name, "''");
    stream_.clear();
    stream_.seekg(offset);
    // Reads the length word again only for the log, since read_block_at does not hand it back.
    const int32_t block_len = read_int32(stream_);
    stream_.clear();
    log_line('!', "--- offset ", offset, " block size ", block_len);
    failed = true;
  }
  return failed ? -1 : 0;
}

int fileglob::create(const std::string& archive_path, const std::vector<std::string>& names) {
  log_line('-', "fileglob create: creating ", archive_path);
  // The buffer is declared before the stream, so it outlives it.
  std::unique_ptr<char[]> buffer(new char[create_stream_buffer]);
  std::ofstream out;
  out.rdbuf()->pubsetbuf(buffer.get(), static_cast<std::streamsize>(create_stream_buffer));
  out.open(archive_path, std::ios::out | std::ios::binary | std::ios::trunc);
  if (!out) {
    log_line('*', "fileglob create fatal: couldn't open output file ", archive_path);
    return -1;
  }
  // The stream is closed before the file is removed, so no buffered data is still waiting to be
  // written.
  auto fail = [&](const char* what) {
    log_line('*', "fileglob create fatal: ", what, " ", archive_path, "; removing it");
    out.close();
    remove_partial_file(archive_path);
    return -1;
  };

  write_int32(out, -1);
  write_int32(out, -1);
  if (!out) return fail("couldn't write the header of");
  // Counts past the two 4-byte header words. A first block of 100 bytes gets offset 8, and the
  // next record starts at 8 + 4 + 100 = 112. It is 64-bit so the limit can be tested before an
  // offset is narrowed.
  int64_t position = 8;

  log_line('-', "fileglob create: writing ", names.size(), " files");
  std::map<std::string, int32_t> offsets;
  std::map<std::string, unsigned char> checksums;
  std::vector<char> content, block;
  for (const std::string& name : names) {
    log_line('-', "fileglob create: adding ", name);
    if (read_transparent_block(content, name) != 0 || compress_block(block, content) != 0) {
      log_line('!', "couldn't read file ", name, "; skipping");
      // An unreadable file is left out but does not fail the archive: create can return 0 with
      // fewer entries than names.
      continue;
    }
    const unsigned char sum = checksum(block);
    if (position + 4 + static_cast<int64_t>(block.size()) > INT32_MAX) return fail("archive too large:");
    const int32_t offset = static_cast<int32_t>(position);
    // A name passed twice is written twice, but the map keeps only the last offset, so the index
    // lists it once.
    offsets[name] = offset;
    checksums[name] = sum;
    write_int32(out, static_cast<int32_t>(block.size()));
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
    if (!out) return fail("couldn't write a record to");
    position += 4 + static_cast<int64_t>(block.size());
    log_line('-', "--- size ", block.size(), " offset ", offset);
  }

  const int32_t index_offset = static_cast<int32_t>(position);
  log_line('-', "fileglob create: creating index");
  std::ostringstream index(std::ios::out | std::ios::binary);
  // The count comes from the map rather than from names, so skipped and repeated files are not
  // counted.
  write_int32(index, static_cast<int32_t>(offsets.size()));
  for (const auto& [name, offset] : offsets) {
    write_string(index, name);
    write_int32(index, offset);
    write_int32(index, checksums[name]);
  }
  const std::string index_content = index.str();
  if (compress_block(block, index_content.data(), index_content.size()) != 0)
    return fail("couldn't compress the index of");
  if (position + 4 + static_cast<int64_t>(block.size()) > INT32_MAX) return fail("archive too large:");
  log_line('-', "fileglob create: writing index");
  write_int32(out, static_cast<int32_t>(block.size()));
  out.write(block.data(), static_cast<std::streamsize>(block.size()));
  if (!out) return fail("couldn't write the index to");

  log_line('-', "fileglob create: writing index offset, index checksum");
  // The header is filled in last, when the index offset and checksum are known and the index has
  // been written.
  out.seekp(0);
  if (!out) return fail("couldn't seek back to the header of");
  write_int32(out, index_offset);
  // block still holds the compressed index at this point, so this is the checksum that open passes
  // to read_block_at.
  write_int32(out, checksum(block));
  if (!out) return fail("couldn't write the header of");

  log_line('-', "fileglob create: closing output file");
  out.close();
  // Closing flushes the last buffered bytes, so a full disk may show up only here.
  if (!out) {
    log_line('*', "fileglob create fatal: couldn't close ", archive_path, "; removing it");
    remove_partial_file(archive_path);
    return -1;
  }
  log_line('-', "fileglob create: OK!");
  return 0;
}
