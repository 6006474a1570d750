#pragma once
// Timing whole drawn frames of a benchmark's scene: frames in a row timed on
// the wall clock (the GL driver draws on threads of its own, so CPU time
// would miss its work), and a benchmark of one frame per iteration.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

inline double wall_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Seconds that `frames` frames in a row take.
template <typename Scene>
double timed_stretch(Scene& s, void (Scene::*frame)(), int frames) {
  const double t0 = wall_seconds();
  for (int i = 0; i < frames; ++i) (s.*frame)();
  return wall_seconds() - t0;
}

// One frame of the scene `get` gives per iteration, counted as `items` items.
template <typename Scene, Scene& (*get)(), void (Scene::*frame)(), int items>
void BM_Frame(benchmark::State& state) {
  Scene& s = get();
  for (auto _ : state) (s.*frame)();
  state.SetItemsProcessed(int64_t(state.iterations()) * items);
}
