// Start-up to the first frame on the screen, on the demo data ("-skip
// -windowed -res 1280x720": archives, window, GL, audio, scripts, preloading,
// the first reset and the first frame swapped, which the game logs as
// "screen: first frame shown") against a minimal program that opens an SDL
// window of the same size with a GL context and the audio device the game's
// way, has GL build the mipmaps of one small linear texture, as every
// start-up of the game does at least once, and shows one frame of one quad
// with it (bench/floors/startup_floor.cpp, which logs the same line). Each
// run is a fresh process with its own HOME, timed from its start to that line
// and then killed: shutdown is no part of start-up. Prints the ratio at the
// end, measured in paired runs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "paired_ratio.h"

namespace {

// The frame limit only ends a run that never shows its first frame.
const std::vector<std::string> game_args = {MARROWVALE_EXE_NAME, "-skip",   "-windowed", "-res",
                                            "1280x720",          "-frames", "1000"};
const std::string first_frame_line = "- screen: first frame shown";
const std::vector<std::string> floor_args = {STARTUP_FLOOR_EXE, "1280", "720"};

struct sandbox {
  std::string root;
  sandbox() {
    char pattern[] = "/tmp/marrowvale-bench-XXXXXX";
    root = mkdtemp(pattern);
    std::system(("mkdir -p " + root + "/home/.marrowvale " + root + "/bin").c_str());
    std::system(("cp " MARROWVALE_EXE " " + root + "/bin/ && cp " MARROWVALE_SHARE_DIR "/*.glob " + root).c_str());
  }
  ~sandbox() { std::system(("rm -rf " + root).c_str()); }

  // The program's own copy runs from the sandbox; other programs by their
  // path. Seconds of real time from the start to the first frame's line,
  // or -1 when the run ended without it; the run is killed after the line.
  double timed(const std::vector<std::string>& args) const {
    int out[2];
    if (pipe(out) != 0) return -1;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
      close(out[0]);
      dup2(out[1], STDOUT_FILENO);
      if (chdir(root.c_str()) != 0) _exit(127);
      setenv("HOME", (root + "/home").c_str(), 1);
      // Without a display the game starts only on a video driver it is given.
      if (!getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
      std::vector<std::string> words = args;
      if (words[0] == MARROWVALE_EXE_NAME) words[0] = root + "/bin/" MARROWVALE_EXE_NAME;
      std::vector<char*> argv;
      for (std::string& w : words) argv.push_back(&w[0]);
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    double seconds = -1;
    std::string line;
    char buffer[4096];
    for (ssize_t n; pid > 0 && seconds < 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;)
      for (ssize_t i = 0; i < n && seconds < 0; ++i) {
        if (buffer[i] != '\n') {
          line += buffer[i];
          continue;
        }
        if (line == first_frame_line)
          seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        line.clear();
      }
    close(out[0]);
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    return seconds;
  }
};

void runs_of(benchmark::State& state, const std::vector<std::string>& args) {
  sandbox box;
  for (auto _ : state)
    if (box.timed(args) < 0) {
      state.SkipWithError((args[0] + " showed no first frame").c_str());
      break;
    }
}

void BM_StartupOnTheDemoData(benchmark::State& state) { runs_of(state, game_args); }
void BM_MinimalWindowAndAudio(benchmark::State& state) { runs_of(state, floor_args); }

// Paired: the program and the floor in turn.
void BM_Paired(benchmark::State& state) {
  sandbox box;
  double game = 0, floor = 0;
  for (auto _ : state) {
    const double a = box.timed(game_args), b = box.timed(floor_args);
    if (a < 0 || b < 0) {
      state.SkipWithError("a run failed");
      break;
    }
    game += a;
    floor += b;
  }
  state.counters["startup_over_floor"] = game / floor;
}

BENCHMARK(BM_StartupOnTheDemoData)->UseRealTime()->Unit(benchmark::kMillisecond)->Apply(unpaired);
BENCHMARK(BM_MinimalWindowAndAudio)->UseRealTime()->Unit(benchmark::kMillisecond)->Apply(unpaired);
BENCHMARK(BM_Paired)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0)->Apply(paired);

}  // namespace

int main(int argc, char** argv) {
  if (!benchmark_init(argc, argv)) return 1;
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print(
      "startup_over_floor",
      "start-up to the first frame shown / minimal window, GL, audio, one GL-built mipmap chain and one frame",
      "at most 1.5");
  benchmark::Shutdown();
  return reporter.exit_code();
}
