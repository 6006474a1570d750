// Writing and reading back a progress record of about 10 MB, against a plain
// lua_next walk over the same table that touches every key and value: the
// least any serialiser has to pay. Prints both ratios at the end, measured in
// paired runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <lua.hpp>
#include <sstream>
#include <streambuf>
#include <string>

#include "paired_ratio.h"
#include "util/luaobject.h"

namespace {

// Areas with sprites and script data, quest flags and an inventory: nested
// tables of strings, numbers and booleans, like a game's session_data.
const char* const progress_record = R"(
  local areas = ...
  local record = {version = 2002, player = {name = "Wren", health = 100, pos_x = 12.5, pos_y = -3.25, pos_z = 0},
                  areas = {}, quests = {}, inventory = {}}
  for a = 1, areas do
    local area = {name = "area_" .. a, visited = a % 4 ~= 0, time_spent = a * 13.75, sprites = {}, script_data = {}}
    for s = 1, 40 do
      area.sprites["sprite_" .. s] = {x = s * 1.25, y = a * 0.5, z = -s, face_angle = s / 7, alive = s % 3 ~= 0,
                                      state = "idle_" .. (s % 5), talked = s % 2 == 0,
                                      items = {"key_" .. s, "coin", "map"}}
    end
    for k = 1, 20 do area.script_data["door_" .. k] = k % 2 == 0 end
    record.areas["area_" .. a] = area
  end
  for q = 1, 2000 do record.quests["quest_" .. q] = {done = q % 2 == 0, step = q % 7, note = "note text " .. q} end
  for i = 1, 500 do record.inventory[i] = {name = "item_" .. i, count = i % 9, equipped = i % 50 == 0} end
  return record
)";

// Goes to the Lua chunk as its only argument; 820 areas of 40 sprites each make 32,800 sprite
// tables, the bulk of the record.
constexpr int record_areas = 820;

// Swallows what is written, so only the serialiser is timed.
class discard_buffer : public std::streambuf {
 protected:
  // Reporting all n characters as taken keeps the ostream good; a smaller count would set badbit
  // and later writes would be skipped.
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
  // The buffer has no put area, so single characters arrive here; not_eof keeps the result from
  // reading as a failure.
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

// Owns the Lua state and leaves the record on top of its stack, where the benchmarks look for it;
// bytes holds its serialised form, used as input for the reads and as the size for throughput.
struct record_state {
  record_state() : L(luaL_newstate()) {
    luaL_openlibs(L);
    if (luaL_loadstring(L, progress_record) != LUA_OK) std::abort();
    lua_pushinteger(L, record_areas);
    if (lua_pcall(L, 1, 1, 0) != LUA_OK) std::abort();
    std::ostringstream out;
    luahelp::fput_lua_object(L, -1, out);
    bytes = out.str();
  }
  ~record_state() { lua_close(L); }
  lua_State* L;
  std::string bytes;
};

// Built on the first call and shared by all the benchmarks, so each must leave the stack as it
// found it. The state is never deleted, so its destructor does not run.
record_state& record() {
  static record_state* state = new record_state;
  return *state;
}

size_t touch(lua_State* L, int index);

// Sums something from each key and value, recursing through touch into nested tables. The index
// must be absolute, because the pushed key and value would shift a relative one.
size_t walk(lua_State* L, int index) {
  size_t sink = 0;
  lua_checkstack(L, 4);
  lua_pushnil(L);
  while (lua_next(L, index)) {
    int top = lua_gettop(L);
    sink += touch(L, top - 1) + touch(L, top);
    // Drops the value but keeps the key, which the next lua_next call needs to continue.
    lua_pop(L, 1);
  }
  return sink;
}

// Choosing by actual type matters for keys: lua_tolstring on a number key, as in the inventory,
// would turn it into a string in place and confuse lua_next.
size_t touch(lua_State* L, int index) {
  switch (lua_type(L, index)) {
    case LUA_TNUMBER:
      return static_cast<size_t>(lua_tonumberx(L, index, nullptr));
    case LUA_TSTRING: {
      size_t n = 0;
      const char* text = lua_tolstring(L, index, &n);
      // For "idle_3" this gives 6 + 105 = 111; an empty string is fine too, as Lua ends its
      // strings with a zero byte.
      return n + static_cast<unsigned char>(text[0]);
    }
    case LUA_TBOOLEAN:
      return static_cast<size_t>(lua_toboolean(L, index));
    case LUA_TTABLE:
      return walk(L, index);
    default:
      return 1;
  }
}

void BM_Traverse(benchmark::State& state) {
  record_state& r = record();
  int index = lua_gettop(r.L);
  for (auto _ : state) benchmark::DoNotOptimize(walk(r.L, index));
  // The walk handles no serialised bytes, but crediting it with the record's size makes its rate
  // comparable with those of writing and reading.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(r.bytes.size()));
}

void BM_Write(benchmark::State& state) {
  record_state& r = record();
  discard_buffer sink;
  std::ostream out(&sink);
  for (auto _ : state) luahelp::fput_lua_object(r.L, -1, out);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(r.bytes.size()));
  state.counters["record_MB"] = double(r.bytes.size()) / 1e6;
}

void BM_Read(benchmark::State& state) {
  record_state& r = record();
  std::istringstream in(r.bytes);
  for (auto _ : state) {
    // Must come before seekg, which does nothing while failbit is set.
    in.clear();
    in.seekg(0);
    luahelp::fget_lua_object(r.L, in);
    state.PauseTiming();
    // The collection of the previous copy is not part of reading.
    lua_pop(r.L, 1);
    lua_gc(r.L, LUA_GCCOLLECT, 0);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(r.bytes.size()));
}

// Paired: a write, a walk and a read of the record in turn, each timed.
void BM_Paired(benchmark::State& state) {
  record_state& r = record();
  // Taken as an absolute index, since walk needs one.
  const int index = lua_gettop(r.L);
  discard_buffer sink;
  std::ostream out(&sink);
  std::istringstream in(r.bytes);
  double write = 0, walked = 0, read = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    luahelp::fput_lua_object(r.L, index, out);
    auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(walk(r.L, index));
    auto t2 = std::chrono::steady_clock::now();
    // Rewinding falls between t2 and t3, so it counts towards the read; the pop and collection
    // after t3 count towards nothing.
    in.clear();
    in.seekg(0);
    luahelp::fget_lua_object(r.L, in);
    auto t3 = std::chrono::steady_clock::now();
    lua_pop(r.L, 1);
    lua_gc(r.L, LUA_GCCOLLECT, 0);
    write += std::chrono::duration<double>(t1 - t0).count();
    walked += std::chrono::duration<double>(t2 - t1).count();
    read += std::chrono::duration<double>(t3 - t2).count();
  }
  // A ratio of summed times, so the iteration count cancels out: 3 s of writing over 2 s of
  // walking gives 1.5.
  state.counters["write_over_walk"] = write / walked;
  state.counters["read_over_walk"] = read / walked;
}

BENCHMARK(BM_Traverse)->Unit(benchmark::kMillisecond)->Apply(unpaired);
BENCHMARK(BM_Write)->Unit(benchmark::kMillisecond)->Apply(unpaired);
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond)->Apply(unpaired);
BENCHMARK(BM_Paired)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Apply(paired);

}  // namespace

int main(int argc, char** argv) {
  if (!benchmark_init(argc, argv)) return 1;
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The keys here are the counter names set in BM_Paired, so rename them together.
  reporter.print("write_over_walk", "write / lua_next walk", "");
  reporter.print("read_over_walk", "read / lua_next walk", "");
  benchmark::Shutdown();
  return reporter.exit_code();
}
