#pragma once
// File and folder helpers on the local disk. Paths are byte strings with '/'
// as separator; folder paths end with '/'.
#include <iosfwd>
#include <string>
#include <vector>

bool path_exists(const std::string& path);
// A descriptor open for reading when the path names a regular file, else -1
// (missing, a folder, a FIFO, a device). Never waits for a FIFO's writer.
// The caller closes it.
int open_regular_file(const std::string& path);
// Opens `in` on the path when it names a regular file, reading the very file
// the check saw; false (and `in` closed) otherwise. For files read as a stream.
bool open_regular_ifstream(const std::string& path, std::ifstream& in);
// Reads up to `size` bytes at the descriptor's position into `out`, retrying
// short reads; the count read, which is less only at the end of the file or
// on an input error (then *failed is set, when given).
size_t read_fd_bytes(int fd, char* out, size_t size, bool* failed = nullptr);
// "" when the path is not a regular file, cannot be read or is empty.
std::string read_file_into_string(const std::string& path);
std::string read_stream_into_string(std::istream& in);
int rename_file(const std::string& from, const std::string& to);

// Opens "/dev/null" on each of the descriptors 0 to 2 that is closed, so that
// a file opened later cannot become standard output and be written twice.
void open_closed_standard_descriptors();

// The text up to and including the last `c`; "" when there is none.
std::string string_through_last(const std::string& text, char c);
// The text after the last `c`; the whole text when there is none.
std::string string_after_last(const std::string& text, char c);

// Creates every missing folder along the path; -1 when a part exists and is
// not a folder or cannot be created.
int mkdir_recurse(const std::string& path);
int mkdir_for_file(const std::string& path);

void list_dir_subdirs(const std::string& folder, std::vector<std::string>& list);
void list_dir_files(const std::string& folder, std::vector<std::string>& list, bool full_paths);
// Every entry name, "." and ".." included, in the order the file system
// lists them; false, with nothing listed, when the folder cannot be opened.
bool list_dir_entries(const std::string& folder, std::vector<std::string>& list);

// False for a name that, appended to a folder path, would reach another
// folder: one holding '/', '\\' or a zero byte, and the names "." and "..".
bool is_name_within_folder(const std::string& name);

// Removes each "../" segment together with the segment before it.
std::string resolve_parent_segments(const std::string& path);
