#include "saveslot.h"

#include <unistd.h>

#include <sstream>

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

// The slot's bytes through the regular-file reader: a FIFO or a device put in
// a slot's place reads as empty (an invalid slot) instead of holding the game.
std::istringstream slot_stream(const std::string& path) {
  return std::istringstream(read_file_into_string(path), std::ios::binary);
}

}  // namespace

std::string saveslot_filename(int index) { return "savegame" + std::to_string(index + 1) + ".dat"; }

bool validate_saveslot(std::istream& in, const std::string& name) {
  int32_t magic = read_int32(in);
  if (magic != saveslot_magic) {
    log_line('*', "validate file fatal: file ", name, " has mismatched magic number ", magic, " vs expected ",
             saveslot_magic);
    return false;
  }
  int32_t size = read_int32(in);
  int32_t checksum = read_int32(in);
  in.clear();
  in.seekg(0, std::ios::end);
  std::streamoff length = in.tellg();
  if (length != size) {
    log_line('*', "validate file fatal: file ", name, " has mismatched size ", length, " vs expected ", size);
    return false;
  }
  in.clear();
  int32_t sum = stream_word_checksum(in, saveslot_header_bytes);
  if (sum != checksum) {
    log_line('*', "validate file fatal: file ", name, " has mismatched checksum ", sum, " vs expected ", checksum);
    return false;
  }
  return true;
}

std::vector<saveslot_entry> list_saveslots(const std::string& folder) {
  std::vector<saveslot_entry> entries;
  for (int index = 0; index < saveslot_count; ++index) {
    saveslot_entry entry;
    entry.filename = saveslot_filename(index);
    std::string path = folder + entry.filename;
    entry.active = path_exists(path);
    if (entry.active) {
      std::istringstream in = slot_stream(path);
      if (!validate_saveslot(in, path)) {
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

void load_saveslot_file(const std::string& folder, int index, lua_State* L) {
  if (!slot_in_range(index, "load saveslot")) return;
  const saveslot_entry entry = list_saveslots(folder)[index];
  if (entry.active) {
    log_line('-', "playcontroller live load saveslot: saveslot is active, loading from file ``", entry.filename, "''");
    std::istringstream in = slot_stream(folder + entry.filename);
    read_saveslot_value(L, in);
    lua_setglobal(L, "session_data");
    return;
  }
  log_line('-', "playcontroller live: save slot is inactive, so loading default session data");
  game::include(L, "session_data_newgame");
}

void save_saveslot_file(const std::string& folder, int index, lua_State* L) {
  if (!slot_in_range(index, "save saveslot")) return;
  // The slot's name is all a save needs: the files already there are not read.
  const std::string filename = saveslot_filename(index);
  log_line('-', "playcontroller live save saveslot: saving session to ``", filename, "''");
  ofstream_atomic out(folder + filename, std::ios::out | std::ios::binary);
  write_int32(out, saveslot_magic);
  write_int32(out, 0);
  write_int32(out, 0);
  lua_getglobal(L, "session_data");
  luahelp::fput_lua_object(L, -1, out);
  lua_pop(L, 1);
  std::streamoff size = out.tellp();
  out.seekp(4);
  write_int32(out, static_cast<int32_t>(size));
  // A failure on the way leaves the old slot file and logs through the writer.
  out.write_checksum_and_close(8, saveslot_header_bytes);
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
