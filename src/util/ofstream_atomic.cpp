#include "util/ofstream_atomic.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "util/filesys.h"
#include "util/log.h"
#include "util/rawio.h"

ofstream_atomic::file_calls ofstream_atomic::calls = {::fsync, ::rename};

namespace {

// Makes the rename itself durable. Best effort: some file systems refuse
// fsync on a folder, and the new file is complete either way.
void sync_folder_of(const std::string& path) {
  std::string folder = string_through_last(path, '/');
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ofstream_atomic::calls.fsync(fd);
  ::close(fd);
}

}  // namespace

uint32_t word_of(const unsigned char* w) {
  return uint32_t(w[0]) | uint32_t(w[1]) << 8 | uint32_t(w[2]) << 16 | uint32_t(w[3]) << 24;
}

// The part buffer.

ofstream_atomic::part_buffer::part_buffer() : buffer_(new char[buffer_bytes]) {}

ofstream_atomic::part_buffer::~part_buffer() { release(); }

void ofstream_atomic::part_buffer::attach(int fd) {
  fd_ = fd;
  failed_ = false;
  error_ = 0;
  buffer_at_ = 0;
  end_ = 0;
  std::fill(std::begin(lanes_), std::end(lanes_), 0u);
  sums_valid_ = true;
  std::fill(std::begin(head_), std::end(head_), 0);
  std::fill(std::begin(tail_), std::end(tail_), 0);
  setp(buffer_.get(), buffer_.get() + buffer_bytes);
}

bool ofstream_atomic::part_buffer::finish_writes() { return fd_ >= 0 && flush_buffer() && !failed_; }

bool ofstream_atomic::part_buffer::release() {
  setp(nullptr, nullptr);
  if (fd_ < 0) return true;
  bool ok = ::close(fd_) == 0;
  fd_ = -1;
  return ok;
}

bool ofstream_atomic::part_buffer::flush_buffer() {
  if (fd_ < 0) return false;
  const size_t n = static_cast<size_t>(pptr() - pbase());
  if (n > 0) {
    if (!write_at(buffer_at_, pbase(), n)) {
      setp(buffer_.get(), buffer_.get() + buffer_bytes);
      return false;
    }
    buffer_at_ += static_cast<int64_t>(n);
  }
  setp(buffer_.get(), buffer_.get() + buffer_bytes);
  return !failed_;
}

bool ofstream_atomic::part_buffer::write_at(int64_t at, const char* data, size_t n) {
  if (failed_) return false;
  size_t done = 0;
  while (done < n) {
    ssize_t wrote = ::pwrite(fd_, data + done, n - done, static_cast<off_t>(at + static_cast<int64_t>(done)));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      failed_ = true;
      // A write that takes nothing at all says no more than that.
      error_ = wrote < 0 ? errno : EIO;
      return false;
    }
    done += static_cast<size_t>(wrote);
  }
  account(at, reinterpret_cast<const unsigned char*>(data), n);
  return true;
}

void ofstream_atomic::part_buffer::account(int64_t at, const unsigned char* data, size_t n) {
  const int64_t stop = at + static_cast<int64_t>(n);
  // Bytes written over earlier ones: their old values are known only in the head.
  const int64_t over_end = std::min(stop, end_);
  if (at < over_end) {
    if (over_end > head_bytes) {
      sums_valid_ = false;
    } else {
      for (int64_t p = at; p < over_end; ++p) {
        const unsigned char b = data[p - at];
        lanes_[p & 3] += uint32_t(b) - uint32_t(head_[p]);
        head_[p] = b;
      }
    }
  }
  // A seek past the end leaves a hole of zeros, which adds nothing to the sums.
  for (int64_t p = std::max(end_, at - 3); p < at; ++p) {
    std::memmove(tail_, tail_ + 1, 2);
    tail_[2] = 0;
  }
  int64_t p = std::max(at, end_);
  const unsigned char* b = data + (p - at);
  for (; p < stop && (p & 3) != 0; ++p, ++b) lanes_[p & 3] += *b;
  uint32_t l0 = 0, l1 = 0, l2 = 0, l3 = 0;
  for (; p + 4 <= stop; p += 4, b += 4) {
    l0 += b[0];
    l1 += b[1];
    l2 += b[2];
    l3 += b[3];
  }
  lanes_[0] += l0;
  lanes_[1] += l1;
  lanes_[2] += l2;
  lanes_[3] += l3;
  for (; p < stop; ++p, ++b) lanes_[p & 3] += *b;
  // The head and the tail of what was appended.
  for (int64_t q = std::max(at, end_); q < std::min<int64_t>(stop, head_bytes); ++q) head_[q] = data[q - at];
  for (int64_t q = std::max(std::max(at, end_), stop - 3); q < stop; ++q) {
    std::memmove(tail_, tail_ + 1, 2);
    tail_[2] = data[q - at];
  }
  end_ = std::max(end_, stop);
}

unsigned char ofstream_atomic::part_buffer::byte_at(int64_t at) const {
  return at < head_bytes ? head_[at] : tail_[3 - (end_ - at)];
}

bool ofstream_atomic::part_buffer::word_checksum(std::streamoff from, int32_t& sum) const {
  if (!sums_valid_ || from < 0 || from > head_bytes) return false;
  if (from >= end_) {
    sum = 0;
    return true;
  }
  // The lanes of the summed bytes: all of them but those before `from` and a
  // last incomplete word.
  uint32_t lanes[4] = {lanes_[0], lanes_[1], lanes_[2], lanes_[3]};
  for (int64_t p = 0; p < from; ++p) lanes[p & 3] -= byte_at(p);
  const int64_t last = from + (end_ - from) / 4 * 4;
  for (int64_t p = last; p < end_; ++p) lanes[p & 3] -= byte_at(p);
  // A byte in lane r is the (r - from) mod 4'th byte of its word.
  uint32_t total = 0;
  for (int r = 0; r < 4; ++r) total += lanes[r] << (8 * ((r - from) & 3));
  sum = static_cast<int32_t>(total);
  return true;
}

ofstream_atomic::part_buffer::int_type ofstream_atomic::part_buffer::overflow(int_type c) {
  if (!flush_buffer()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize ofstream_atomic::part_buffer::xsputn(const char* s, std::streamsize n) {
  if (fd_ < 0 || n <= 0) return 0;
  const size_t size = static_cast<size_t>(n);
  if (size > static_cast<size_t>(epptr() - pptr())) {
    if (!flush_buffer()) return 0;
    // Large writes go straight to the file.
    if (size >= buffer_bytes) {
      if (!write_at(buffer_at_, s, size)) return 0;
      buffer_at_ += static_cast<int64_t>(size);
      return n;
    }
  }
  std::memcpy(pptr(), s, size);
  pbump(static_cast<int>(size));
  return n;
}

int ofstream_atomic::part_buffer::sync() { return flush_buffer() ? 0 : -1; }

ofstream_atomic::part_buffer::pos_type ofstream_atomic::part_buffer::seekoff(off_type off, std::ios::seekdir dir,
                                                                             std::ios::openmode which) {
  const pos_type refused(off_type(-1));
  if (!(which & std::ios::out) || fd_ < 0) return refused;
  if (dir == std::ios::cur && off == 0) return pos_type(off_type(buffer_at_ + (pptr() - pbase())));
  if (!flush_buffer()) return refused;
  const int64_t base = dir == std::ios::beg ? 0 : dir == std::ios::cur ? buffer_at_ : end_;
  const int64_t target = base + off;
  if (target < 0) return refused;
  buffer_at_ = target;
  return pos_type(off_type(target));
}

ofstream_atomic::part_buffer::pos_type ofstream_atomic::part_buffer::seekpos(pos_type pos, std::ios::openmode which) {
  return seekoff(off_type(pos), std::ios::beg, which);
}

// The stream.

ofstream_atomic::ofstream_atomic() : std::ostream(nullptr) { rdbuf(&buffer_); }

ofstream_atomic::ofstream_atomic(const std::string& path, std::ios::openmode mode) : ofstream_atomic() {
  open(path, mode);
}

ofstream_atomic::~ofstream_atomic() { close(); }

void ofstream_atomic::open(const std::string& path, std::ios::openmode) {
  if (open_flag_) close();
  target_path_ = path;
  part_path_ = path + ".part";
  open_flag_ = true;
  failed_ = false;
  error_ = 0;
  clear();
  // On a first run the folder may not exist yet; a failure shows in the open.
  mkdir_for_file(path);
  // Whatever stands at the part path is an earlier run's leftover (or a link
  // put there): it goes, and the new file must be the one created here.
  int in_the_way = 0;
  if (::unlink(part_path_.c_str()) != 0 && errno != ENOENT) {
    const int unlink_error = errno;
    // A read-only disk, or a file in the folder's place, refuses the unlink
    // though nothing stands there; the open below then tells what failed.
    struct stat st;
    if (::lstat(part_path_.c_str(), &st) == 0) {
      in_the_way = unlink_error;
      if (unlink_error == EISDIR || unlink_error == EPERM)
        log_line('!', "ofstream atomic warning: a folder stands at ``", part_path_, "'', where ", target_path_,
                 " is written first; remove it to save");
      else
        log_line('!', "ofstream atomic warning: couldn't remove the old ``", part_path_,
                 "'': ", std::strerror(unlink_error));
    }
  }
  const int fd = ::open(part_path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    const int open_error = errno;
    if (!in_the_way)
      log_line('!', "ofstream atomic warning: couldn't create ``", part_path_, "'': ", std::strerror(open_error));
    // The open then fails for what stands there, not for the folder.
    note_error(in_the_way ? in_the_way : open_error);
    setstate(std::ios::failbit);
    failed_ = true;
    return;
  }
  buffer_.attach(fd);
}

void ofstream_atomic::close() {
  if (!open_flag_) return;
  open_flag_ = false;
  bool ok = !failed_ && !fail() && buffer_.finish_writes();
  finish(sync_and_release(ok));
}

void ofstream_atomic::write_checksum_and_close(std::streamoff at, std::streamoff from) {
  if (!open_flag_) {
    log_line('*', "ofstream atomic write checksum and close: not open");
    return;
  }
  open_flag_ = false;
  bool ok = !failed_ && !fail() && buffer_.finish_writes();
  if (ok) {
    int32_t sum = 0;
    if (!buffer_.word_checksum(from, sum)) sum = fd_word_checksum(buffer_.fd(), from);
    seekp(at);
    write_int32(*this, sum);
    ok = !fail() && buffer_.finish_writes();
  }
  finish(sync_and_release(ok));
}

bool ofstream_atomic::sync_and_release(bool ok) {
  if (!ok) note_error(buffer_.error());
  if (ok && calls.fsync(buffer_.fd()) != 0) {
    note_error(errno);
    ok = false;
  }
  if (!buffer_.release()) {
    note_error(errno);
    ok = false;
  }
  return ok;
}

void ofstream_atomic::note_error(int error) {
  if (error_ == 0) error_ = error != 0 ? error : EIO;
}

void ofstream_atomic::finish(bool ok) {
  if (ok && calls.rename(part_path_.c_str(), target_path_.c_str()) == 0) {
    sync_folder_of(target_path_);
    return;
  }
  if (ok) note_error(errno);
  setstate(std::ios::failbit);
  // After a failed open this may be a stale part of an earlier run: it must
  // never be renamed later either.
  ::unlink(part_path_.c_str());
  log_line('!', "ofstream atomic warning: couldn't write ", target_path_, "; the old file is kept");
}

std::string write_failure_reason(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return "the disk is full";
    case EACCES:
    case EPERM:
    case EROFS:
      return "the folder cannot be written";
    case ENOENT:
      return "the folder is not there";
    case ENOTDIR:
      return "a file stands where the folder goes";
    case EISDIR:
      return "a folder stands where the file goes";
    default: {
      // Said mid-sentence ("could not be saved: <reason>.").
      std::string words = std::strerror(error);
      if (!words.empty() && words[0] >= 'A' && words[0] <= 'Z') words[0] = static_cast<char>(words[0] - 'A' + 'a');
      return words;
    }
  }
}

// Unsigned, so the sum wraps modulo 2^32 without overflow; read in blocks by
// position, so that nothing of the file is held but one block.
int32_t fd_word_checksum(int fd, int64_t from) {
  uint32_t sum = 0;
  unsigned char block[65536];
  size_t held = 0;
  for (int64_t at = from;;) {
    ssize_t n = ::pread(fd, block + held, sizeof block - held, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    at += n;
    held += static_cast<size_t>(n);
    size_t words = held / 4;
    for (size_t i = 0; i < words; ++i) sum += word_of(block + 4 * i);
    std::memmove(block, block + 4 * words, held - 4 * words);
    held -= 4 * words;
  }
  return static_cast<int32_t>(sum);
}

int32_t file_word_checksum(const std::string& path, std::streamoff from) {
  const int fd = open_regular_file(path);
  if (fd < 0) return 0;
  const int32_t sum = fd_word_checksum(fd, from);
  ::close(fd);
  return sum;
}
