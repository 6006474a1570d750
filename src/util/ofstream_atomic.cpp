#include "util/ofstream_atomic.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "util/filesys.h"
#include "util/log.h"
#include "util/rawio.h"

namespace {

bool sync_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  if (::close(fd) != 0) ok = false;
  return ok;
}

// Makes the rename itself durable. Best effort: some file systems refuse
// fsync on a folder, and the new file is complete either way.
void sync_folder_of(const std::string& path) {
  std::string folder = string_through_last(path, '/');
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

ofstream_atomic::ofstream_atomic(const std::string& path, std::ios::openmode mode) { open(path, mode); }

ofstream_atomic::~ofstream_atomic() { close(); }

void ofstream_atomic::open(const std::string& path, std::ios::openmode mode) {
  if (open_flag_) close();
  target_path_ = path;
  part_path_ = path + ".part";
  open_flag_ = true;
  failed_ = false;
  // On a first run the folder may not exist yet; a failure shows in the open.
  mkdir_for_file(path);
  std::ofstream::open(part_path_, mode | std::ios::out | std::ios::binary);
  if (is_open()) {
    clear();
  } else {
    setstate(std::ios::failbit);
    failed_ = true;
  }
}

void ofstream_atomic::close() {
  if (!open_flag_) return;
  open_flag_ = false;
  bool ok = !failed_ && !fail();
  std::ofstream::close();  // flushes; a failed flush or close sets failbit
  ok = ok && !fail() && sync_file(part_path_);
  finish(ok);
}

void ofstream_atomic::write_checksum_and_close(std::streamoff at, std::streamoff from) {
  if (!open_flag_) {
    log_line('*', "ofstream atomic write checksum and close: not open");
    return;
  }
  open_flag_ = false;
  bool ok = !failed_ && !fail();
  std::ofstream::close();
  ok = ok && !fail();
  if (ok) {
    int32_t sum = file_word_checksum(part_path_, from);
    std::fstream part(part_path_, std::ios::in | std::ios::out | std::ios::binary);
    if (part) {
      part.seekp(at);
      write_int32(part, sum);
      part.close();
    }
    ok = !part.fail() && sync_file(part_path_);
  }
  finish(ok);
}

void ofstream_atomic::finish(bool ok) {
  if (ok && rename_file(part_path_, target_path_) == 0) {
    sync_folder_of(target_path_);
    return;
  }
  setstate(std::ios::failbit);
  // After a failed open this may be a stale part of an earlier run: it must
  // never be renamed later either.
  ::unlink(part_path_.c_str());
  log_line('!', "ofstream atomic warning: couldn't write ", target_path_, "; the old file is kept");
}

int32_t stream_word_checksum(std::istream& in, std::streamoff from) {
  if (!in || from < 0) return 0;
  in.seekg(from);
  // Unsigned, so the sum wraps modulo 2^32 without overflow. Read in blocks:
  // a save checks a whole slot file more than once.
  uint32_t sum = 0;
  unsigned char block[65536];
  size_t held = 0;
  while (in) {
    in.read(reinterpret_cast<char*>(block) + held, static_cast<std::streamsize>(sizeof block - held));
    held += static_cast<size_t>(in.gcount());
    size_t words = held / 4;
    for (size_t i = 0; i < words; ++i) {
      const unsigned char* w = block + 4 * i;
      sum += uint32_t(w[0]) | uint32_t(w[1]) << 8 | uint32_t(w[2]) << 16 | uint32_t(w[3]) << 24;
    }
    // A last group of 1 to 3 bytes is not counted; within the file it waits for the next block.
    size_t rest = held - 4 * words;
    std::memmove(block, block + 4 * words, rest);
    held = rest;
  }
  return static_cast<int32_t>(sum);
}

int32_t file_word_checksum(const std::string& path, std::streamoff from) {
  std::ifstream in(path, std::ios::binary);
  return stream_word_checksum(in, from);
}
