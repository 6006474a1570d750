// Start-up on the demo data ("-skip": archives, window, audio and scripts),
// against the same program packing an empty list ("-glob": process start and
// exit alone).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct sandbox {
  std::string root;
  sandbox() {
    char pattern[] = "/tmp/marrowvale-bench-XXXXXX";
    root = mkdtemp(pattern);
    std::system(("mkdir -p " + root + "/home/.marrowvale " + root + "/bin").c_str());
    std::system(("cp " MARROWVALE_EXE " " + root + "/bin/ && cp " MARROWVALE_SHARE_DIR "/*.glob " + root).c_str());
    std::ofstream(root + "/empty.list");
  }
  ~sandbox() { std::system(("rm -rf " + root).c_str()); }

  void run(const std::vector<std::string>& args) const {
    pid_t pid = fork();
    if (pid == 0) {
      int null_fd = open("/dev/null", O_WRONLY);
      dup2(null_fd, STDOUT_FILENO);
      if (chdir(root.c_str()) != 0) _exit(127);
      setenv("HOME", (root + "/home").c_str(), 1);
      std::string exe = root + "/bin/marrowvale";
      std::vector<char*> argv{&exe[0]};
      std::vector<std::string> words = args;
      for (std::string& w : words) argv.push_back(&w[0]);
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
  }
};

void BM_StartupOnTheDemoData(benchmark::State& state) {
  sandbox box;
  for (auto _ : state) box.run({"-skip"});
}

void BM_ProcessStartAndExit(benchmark::State& state) {
  sandbox box;
  for (auto _ : state) box.run({"-glob", "empty.list"});
}

BENCHMARK(BM_StartupOnTheDemoData)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProcessStartAndExit)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
