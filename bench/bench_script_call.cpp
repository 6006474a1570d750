// A call from the engine into a script function through the call protocol
// (game::call_func, game::call, game::call_end) against bare lua_pcall calls
// of the same function: (a) found by name each time with lua_getglobal and
// lua_getfield, as the protocol must, since scripts may replace the function
// at any moment; (b) fetched once and kept on the stack, the floor of any
// call at all. The function is the kind the play modes call every frame, a
// small update of its table. Prints both ratios at the end, measured in
// paired runs where the three alternate round by round.
#include <benchmark/benchmark.h>

#include <chrono>
#include <lua.hpp>

#include "game.h"
#include "paired_ratio.h"

namespace {

constexpr int calls_per_round = 20000;

lua_State* make_state() {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  luaL_dostring(L, "explore = {t = 0}\nfunction explore.update(dt) explore.t = explore.t + dt end");
  return L;
}

void protocol_calls(lua_State* L, int n) {
  for (int i = 0; i < n; ++i) {
    if (game::call_func(L, "explore", "update") != 0) continue;
    lua_pushnumber(L, 0.016);
    game::call(L, 1, 0);
    game::call_end(L);
  }
}

void bare_calls_by_name(lua_State* L, int n) {
  for (int i = 0; i < n; ++i) {
    lua_getglobal(L, "explore");
    lua_getfield(L, -1, "update");
    lua_pushnumber(L, 0.016);
    lua_pcall(L, 1, 0, 0);
    lua_pop(L, 1);
  }
}

void bare_calls_kept(lua_State* L, int n) {
  lua_getglobal(L, "explore");
  lua_getfield(L, -1, "update");
  int function = lua_gettop(L);
  for (int i = 0; i < n; ++i) {
    lua_pushvalue(L, function);
    lua_pushnumber(L, 0.016);
    lua_pcall(L, 1, 0, 0);
  }
  lua_pop(L, 2);
}

template <void (*calls)(lua_State*, int)>
void BM_Calls(benchmark::State& state) {
  lua_State* L = make_state();
  for (auto _ : state) calls(L, 1000);
  state.SetItemsProcessed(int64_t(state.iterations()) * 1000);
  lua_close(L);
}

double seconds_for(void (*calls)(lua_State*, int), lua_State* L) {
  auto start = std::chrono::steady_clock::now();
  calls(L, calls_per_round);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Paired(benchmark::State& state) {
  lua_State* L = make_state();
  double protocol = 0, by_name = 0, kept = 0;
  for (auto _ : state) {
    protocol += seconds_for(protocol_calls, L);
    by_name += seconds_for(bare_calls_by_name, L);
    kept += seconds_for(bare_calls_kept, L);
  }
  state.counters["protocol_over_by_name"] = protocol / by_name;
  state.counters["protocol_over_kept"] = protocol / kept;
  lua_close(L);
}

BENCHMARK(BM_Calls<protocol_calls>)->Name("BM_CallProtocol")->Apply(unpaired);
BENCHMARK(BM_Calls<bare_calls_by_name>)->Name("BM_BarePcallByName")->Apply(unpaired);
BENCHMARK(BM_Calls<bare_calls_kept>)->Name("BM_BarePcallKept")->Apply(unpaired);
BENCHMARK(BM_Paired)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Apply(paired);

}  // namespace

int main(int argc, char** argv) {
  if (!benchmark_init(argc, argv)) return 1;
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print("protocol_over_by_name", "call protocol / bare pcall by name", "at most 1.3");
  reporter.print("protocol_over_kept", "call protocol / bare pcall of a kept function", "");
  benchmark::Shutdown();
  return reporter.exit_code();
}
