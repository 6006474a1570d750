// Start-up to the first frame on the demo data ("-skip -windowed -res
// 640x480 -frames 1": archives, window, audio, scripts, preloading, the
// first reset and frame, then the shutdown), against a bare program that
// opens an SDL window with a GL context of the same size and the audio
// device the same way, swaps once and quits: this benchmark itself, run
// again with "--floor". Both run as fresh processes, alternately. Prints the
// median of paired ratios at the end. Needs a display (xvfb-run) or SDL's
// offscreen driver, and SDL_AUDIODRIVER=dummy on a machine without sound.
#include <GL/glew.h>
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "paired_ratio.h"

namespace {

constexpr int width = 640, height = 480;

// What the floor does, in the order start-up does it.
int run_floor() {
  if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) < 0) return 1;
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  if (!window || !SDL_GL_CreateContext(window)) return 1;
  glewInit();
  SDL_AudioSpec wanted, obtained;
  SDL_zero(wanted);
  wanted.freq = 44100;
  wanted.format = AUDIO_S16LSB;
  wanted.channels = 2;
  wanted.samples = 1024;
  wanted.callback = [](void*, Uint8* stream, int length) { std::memset(stream, 0, static_cast<size_t>(length)); };
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device) SDL_PauseAudioDevice(device, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  SDL_GL_SwapWindow(window);
  if (device) SDL_CloseAudioDevice(device);
  SDL_Quit();
  return 0;
}

struct sandbox {
  std::string root;
  sandbox() {
    char pattern[] = "/tmp/marrowvale-bench-XXXXXX";
    root = mkdtemp(pattern);
    std::system(("mkdir -p " + root + "/home/.marrowvale " + root + "/bin").c_str());
    std::system(("cp " MARROWVALE_EXE " " + root + "/bin/ && cp " MARROWVALE_SHARE_DIR "/*.glob " + root).c_str());
  }
  ~sandbox() { std::system(("rm -rf " + root).c_str()); }

  void run(const std::string& exe, const std::vector<std::string>& args) const {
    pid_t pid = fork();
    if (pid == 0) {
      int null_fd = open("/dev/null", O_WRONLY);
      dup2(null_fd, STDOUT_FILENO);
      if (chdir(root.c_str()) != 0) _exit(127);
      setenv("HOME", (root + "/home").c_str(), 1);
      std::vector<std::string> words{exe};
      words.insert(words.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (std::string& w : words) argv.push_back(&w[0]);
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
  }
};

std::string self_path() {
  char path[4096] = {0};
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : "";
}

void BM_StartupToFirstFrameOverFloor(benchmark::State& state) {
  sandbox box;
  const std::string game = box.root + "/bin/marrowvale", self = self_path();
  double ours = 0, floor = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    box.run(game, {"-skip", "-windowed", "-res", "640x480", "-frames", "1"});
    auto t1 = std::chrono::steady_clock::now();
    box.run(self, {"--floor"});
    auto t2 = std::chrono::steady_clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    floor += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["startup_over_floor"] = ours / floor;
}

BENCHMARK(BM_StartupToFirstFrameOverFloor)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0)
    ->Repetitions(5)
    ->ComputeStatistics("min", minimum)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--floor") return run_floor();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print("startup_over_floor", "start-up to the first frame / bare window, GL context and audio device",
                 "at most 1.5");
  benchmark::Shutdown();
  return 0;
}
