#pragma once
// Glob archives: one file of named entries, each a
// zlib block, followed by a compressed index of the names.
//
//   offset 0: int32 index_offset (-1 while the archive is being written)
//   offset 4: int32 index_checksum (0..255)
//   offset 8: entry records; then the index record, last in the file
//   record:   int32 block_len (0..20,000,000), then block_len block bytes
//   block:    empty (empty content), or int32 uncompressed_size + one zlib stream
//   index content: int32 count (0..100,000), then per entry a length-prefixed
//             name, int32 record offset, int32 block checksum
//   checksum: sum mod 256 of all bytes of a block except its last byte
//
// In transparent mode an entry name is the path of a loose file under the
// working folder. Every failure is logged and returned as -1 (or false).
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class fileglob {
 public:
  // Limits of the format as the reader enforces them.
  static constexpr int32_t max_block_len = 20000000;
  static constexpr int32_t max_content_size = 20000000;
  static constexpr int32_t max_index_count = 100000;

  fileglob() = default;
  fileglob(const fileglob&) = delete;
  fileglob& operator=(const fileglob&) = delete;
  // Closes the file and frees the maps; logs nothing.
  virtual ~fileglob() = default;

  // 0 when open, -1 on failure (the object stays closed). In transparent mode
  // only records the path.
  int open(const std::string& path, bool transparent);
  bool is_open() const { return open_flag_; }
  bool exists(const std::string& name);
  // 0 with the entry's whole content in `out` (resized to it), or -1. A failed
  // read of an archive entry records a serious error; the archive stays readable.
  int read(std::vector<char>& out, const std::string& name);
  void close();
  // The names in the index, in ascending byte order (empty when closed or
  // transparent). For tools and tests; the game reads by name.
  std::vector<std::string> entry_names() const;

  // Reads and uncompresses every entry, in name order: 0 when all are sound,
  // -1 when at least one failed. Takes no lock.
  int validate();
  // Packs the named loose files (paths relative to the working folder) into a
  // new archive. 0 on success; -1 when the output cannot be written, in which
  // case the partial file is removed.
  static int create(const std::string& archive_path, const std::vector<std::string>& names);

  // Block operations (shared by the reader and the writer).
  // Reads one record at the stream's current position into `out`.
  int read_block(std::vector<char>& out, int expected_checksum);
  static int uncompress_block(std::vector<char>& out, const char* block, size_t block_len);
  static int uncompress_block(std::vector<char>& out, const std::vector<char>& block) {
    return uncompress_block(out, block.data(), block.size());
  }
  static int compress_block(std::vector<char>& out, const char* content, size_t size);
  static int compress_block(std::vector<char>& out, const std::vector<char>& content) {
    return compress_block(out, content.data(), content.size());
  }
  static unsigned char checksum(const char* block, size_t block_len);
  static unsigned char checksum(const std::vector<char>& block) { return checksum(block.data(), block.size()); }
  static int read_transparent_block(std::vector<char>& out, const std::string& path);

  // The compressor that `compress_block` calls; zlib's `compress` (same
  // signature). Tests replace it to exercise the failed-compression path.
  using compress_function = int (*)(unsigned char* dest, unsigned long* dest_len, const unsigned char* source,
                                    unsigned long source_len);
  static compress_function compressor;

 private:
  // Seeks to the record at `offset` and reads it; the stream's error state is
  // cleared first, so a read that failed before does not spoil this one.
  int read_block_at(std::vector<char>& out, int32_t offset, int expected_checksum);
  void reset_closed();

  std::string path_;
  bool open_flag_ = false;
  bool transparent_flag_ = false;
  std::ifstream stream_;
  int32_t file_size_ = 0;
  // Held by `read` from the seek to the end of the uncompression.
  std::mutex mutex_;
  std::map<std::string, int32_t> offsets_;
  std::map<std::string, unsigned char> checksums_;
  // The stored block of the entry being read; reused so that reads allocate
  // only when an entry is larger than any before it. Guarded by the mutex.
  std::unique_ptr<char[]> scratch_;
  size_t scratch_capacity_ = 0;
};
