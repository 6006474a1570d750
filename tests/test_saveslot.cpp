#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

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
