// The control loop's own cost per frame: an empty play mode and a controller
// whose wait returns at once, against a bare loop of SDL_PollEvent and
// SDL_GL_SwapWindow on the same small window. Both sides poll SDL's queue
// and swap once a frame. Runs on a display (xvfb-run) or SDL's offscreen
// driver. Prints the median of paired ratios at the end.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>

#include "audio.h"
#include "control_loop.h"
#include "game_rn.h"
#include "paired_ratio.h"
#include "play.h"
#include "playcontroller.h"
#include "screen.h"
#include "shell_flags.h"
#include "util/loader.h"

namespace {

constexpr int frames_per_round = 200;

// The base controller, but the queue is really polled, as the floor does.
struct polling_controller : playcontroller {
  bool poll_event(SDL_Event* e) override { return SDL_PollEvent(e) != 0; }
};

play* make_empty_title() { return new play; }

lua_State* state_L = nullptr;

void bare_frames(int n) {
  SDL_Event e;
  for (int i = 0; i < n; ++i) {
    while (SDL_PollEvent(&e)) {
    }
    SDL_GL_SwapWindow(screen_window);
  }
}

void BM_LoopOverBareFrames(benchmark::State& state) {
  double ours = 0, bare = 0;
  control_loop loop;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < frames_per_round; ++i) loop.frame(state_L);
    auto t1 = std::chrono::steady_clock::now();
    bare_frames(frames_per_round);
    auto t2 = std::chrono::steady_clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    bare += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["loop_over_bare"] = ours / bare;
}

BENCHMARK(BM_LoopOverBareFrames)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Apply(paired);

}  // namespace

int main(int argc, char** argv) {
  if (!benchmark_init(argc, argv)) return 1;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) return 1;
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  screen_window = SDL_CreateWindow("bench", 0, 0, 256, 256, SDL_WINDOW_OPENGL);
  if (!screen_window || !SDL_GL_CreateContext(screen_window)) return 1;
  SDL_GL_SetSwapInterval(0);
  // The loop as start-up leaves it, with the sound side made silent.
  audio_open(false, false, false);
  playmode_maker = {nullptr, make_empty_title, nullptr};
  polling_controller controller;
  playcontroller_instance = &controller;
  reset_flag = true;
  state_L = luaL_newstate();
  // The reset makes a world, whose sky draws from the script stream and
  // loads through the loader (its images are not needed here).
  game::init_RN();
  loader images;
  images.set_transparent(true);
  images.add_glob("data.glob");
  loader_instance = &images;
  {
    control_loop first;
    first.frame(state_L);  // the reset, outside the measurement
  }
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print("loop_over_bare", "control loop frame / SDL_PollEvent + SDL_GL_SwapWindow", "at most 1.10");
  benchmark::Shutdown();
  return reporter.exit_code();
}
