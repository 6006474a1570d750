// Music decoding speed, in one run, over a 60 s stereo 44100 Hz song made
// once with libvorbisenc and packed into a glob archive in a mkdtemp folder:
//   (a) the player: push_song, the update that opens it from the archive,
//       mix in device buffers of 1024 frames (volume 0.5, so the gain runs)
//       until every frame of the song was delivered, then close
//   (b) vorbisfile alone: ov_open_callbacks on the song's bytes in memory,
//       ov_read of the whole song, ov_clear
// Prints a/b (target at most 1.1), measured in paired runs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <vector>

#include "aurex_music.h"
#include "paired_ratio.h"
#include "song_maker.h"
#include "util/fileglob.h"

namespace {

constexpr long song_frames = 60 * 44100;
constexpr int buffer_frames = 1024;

double thread_cpu_seconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// Keeps the player's log lines off the report.
class quiet_stdout {
 public:
  quiet_stdout() {
    std::fflush(stdout);
    saved_ = dup(1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
  }
  ~quiet_stdout() {
    std::fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
  }

 private:
  int saved_;
};

struct song_files {
  std::string dir;
  std::vector<char> bytes;
  fileglob glob;

  song_files() {
    char pattern[] = "/tmp/marrowvale-bench-music-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    dir = pattern;
    bytes = make_song(2, 44100, song_frames, [](long f, int c) { return chord_value(f, c); });
    if (bytes.empty()) std::abort();
    const auto old_cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    std::ofstream("song.ogg", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    quiet_stdout quiet;
    if (fileglob::create("music.glob", {"song.ogg"}) != 0) std::abort();
    if (glob.open(dir + "/music.glob", false) != 0) std::abort();
    std::filesystem::current_path(old_cwd);
    music_glob = &glob;
  }
  ~song_files() {
    music_glob = nullptr;
    std::filesystem::remove_all(dir);
  }
};

song_files& files() {
  static song_files f;
  return f;
}

// (a) The song as the game plays it, from the push to the close.
void play_through_player(std::vector<int16_t>& buffer) {
  aurex_music player;
  player.init();
  player.volume = 0.5;
  player.push_song("song.ogg", 0, 0);
  player.update(1.0);
  if (!player.open_flag) std::abort();
  for (long done = 0; done < song_frames; done += buffer_frames) {
    const int n = static_cast<int>(std::min<long>(buffer_frames, song_frames - done));
    if (player.mix(buffer.data(), n) != n) std::abort();
    benchmark::DoNotOptimize(buffer.data());
  }
  player.clear_songs();
  player.update_and_settle();
}

// (b) The decoder alone over the bytes in memory.
struct memory_source {
  const std::vector<char>* bytes;
  size_t at;
};
size_t memory_read(void* out, size_t size, size_t count, void* source) {
  memory_source* m = static_cast<memory_source*>(source);
  const size_t n = std::min(size * count, m->bytes->size() - m->at);
  std::memcpy(out, m->bytes->data() + m->at, n);
  m->at += n;
  return n;
}
int memory_seek(void* source, ogg_int64_t offset, int whence) {
  memory_source* m = static_cast<memory_source*>(source);
  const ogg_int64_t base = whence == SEEK_SET   ? 0
                           : whence == SEEK_END ? ogg_int64_t(m->bytes->size())
                                                : ogg_int64_t(m->at);
  if (base + offset < 0 || base + offset > ogg_int64_t(m->bytes->size())) return -1;
  m->at = static_cast<size_t>(base + offset);
  return 0;
}
long memory_tell(void* source) { return static_cast<long>(static_cast<memory_source*>(source)->at); }

void decode_alone(std::vector<int16_t>& buffer) {
  memory_source source{&files().bytes, 0};
  OggVorbis_File vf;
  if (ov_open_callbacks(&source, &vf, nullptr, 0, {memory_read, memory_seek, nullptr, memory_tell}) != 0) std::abort();
  int section = 0;
  long frames = 0;
  char* out = reinterpret_cast<char*>(buffer.data());
  for (long n; (n = ov_read(&vf, out, buffer_frames * 4, 0, 2, 1, &section)) > 0;) {
    frames += n / 4;
    benchmark::DoNotOptimize(buffer.data());
  }
  if (frames != song_frames) std::abort();
  ov_clear(&vf);
}

void BM_a_player(benchmark::State& state) {
  files();
  std::vector<int16_t> buffer(2 * buffer_frames);
  quiet_stdout quiet;
  for (auto _ : state) play_through_player(buffer);
}

void BM_b_ov_read_alone(benchmark::State& state) {
  files();
  std::vector<int16_t> buffer(2 * buffer_frames);
  for (auto _ : state) decode_alone(buffer);
}

// Paired: one song each way, alternating, each timed in thread CPU time.
void BM_ab_paired(benchmark::State& state) {
  files();
  std::vector<int16_t> buffer(2 * buffer_frames);
  double a = 0, b = 0;
  quiet_stdout quiet;
  for (auto _ : state) {
    const double t0 = thread_cpu_seconds();
    play_through_player(buffer);
    const double t1 = thread_cpu_seconds();
    decode_alone(buffer);
    const double t2 = thread_cpu_seconds();
    a += t1 - t0;
    b += t2 - t1;
  }
  state.counters["a_over_b"] = a / b;
}

BENCHMARK(BM_a_player)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Apply(unpaired);
BENCHMARK(BM_b_ov_read_alone)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Apply(unpaired);
BENCHMARK(BM_ab_paired)->Unit(benchmark::kMillisecond)->MinTime(3.0)->Apply(paired);

}  // namespace

int main(int argc, char** argv) {
  if (!benchmark_init(argc, argv)) return 1;
  std::cout << "song: " << song_frames / 44100 << " s, " << files().bytes.size() / 1024 << " KB\n";
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print("a_over_b", "player/ov_read (a/b)", "at most 1.10");
  benchmark::Shutdown();
  return reporter.exit_code();
}
