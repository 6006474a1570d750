// A save of a 1 MB session_data into a slot (the play controller's save: the
// value serialised, written through the atomic writer with its checksum)
// against a floor that does the same work by hand: serialises the same
// table, computes the word checksum, writes, fsyncs the file, renames and
// fsyncs the folder, in the same folder. The other two slots hold saves of
// their own, made long before, as in a game played a while: a save lists all
// three and reads again only the slot it wrote the last time.
// Prints the median of paired ratios at the end; each save logs its line
// (filter lines starting "- ").
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <lua.hpp>
#include <sstream>
#include <string>

#include "paired_ratio.h"
#include "saveslot.h"
#include "util/luaobject.h"

namespace {

struct fixture {
  std::string folder;
  lua_State* L;
  fixture() {
    char pattern[] = "/tmp/marrowvale-bench-slot-XXXXXX";
    folder = std::string(mkdtemp(pattern)) + "/";
    L = luaL_newstate();
    luaL_openlibs(L);
    // 1024 entries of 1 KB: about 1 MB once serialised.
    luaL_dostring(L, "session_data = {} for i = 1, 1024 do session_data['key' .. i] = string.rep('v', 1000) end");
    save_saveslot_file(folder, 1, L);
    save_saveslot_file(folder, 2, L);
    const timespec long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
    for (int index : {1, 2}) utimensat(AT_FDCWD, (folder + saveslot_filename(index)).c_str(), long_ago, 0);
  }
  ~fixture() {
    lua_close(L);
    std::system(("rm -rf " + folder).c_str());
  }
};

void floor_save(lua_State* L, const std::string& path) {
  std::ostringstream value;
  lua_getglobal(L, "session_data");
  luahelp::fput_lua_object(L, -1, value);
  lua_pop(L, 1);
  const std::string payload = value.str();
  uint32_t sum = 0;
  for (size_t i = 0; i + 4 <= payload.size(); i += 4) {
    const unsigned char* w = reinterpret_cast<const unsigned char*>(payload.data() + i);
    sum += uint32_t(w[0]) | uint32_t(w[1]) << 8 | uint32_t(w[2]) << 16 | uint32_t(w[3]) << 24;
  }
  const uint32_t header[3] = {4465169u, static_cast<uint32_t>(12 + payload.size()), sum};
  const std::string part = path + ".part";
  int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = ::write(fd, header, sizeof header) == sizeof header;
  ok = ok && ::write(fd, payload.data(), payload.size()) == static_cast<ssize_t>(payload.size());
  ok = ok && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok || std::rename(part.c_str(), path.c_str()) != 0) return;
  // The rename made durable, as the atomic writer does.
  const std::string folder = path.substr(0, path.rfind('/') + 1);
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  ::fsync(dir);
  ::close(dir);
}

void BM_SaveSlotOverFloor(benchmark::State& state) {
  fixture f;
  double ours = 0, floor = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    save_saveslot_file(f.folder, 0, f.L);
    auto t1 = std::chrono::steady_clock::now();
    floor_save(f.L, f.folder + "floor.dat");
    auto t2 = std::chrono::steady_clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    floor += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["save_over_floor"] = ours / floor;
}

BENCHMARK(BM_SaveSlotOverFloor)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Apply(paired);

}  // namespace

int main(int argc, char** argv) {
  if (!benchmark_init(argc, argv)) return 1;
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print("save_over_floor",
                 "1 MB slot save / serialise, checksum, write, fsync, rename, folder fsync (on /tmp)", "at most 1.1");
  benchmark::Shutdown();
  return reporter.exit_code();
}
