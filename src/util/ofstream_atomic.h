#pragma once
// Output file stream that replaces its target in one step: the bytes go to
// the target path followed by ".part", which is flushed to disk and renamed
// onto the target when the writer is closed or destroyed. A reader sees the
// old file or the new one, never a mix. If anything failed on the way (open,
// a write, flush, close, sync), nothing is renamed: the ".part" is removed, a
// warning names the file, the target keeps its old bytes and the stream is
// left in the fail state.
//
// A part file left by an earlier run is removed and a new one created in its
// place, never opened through a link: a link planted at the part path cannot
// send the bytes elsewhere.
#include <cstdint>
#include <fstream>
#include <ios>
#include <istream>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

class ofstream_atomic : public std::ostream {
 public:
  ofstream_atomic();
  ofstream_atomic(const std::string& path, std::ios::openmode mode);
  ~ofstream_atomic() override;

  ofstream_atomic(const ofstream_atomic&) = delete;
  ofstream_atomic& operator=(const ofstream_atomic&) = delete;

  // Completes a file still open first. Creates the target's folders. The
  // mode is accepted for the callers' sake: the part file is always new and
  // written as bytes.
  void open(const std::string& path, std::ios::openmode mode);
  bool is_open() const { return buffer_.is_open(); }
  void close();
  // Closes, stores the word checksum of the bytes from `from` to the end (as
  // file_word_checksum would find it) as a little-endian word at byte `at`,
  // then replaces the target. The sum is kept while the bytes are written;
  // the file is read back only when a write went back over bytes it had
  // already summed beyond the first few.
  void write_checksum_and_close(std::streamoff at, std::streamoff from);
  // The errno of the first failure since the last open (EIO when the stream
  // was failed by its user); 0 while nothing failed.
  int error() const { return error_; }

  // The calls around a finished part file, replaceable so that a test can
  // see their order. Both return 0 on success, like the system calls.
  struct file_calls {
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
  };
  static file_calls calls;

 private:
  // Writes through a descriptor and keeps, per byte lane (offset mod 4), the
  // sum of every byte of the file as it stands, so that any word checksum of
  // it can be had without reading it back.
  class part_buffer : public std::streambuf {
   public:
    part_buffer();
    ~part_buffer() override;
    bool is_open() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // The errno of the failed write; 0 when none failed.
    int error() const { return error_; }
    void attach(int fd);
    // Flushes; false when a write failed at any time.
    bool finish_writes();
    // Closes the descriptor; false when close failed.
    bool release();
    // The word checksum from `from`; false when the sums no longer describe
    // the file (then the caller reads it).
    bool word_checksum(std::streamoff from, int32_t& sum) const;

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;
    pos_type seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios::openmode which) override;

   private:
    static constexpr size_t buffer_bytes = 65536;
    // Bytes kept as written, so that a header may be patched without
    // losing the sums.
    static constexpr int64_t head_bytes = 64;
    bool flush_buffer();
    bool write_at(int64_t at, const char* data, size_t n);
    void account(int64_t at, const unsigned char* data, size_t n);
    unsigned char byte_at(int64_t at) const;

    int fd_ = -1;
    bool failed_ = false;
    int error_ = 0;
    std::unique_ptr<char[]> buffer_;
    int64_t buffer_at_ = 0;  // file offset of the buffer's first byte
    int64_t end_ = 0;        // length of the file
    uint32_t lanes_[4] = {0, 0, 0, 0};
    bool sums_valid_ = true;
    unsigned char head_[head_bytes] = {};
    unsigned char tail_[3] = {0, 0, 0};  // the file's last three bytes, newest last
  };

  // Moves the finished part file onto the target, or discards it.
  void finish(bool ok);
  // Flushes the finished part file to disk and closes it; false when
  // anything up to here failed.
  bool sync_and_release(bool ok);
  // Keeps the first failure's errno.
  void note_error(int error);

  part_buffer buffer_;
  bool open_flag_ = false;
  std::string target_path_;
  std::string part_path_;
  // Remembered apart from the stream state, which a caller may clear.
  bool failed_ = false;
  int error_ = 0;
};

// Why a file could not be written, in a player's words, from the errno of
// the failure: a full disk, a folder that cannot be written, no folder
// there, a folder in the file's place, or else the system's own words for
// the error, starting in lower case.
std::string write_failure_reason(int error);

// The little-endian word at `w`, as the checksums read them.
uint32_t word_of(const unsigned char* w);
// The wrapping 32-bit sum of the little-endian words from byte `from` to the
// last complete word; 0 for a file that cannot be opened as a regular file.
int32_t file_word_checksum(const std::string& path, std::streamoff from);
// The same sum over what an open descriptor's file holds from `from`; the
// descriptor's position is not used.
int32_t fd_word_checksum(int fd, int64_t from);
