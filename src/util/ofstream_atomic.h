#pragma once
// Output file stream that replaces its target in one step: the bytes go to
// the target path followed by ".part", which is flushed to disk and renamed
// onto the target when the writer is closed or destroyed. A reader sees the
// old file or the new one, never a mix. If anything failed on the way (open,
// a write, flush, close, sync, the checksum pass), nothing is renamed: the
// ".part" is removed, a warning names the file, the target keeps its old
// bytes and the stream is left in the fail state.
#include <cstdint>
#include <fstream>
#include <string>

class ofstream_atomic : public std::ofstream {
 public:
  ofstream_atomic() = default;
  ofstream_atomic(const std::string& path, std::ios::openmode mode);
  ~ofstream_atomic() override;

  ofstream_atomic(const ofstream_atomic&) = delete;
  ofstream_atomic& operator=(const ofstream_atomic&) = delete;

  // Completes a file still open first. Creates the target's folders.
  void open(const std::string& path, std::ios::openmode mode);
  void close();
  // Closes, stores file_word_checksum(part, from) as a little-endian word at
  // byte `at`, then replaces the target.
  void write_checksum_and_close(std::streamoff at, std::streamoff from);

 private:
  // Moves the finished part file onto the target, or discards it.
  void finish(bool ok);

  bool open_flag_ = false;
  std::string target_path_;
  std::string part_path_;
  // Remembered apart from the stream state, which a caller may clear.
  bool failed_ = false;
};

// The wrapping 32-bit sum of the little-endian words from byte `from` to the
// last complete word; 0 for a file that cannot be opened.
int32_t file_word_checksum(const std::string& path, std::streamoff from);
// The same sum over a stream's bytes from `from` to its end; 0 for a stream in the fail state.
int32_t stream_word_checksum(std::istream& in, std::streamoff from);
