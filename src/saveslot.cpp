#include "saveslot.h"

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <map>

#include "game.h"
#include "util/filesys.h"
#include "util/log.h"
#include "util/luaobject.h"
#include "util/ofstream_atomic.h"
#include "util/rawio.h"

namespace {

// Slots outside the table are refused before any file is touched.
bool slot_in_range(int index, const char* operation) {
  if (index >= 0 && index < saveslot_count) return true;
  log_line('*', "playcontroller live ", operation, " fatal: slot ", index, " out of range");
  return false;
}

// What a check found wrong first: "magic number", "size" or "checksum" with
// the value found and the one expected; no `what` for a valid file.
struct slot_failure {
  const char* what = nullptr;
  int64_t found = 0;
  int32_t expected = 0;
};

int32_t word_at(const unsigned char* bytes) { return static_cast<int32_t>(word_of(bytes)); }

// The header first and the length from the descriptor: a file whose size
// word disagrees is refused without its body being read, and the body is
// summed block by block.
slot_failure check_open_slot(int fd, int64_t length) {
  unsigned char head[saveslot_header_bytes] = {};
  const size_t got = read_fd_bytes(fd, reinterpret_cast<char*>(head), sizeof head);
  const int32_t magic = got >= 4 ? word_at(head) : 0;
  if (magic != saveslot_magic) return {"magic number", magic, saveslot_magic};
  const int32_t size = word_at(head + 4), checksum = word_at(head + 8);
  if (length != size) return {"size", length, size};
  const int32_t sum = fd_word_checksum(fd, saveslot_header_bytes);
  if (sum != checksum) return {"checksum", sum, checksum};
  return {};
}

// A file changed this soon before its check may change again without its
// modification time moving (times are kept in grains of up to two seconds):
// such a check is not kept.
constexpr time_t settle_seconds = 2;

struct kept_check {
  dev_t device;
  ino_t inode;
  off_t size;
  timespec modified;
  slot_failure found;

  bool same_file(const struct stat& st) const {
    return st.st_dev == device && st.st_ino == inode && st.st_size == size && st.st_mtim.tv_sec == modified.tv_sec &&
           st.st_mtim.tv_nsec == modified.tv_nsec;
  }
};

// By path, so that each folder's slots are kept apart.
std::map<std::string, kept_check>& kept_checks() {
  static std::map<std::string, kept_check> kept;
  return kept;
}

slot_failure check_slot(const std::string& path) {
  timespec began{};
  clock_gettime(CLOCK_REALTIME, &began);
  std::map<std::string, kept_check>& kept = kept_checks();
  // A FIFO or a device in a slot's place reads as an empty file, without
  // waiting for a writer.
  const int fd = open_regular_file(path);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) {
    if (fd >= 0) ::close(fd);
    kept.erase(path);
    return {"magic number", 0, saveslot_magic};
  }
  const auto known = kept.find(path);
  if (known != kept.end() && known->second.same_file(st)) {
    ::close(fd);
    return known->second.found;
  }
  const slot_failure found = check_open_slot(fd, st.st_size);
  ::close(fd);
  if (st.st_mtim.tv_sec < began.tv_sec - settle_seconds)
    kept[path] = {st.st_dev, st.st_ino, st.st_size, st.st_mtim, found};
  else
    kept.erase(path);
  return found;
}

}  // namespace

std::string saveslot_filename(int index) { return "savegame" + std::to_string(index + 1) + ".dat"; }

std::vector<saveslot_entry> list_saveslots(const std::string& folder) {
  std::vector<saveslot_entry> entries;
  for (int index = 0; index < saveslot_count; ++index) {
    saveslot_entry entry;
    entry.filename = saveslot_filename(index);
    std::string path = folder + entry.filename;
    entry.active = path_exists(path);
    if (entry.active) {
      const slot_failure failure = check_slot(path);
      if (failure.what) {
        log_line('*', "validate file fatal: file ", path, " has mismatched ", failure.what, " ", failure.found,
                 " vs expected ", failure.expected);
        log_line('!', "playcontroller live get fileslots: could not validate slot ", index, ", setting inactive");
        entry.active = false;
        entry.invalid = true;
      }
    }
    entries.push_back(entry);
  }
  return entries;
}

void read_saveslot_value(lua_State* L, std::istream& in) {
  in.seekg(saveslot_header_bytes);
  luahelp::fget_lua_object(L, in);
}

void push_saveslot_file_value(lua_State* L, const std::string& path) {
  std::ifstream in;
  if (open_regular_ifstream(path, in))
    read_saveslot_value(L, in);
  else
    lua_pushnil(L);
}

void load_saveslot_file(const std::string& folder, int index, lua_State* L) {
  if (!slot_in_range(index, "load saveslot")) return;
  const saveslot_entry entry = list_saveslots(folder)[index];
  if (entry.active) {
    log_line('-', "playcontroller live load saveslot: saveslot is active, loading from file ``", entry.filename, "''");
    push_saveslot_file_value(L, folder + entry.filename);
    lua_setglobal(L, "session_data");
    return;
  }
  log_line('-', "playcontroller live: save slot is inactive, so loading default session data");
  game::include(L, "session_data_newgame");
}

bool save_saveslot_file(const std::string& folder, int index, lua_State* L, int* error) {
  if (error) *error = 0;
  if (!slot_in_range(index, "save saveslot")) return false;
  const saveslot_entry entry = list_saveslots(folder)[index];
  log_line('-', "playcontroller live save saveslot: saving session to ``", entry.filename, "''");
  ofstream_atomic out(folder + entry.filename, std::ios::out | std::ios::binary);
  write_int32(out, saveslot_magic);
  write_int32(out, 0);
  write_int32(out, 0);
  lua_getglobal(L, "session_data");
  luahelp::fput_lua_object(L, -1, out);
  lua_pop(L, 1);
  std::streamoff size = out.tellp();
  out.seekp(4);
  write_int32(out, static_cast<int32_t>(size));
  // A failure on the way leaves the old slot file, logs through the writer
  // and leaves the stream failed.
  out.write_checksum_and_close(8, saveslot_header_bytes);
  if (error) *error = out.error();
  return !out.fail();
}

void del_saveslot_file(const std::string& folder, int index) {
  if (!slot_in_range(index, "del saveslot")) return;
  const saveslot_entry entry = list_saveslots(folder)[index];
  if (!entry.active) {
    log_line('*', "playcontroller live del saveslot fatal: slot ", index, "isn't active");
    return;
  }
  ::unlink((folder + entry.filename).c_str());
}
