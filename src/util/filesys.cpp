/*
 * Wraps POSIX file calls for the rest of the program: opening and reading regular files, listing
 * and creating folders, and splitting path strings. The reading helpers go through
 * open_regular_file, which refuses folders, FIFOs and devices, so a read cannot hang on them.
 * Failures come back as -1, false or an empty result, and only some of them are logged.
 */
#include "util/filesys.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "util/log.h"

// Follows symbolic links, so a dangling link counts as absent, while a folder or device counts as
// present.
bool path_exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Returns a descriptor the caller must close, or -1.
int open_regular_file(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  // Without O_NONBLOCK, a FIFO put there after the check would hold the open
  // until a writer came; the descriptor is checked again for the same reason.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  // Non-blocking mode was needed only for the open itself; the caller gets an ordinary blocking
  // descriptor.
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

bool open_regular_ifstream(const std::string& path, std::ifstream& in) {
  if (in.is_open()) in.close();
  const int fd = open_regular_file(path);
  if (fd < 0) return false;
  // Through the descriptor's own name, so that nothing put at the path after
  // the check (a FIFO would hold the open) is what gets opened.
  in.open("/proc/self/fd/" + std::to_string(fd), std::ios::binary);
  // Falls back to the path when the descriptor's name cannot be opened, for instance where /proc
  // is not mounted.
  if (!in.is_open()) in.open(path, std::ios::binary);
  ::close(fd);
  // Clears error bits left by an earlier use or a failed attempt, so success is judged by is_open.
  in.clear();
  return in.is_open();
}

// Repeats short and interrupted reads, so a result below size means end of file or an error.
// failed is only ever set to true; the caller must initialise it to false.
size_t read_fd_bytes(int fd, char* out, size_t size, bool* failed) {
  size_t got = 0;
  while (got < size) {
    ssize_t n = ::read(fd, out + got, size - got);
    if (n > 0) {
      got += static_cast<size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      if (failed) *failed = true;
      break;
    }
  }
  return got;
}

// An empty string stands for an empty file as well as for one that cannot be read; callers cannot
// tell them apart.
std::string read_file_into_string(const std::string& path) {
  int fd = open_regular_file(path);
  if (fd < 0) return "";
  std::string text;
  struct stat st;
  // The size is a 32-bit count: a larger file reads as unreadable.
  if (fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size <= INT32_MAX) {
    text.resize(static_cast<size_t>(st.st_size));
    bool failed = false;
    text.resize(read_fd_bytes(fd, &text[0], text.size(), &failed));
    if (failed) text.clear();
  }
  ::close(fd);
  return text;
}

// Reads from the start whatever the current position. The stream must be seekable: otherwise tellg
// gives -1 and the result is empty.
std::string read_stream_into_string(std::istream& in) {
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size <= 0) return "";
  in.seekg(0, std::ios::beg);
  std::string text(static_cast<size_t>(size), '\0');
  in.read(&text[0], size);
  text.resize(static_cast<size_t>(in.gcount()));
  return text;
}

// Without this, a file opened later could receive descriptor 1 or 2 and collect text meant for the
// terminal.
void open_closed_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor, so this one while those below are open.
    const int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd >= 0 && null_fd != fd) {
      ::dup2(null_fd, fd);
      ::close(null_fd);
    }
  }
}

int rename_file(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : -1;
}

// "a/b/c" split at '/' gives "a/b/", and string_after_last gives "c". Joined, the two parts always
// restore the text, also when the character is missing.
std::string string_through_last(const std::string& text, char c) {
  size_t at = text.rfind(c);
  return at == std::string::npos ? "" : text.substr(0, at + 1);
}

std::string string_after_last(const std::string& text, char c) {
  size_t at = text.rfind(c);
  return at == std::string::npos ? text : text.substr(at + 1);
}

// Creates each prefix in turn: "a/b" tries "a/", then "a/b". An empty path succeeds without doing
// anything.
int mkdir_recurse(const std::string& path) {
  size_t pos = 0;
  while (pos < path.size()) {
    size_t slash = path.find('/', pos);
    size_t end = slash == std::string::npos ? path.size() : slash + 1;
    std::string prefix = path.substr(0, end);
    pos = end;
    struct stat st;
    if (stat(prefix.c_str(), &st) != 0) {
      // EEXIST is accepted because another process may create the folder between stat and mkdir.
      if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) {
        log_line('*', "mkdir recurse fatal: can't make ", path, " because mkdir of ", prefix,
                 " failed: ", std::strerror(errno));
        return -1;
      }
    } else if (!S_ISDIR(st.st_mode)) {
      log_line('*', "mkdir recurse fatal: can't make ", path, " because ", prefix, " exists and isn't a dir");
      return -1;
    }
  }
  return 0;
}

// For "a/b.txt" this makes "a/"; a bare file name needs no folder and returns 0.
int mkdir_for_file(const std::string& path) { return mkdir_recurse(string_through_last(path, '/')); }

namespace {

// folder must end in '/', since entry names are appended to it directly. Results are added to
// whatever list already holds, in the order readdir gives.
template <typename Keep>
void list_dir(const std::string& folder, std::vector<std::string>& list, bool full_paths, Keep keep) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    log_line('*', "get dir filenames fatal: couldn't opendir ", folder);
    return;
  }
  while (struct dirent* entry = readdir(dir)) {
    std::string path = folder + entry->d_name;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) continue;
    if (keep(st)) list.push_back(full_paths ? path : std::string(entry->d_name));
  }
  closedir(dir);
}

}  // namespace

// "." and ".." are folders too, so they appear in the result.
void list_dir_subdirs(const std::string& folder, std::vector<std::string>& list) {
  list_dir(folder, list, false, [](const struct stat& st) { return S_ISDIR(st.st_mode); });
}

void list_dir_files(const std::string& folder, std::vector<std::string>& list, bool full_paths) {
  list_dir(folder, list, full_paths, [](const struct stat& st) { return S_ISREG(st.st_mode); });
}

// Unlike the two functions above, this logs nothing, does not stat the entries and reports failure
// to the caller.
bool list_dir_entries(const std::string& folder, std::vector<std::string>& list) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  while (struct dirent* entry = readdir(dir)) list.push_back(entry->d_name);
  closedir(dir);
  return true;
}

bool is_name_within_folder(const std::string& name) {
  if (name == "." || name == "..") return false;
  // The explicit length 3 puts the NUL byte into the searched set; without it the string would end
  // before the NUL.
  return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// Each segment keeps its slash, so joining restores the path. "a/b/../c" splits into "a/", "b/",
// "../", "c"; at index 2 the pair "b/", "../" is dropped, leaving "a/c". "a/../b" stays unchanged.
std::string resolve_parent_segments(const std::string& path) {
  std::vector<std::string> segments;
  size_t start = 0;
  for (size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1)
    segments.push_back(path.substr(start, slash + 1 - start));
  segments.push_back(path.substr(start));
  // A "../" at index 1 has only one segment before it; it stays, so the scan
  // always moves on and ends.
  for (size_t i = 0; i < segments.size();) {
    if (i >= 2 && segments[i] == "../") {
      // The scan goes on at the segment that followed the removed "../",
      // which now stands where the removed pair began.
      segments.erase(segments.begin() + static_cast<long>(i) - 1, segments.begin() + static_cast<long>(i) + 1);
      --i;
    } else {
      ++i;
    }
  }
  std::string joined;
  for (const std::string& s : segments) joined += s;
  return joined;
}
