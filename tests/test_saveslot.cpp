#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "allocation_count.h"
#include "log_capture.h"
#include "saveslot.h"
#include "script_test_env.h"
#include "util/filesys.h"
#include "util/ofstream_atomic.h"
#include "util/rawio.h"

namespace {

std::string word(int32_t v) {
  std::ostringstream out;
  write_int32(out, v);
  return out.str();
}

// A slot file with a correct header around the payload.
std::string slot_bytes(const std::string& payload) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 4 <= payload.size(); i += 4) {
    std::istringstream in(payload.substr(i, 4));
    sum += static_cast<uint32_t>(read_int32(in));
  }
  return word(saveslot_magic) + word(static_cast<int32_t>(12 + payload.size())) + word(static_cast<int32_t>(sum)) +
         payload;
}

timespec mtime_of(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mtim;
}

void set_mtime(const std::string& path, timespec when) {
  const timespec times[2] = {when, when};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// An hour ago: long enough for a check of the file to be kept.
timespec an_hour_ago() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  now.tv_sec -= 3600;
  return now;
}

// Writes over the file's bytes from `at` without truncating it.
void overwrite(const std::string& path, long at, const std::string& bytes) {
  std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
  out.seekp(at);
  out << bytes;
}

class SaveSlots : public script_test_env {
 protected:
  void SetUp() override {
    script_test_env::SetUp();
    folder_ = tmp_.path() + "user/";
    mkdir_recurse(folder_);
  }
  void put(int index, const std::string& bytes) {
    std::ofstream(folder_ + saveslot_filename(index), std::ios::binary) << bytes;
  }
  std::string file(int index) { return read_file_into_string(folder_ + saveslot_filename(index)); }
  std::string path(int index) { return folder_ + saveslot_filename(index); }
  std::string folder_;
};

TEST_F(SaveSlots, NoFilesListThreeInactiveValidSlotsSilently) {
  log_capture log;
  std::vector<saveslot_entry> entries = list_saveslots(folder_);
  ASSERT_EQ(entries.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(entries[i].filename, "savegame" + std::to_string(i + 1) + ".dat");
    EXPECT_FALSE(entries[i].active);
    EXPECT_FALSE(entries[i].invalid);
  }
  EXPECT_EQ(log.text(), "");
}

TEST_F(SaveSlots, ValidationNamesTheFirstFailure) {
  const std::string good = slot_bytes(std::string("\x04\0\0\0\x03\0\0\0abc", 11));
  std::string changed = good, tail_changed = good;
  changed[17] ^= 1;
  tail_changed[20] ^= 1;  // in the last 3 bytes, which the sum leaves out
  const struct {
    const char* name;
    std::string bytes;
    const char* line;  // "" for a valid file
  } cases[] = {
      {"valid", good, ""},
      {"header only", word(saveslot_magic) + word(12) + word(0), ""},
      {"zero magic", word(0) + word(12) + word(0), "has mismatched magic number 0 vs expected 4465169"},
      {"empty", "", "has mismatched magic number 0 vs expected 4465169"},
      {"three bytes of the magic", "\x11\x22\x44", "has mismatched magic number 0 vs expected 4465169"},
      {"byte appended", good + "x", "has mismatched size 24 vs expected 23"},
      {"payload changed", changed, "has mismatched checksum"},
      {"uncounted tail changed", tail_changed, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    put(1, c.bytes);
    log_capture log;
    std::vector<saveslot_entry> entries = list_saveslots(folder_);
    bool valid = std::string(c.line).empty();
    EXPECT_EQ(entries[1].active, valid);
    EXPECT_EQ(entries[1].invalid, !valid);
    if (valid) {
      EXPECT_EQ(log.text(), "");
    } else {
      const std::string text = log.text();
      EXPECT_EQ(text.rfind("* validate file fatal: file " + folder_ + "savegame2.dat " + c.line, 0), 0u) << text;
      EXPECT_NE(text.find("\n! playcontroller live get fileslots: could not validate slot 1, setting inactive\n"),
                std::string::npos)
          << text;
    }
  }
}

TEST_F(SaveSlots, AFifoInASlotsPlaceIsAnInvalidSlotNotAWait) {
  ASSERT_EQ(::mkfifo((folder_ + saveslot_filename(0)).c_str(), 0600), 0);
  log_capture log;
  std::vector<saveslot_entry> entries = list_saveslots(folder_);
  EXPECT_FALSE(entries[0].active);
  EXPECT_TRUE(entries[0].invalid);
  EXPECT_NE(log.text().find("could not validate slot 0"), std::string::npos) << log.text();
}

// Bytes read so far by the calling thread alone, by any read call: what the
// test's other threads read does not count.
uint64_t bytes_read_by_this_thread() {
  std::ifstream in("/proc/thread-self/io");
  std::string key;
  uint64_t value = 0;
  while (in >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

// Start-up lists the slots with a file of any length in one: the length is
// checked against the size word before the body is read, so a slot whose
// size word disagrees is refused unread, and the body is summed as it
// streams by, never held. A slot that agrees is read whole, which shows the
// count sees the reads.
TEST_F(SaveSlots, AHugeSlotIsCheckedWithoutHoldingIt) {
  const struct {
    const char* name;
    int64_t length;
    int32_t size_word;
    bool valid;
  } cases[] = {
      {"size word short of the length", 1900000000, 1048576, false},
      {"size word agrees", 64 << 20, 64 << 20, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Sparse: the body reads as zeros, whose checksum is 0.
    put(0, word(saveslot_magic) + word(c.size_word) + word(0));
    ASSERT_EQ(truncate(path(0).c_str(), c.length), 0);
    log_capture log;
    std::vector<saveslot_entry> entries;
    const uint64_t before = bytes_read_by_this_thread();
    {
      allocation_count allocations;
      entries = list_saveslots(folder_);
      EXPECT_LT(allocations.bytes(), 1u << 20);
    }
    const uint64_t read = bytes_read_by_this_thread() - before;
    if (c.valid)
      EXPECT_GE(read, uint64_t(c.length) - 12);
    else
      EXPECT_LT(read, 1u << 20);
    EXPECT_EQ(entries[0].active, c.valid);
    EXPECT_EQ(entries[0].invalid, !c.valid);
    if (!c.valid) {
      const std::string line =
          "* validate file fatal: file " + path(0) + " has mismatched size 1900000000 vs expected 1048576\n";
      EXPECT_EQ(log.text().rfind(line, 0), 0u) << log.text();
    }
  }
}

// A save lists the slots first, so an invalid one is named again at every
// save, with the same lines as any other listing.
TEST_F(SaveSlots, ASaveNamesTheInvalidSlotsFirst) {
  put(1, "broken");
  const std::string lines = "* validate file fatal: file " + path(1) +
                            " has mismatched magic number 1802465890 vs expected 4465169\n"
                            "! playcontroller live get fileslots: could not validate slot 1, setting inactive\n";
  set_mtime(path(1), an_hour_ago());
  log_capture log;
  for (int save = 0; save < 3; ++save) {
    save_saveslot_file(folder_, 0, L);
    EXPECT_EQ(log.take(), lines + "- playcontroller live save saveslot: saving session to ``savegame1.dat''\n")
        << "save " << save;
  }
}

// A slot's check is kept while the file's size, modification time and inode
// stand as they were: damage put in place behind the kept time is not seen,
// and the kept lines are logged again.
TEST_F(SaveSlots, AnUnchangedSlotIsNotReadAgain) {
  const std::string good = slot_bytes("abcdefgh"), bad_sum = slot_bytes("12345678").substr(0, 12) + "abcdefgh";
  put(0, good);
  put(1, bad_sum);
  for (int i : {0, 1}) set_mtime(path(i), an_hour_ago());
  log_capture log;
  list_saveslots(folder_);
  const std::string first = log.take();
  EXPECT_NE(first.find("has mismatched checksum"), std::string::npos) << first;
  for (int i : {0, 1}) {
    const timespec kept = mtime_of(path(i));
    overwrite(path(i), 14, "XY");
    set_mtime(path(i), kept);
  }
  std::vector<saveslot_entry> entries = list_saveslots(folder_);
  EXPECT_TRUE(entries[0].active);
  EXPECT_TRUE(entries[1].invalid);
  EXPECT_EQ(log.take(), first);
}

// Any of the three changed, from a valid slot to a damaged one of the same
// length: the slot is read again.
TEST_F(SaveSlots, ASlotIsCheckedAgainWhenItsSizeTimeOrInodeChanged) {
  const std::string good = slot_bytes("abcdefgh");
  const timespec settled = an_hour_ago();
  const struct {
    const char* name;
    std::function<void(const std::string&)> change;
    const char* line;
  } cases[] = {
      {"size",
       [&](const std::string& p) {
         overwrite(p, static_cast<long>(good.size()), "!");
         set_mtime(p, settled);
       },
       "has mismatched size 21 vs expected 20"},
      {"time",
       [&](const std::string& p) {
         overwrite(p, 14, "XY");
         set_mtime(p, {settled.tv_sec - 60, settled.tv_nsec});
       },
       "has mismatched checksum"},
      {"inode",
       [&](const std::string& p) {
         std::string damaged = good;
         damaged[14] = 'X';
         std::ofstream(p + ".new", std::ios::binary) << damaged;
         set_mtime(p + ".new", settled);
         std::rename((p + ".new").c_str(), p.c_str());
       },
       "has mismatched checksum"},
  };
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(cases[i].name);
    put(i, good);
    set_mtime(path(i), settled);
    ASSERT_TRUE(list_saveslots(folder_)[i].active);
    cases[i].change(path(i));
    log_capture log;
    EXPECT_TRUE(list_saveslots(folder_)[i].invalid);
    EXPECT_NE(log.text().find(cases[i].line), std::string::npos) << log.text();
  }
}

// A file changed again within its time stamp's grain keeps its time: a check
// made so soon after a change is not kept.
TEST_F(SaveSlots, ACheckSoonAfterAChangeIsNotKept) {
  put(0, slot_bytes("abcdefgh"));
  const timespec written = mtime_of(path(0));
  ASSERT_TRUE(list_saveslots(folder_)[0].active);
  overwrite(path(0), 14, "XY");
  set_mtime(path(0), written);
  log_capture log;
  EXPECT_TRUE(list_saveslots(folder_)[0].invalid);
}

TEST_F(SaveSlots, SavedFilesHaveTheHeaderAndThePayload) {
  log_capture log;
  save_saveslot_file(folder_, 0, L);  // session_data is nil
  EXPECT_EQ(file(0), word(saveslot_magic) + word(16) + word(0) + word(0));
  EXPECT_EQ(log.text(), "- playcontroller live save saveslot: saving session to ``savegame1.dat''\n");
  EXPECT_FALSE(path_exists(folder_ + "savegame1.dat.part"));

  run("session_data = {a = 1}");
  save_saveslot_file(folder_, 2, L);
  const std::string bytes = file(2);
  EXPECT_EQ(bytes.size(), 41u);
  EXPECT_EQ(bytes, slot_bytes(bytes.substr(12)));
  EXPECT_TRUE(list_saveslots(folder_)[2].active);
}

TEST_F(SaveSlots, LoadSetsSessionDataOrRunsTheNewGameScript) {
  write("game/session_data_newgame.lua", "session_data = {fresh = true}");
  run("session_data = {level = 'vale', coins = 7, seen = {1, 2}}");
  save_saveslot_file(folder_, 0, L);
  run("session_data = nil");
  log_capture log;
  load_saveslot_file(folder_, 0, L);
  EXPECT_EQ(eval("session_data.level .. session_data.coins .. #session_data.seen"), "vale72");
  EXPECT_EQ(log.take(),
            "- playcontroller live load saveslot: saveslot is active, loading from file ``savegame1.dat''\n");

  put(1, "broken");
  load_saveslot_file(folder_, 1, L);
  EXPECT_EQ(eval("session_data.fresh"), "true");
  EXPECT_NE(log.text().find("- playcontroller live: save slot is inactive, so loading default session data\n"),
            std::string::npos);
}

TEST_F(SaveSlots, DeleteRemovesOnlyAValidSlot) {
  run("session_data = 5");
  save_saveslot_file(folder_, 0, L);
  put(1, "broken");
  log_capture log;
  del_saveslot_file(folder_, 0);
  EXPECT_FALSE(path_exists(folder_ + "savegame1.dat"));
  del_saveslot_file(folder_, 1);
  EXPECT_EQ(file(1), "broken");
  del_saveslot_file(folder_, 2);
  EXPECT_NE(log.text().find("* playcontroller live del saveslot fatal: slot 2isn't active\n"), std::string::npos);
}

TEST_F(SaveSlots, IndexOutsideTheTableTouchesNothing) {
  put(0, "keep");
  log_capture log;
  for (int index : {-1, 3, 1000}) {
    save_saveslot_file(folder_, index, L);
    del_saveslot_file(folder_, index);
    load_saveslot_file(folder_, index, L);
  }
  EXPECT_EQ(file(0), "keep");
  std::vector<std::string> files;
  list_dir_files(folder_, files, false);
  EXPECT_EQ(files.size(), 1u);
  EXPECT_NE(log.text().find("* playcontroller live save saveslot fatal: slot 3 out of range"), std::string::npos);
}

TEST_F(SaveSlots, AFailedWriteKeepsTheOldSlot) {
  run("session_data = 'old'");
  save_saveslot_file(folder_, 0, L);
  const std::string old = file(0);
  run("session_data = 'new'");
  const std::string part = folder_ + "savegame1.dat.part";
  // A sync that fails, then an open that cannot happen.
  const ofstream_atomic::file_calls saved = ofstream_atomic::calls;
  ofstream_atomic::calls.fsync = [](int) {
    errno = EIO;
    return -1;
  };
  {
    log_capture log;
    save_saveslot_file(folder_, 0, L);
    ofstream_atomic::calls = saved;
    EXPECT_NE(log.text().find("! ofstream atomic warning: couldn't write " + folder_ + "savegame1.dat"),
              std::string::npos);
  }
  EXPECT_EQ(file(0), old);
  EXPECT_FALSE(path_exists(part));
  ASSERT_EQ(mkdir_recurse(part + "/"), 0);
  save_saveslot_file(folder_, 0, L);
  EXPECT_EQ(file(0), old);
}

// A save killed at any moment leaves the old slot or the new one, whole.
TEST_F(SaveSlots, KillMidSaveLeavesAWholeSlot) {
  // Large strings: most of a save is writing and reading its bytes.
  run("session_data = {} for i = 1, 64 do session_data[i] = string.rep(string.char(64 + i % 26), 16384) end");
  // A killed process loses nothing the kernel already holds, so syncing adds
  // nothing here; on a busy disk it would make each round last seconds.
  struct restore_calls {
    ofstream_atomic::file_calls saved = ofstream_atomic::calls;
    ~restore_calls() { ofstream_atomic::calls = saved; }
  } restore;
  ofstream_atomic::calls.fsync = [](int) { return 0; };
  auto start = std::chrono::steady_clock::now();
  save_saveslot_file(folder_, 0, L);
  const auto one_save = std::chrono::steady_clock::now() - start;
  for (int round = 0; round < 40; ++round) {
    pid_t child = fork();
    if (child == 0) {
      if (!freopen("/dev/null", "w", stdout)) _exit(1);
      for (int i = 0;; ++i) {
        lua_pushinteger(L, i);
        lua_setglobal(L, "n");
        luaL_dostring(L, "session_data[1] = n");
        save_saveslot_file(folder_, 0, L);
      }
    }
    // Spread over the first few saves of the child, at a different phase each round.
    std::this_thread::sleep_for(one_save * (1 + (round * 37 % 100) / 25.0));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    log_capture log;
    std::vector<saveslot_entry> entries = list_saveslots(folder_);
    ASSERT_TRUE(entries[0].active) << "round " << round << ": " << log.text();
  }
}

}  // namespace
