// Mixer speed, in one run:
//   (a) aurex_mixer::mix of 20 playing voices (different rates, pans and a
//       volume change every buffer, so the gains are always ramping) for 60 s
//       of 44100 Hz stereo, in device buffers of 1024 frames
//   (b) a plain loop that adds 20 16-bit stereo streams with saturation into
//       the same buffers
// Prints a's CPU time as a share of the audio's duration (target at most
// 1/500) and a/b (target at most 3), measured in paired runs.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "aurex_mixer.h"
#include "paired_ratio.h"

namespace {

constexpr int voice_count = 20;
constexpr int buffer_frames = 1024;
constexpr long seconds = 60;
constexpr long total_frames = seconds * 44100;
constexpr long buffers = (total_frames + buffer_frames - 1) / buffer_frames;
constexpr int source_frames = 5 * 44100;

double thread_cpu_seconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

std::vector<int16_t> tone(int frames, double frequency, double amplitude) {
  std::vector<int16_t> d(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i)
    d[static_cast<size_t>(i)] = static_cast<int16_t>(amplitude * std::sin(2 * M_PI * frequency * i / 44100.0));
  return d;
}

// 20 looping voices of 5 s samples at rates 0.6 to 1.55 and pans 0 to 0.95.
struct voice_scene {
  aurex_mixer mixer;
  std::vector<ref<aurex_voice>> voices;
  std::vector<int16_t> buffer = std::vector<int16_t>(2 * buffer_frames);
  long buffer_index = 0;

  voice_scene() {
    mixer.init(voice_count);
    for (int i = 0; i < voice_count; ++i) {
      ref<sample> s(new sample);
      s->data = tone(source_frames, 110.0 * (1 + i % 7), 4000 + 500 * i);
      s->loop = true;
      s->loop_start = 0;
      s->loop_end = source_frames;
      ref<aurex_voice> v = mixer.allocate_voice();
      v->set_sample(s);
      v->set_params(false, 0.6f + 0.05f * i, 0.5f, 0.05f * i);
      v->ready();
      voices.push_back(v);
    }
  }
  void mix_one() {
    // The main thread's side of a frame: every voice gets a new volume.
    for (int i = 0; i < voice_count; ++i)
      voices[static_cast<size_t>(i)]->set_volume(0.4f + 0.3f * static_cast<float>((buffer_index + i) % 3));
    std::fill(buffer.begin(), buffer.end(), 0);
    mixer.mix(buffer.data(), buffer_frames);
    ++buffer_index;
  }
};

// 20 stereo 16-bit streams of 5 s each, read one after the other.
struct plain_streams {
  std::vector<std::vector<int16_t>> streams;
  std::vector<int16_t> buffer = std::vector<int16_t>(2 * buffer_frames);
  long at = 0;

  plain_streams() {
    for (int i = 0; i < voice_count; ++i) {
      std::vector<int16_t> mono = tone(source_frames, 110.0 * (1 + i % 7), 4000 + 500 * i);
      std::vector<int16_t> stereo(2 * mono.size());
      for (size_t f = 0; f < mono.size(); ++f) stereo[2 * f] = stereo[2 * f + 1] = mono[f];
      streams.push_back(stereo);
    }
  }
  void mix_one() {
    std::fill(buffer.begin(), buffer.end(), 0);
    if (at + buffer_frames > source_frames) at = 0;
    int16_t* out = buffer.data();
    for (const std::vector<int16_t>& stream : streams) {
      const int16_t* in = stream.data() + 2 * at;
      for (int i = 0; i < 2 * buffer_frames; ++i) {
        const int32_t v = out[i] + in[i];
        out[i] = static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
      }
    }
    at += buffer_frames;
  }
};

void BM_a_mixer_60s(benchmark::State& state) {
  voice_scene scene;
  for (auto _ : state) {
    for (long b = 0; b < buffers; ++b) scene.mix_one();
    benchmark::DoNotOptimize(scene.buffer.data());
  }
}

void BM_b_plain_loop_60s(benchmark::State& state) {
  plain_streams plain;
  for (auto _ : state) {
    for (long b = 0; b < buffers; ++b) plain.mix_one();
    benchmark::DoNotOptimize(plain.buffer.data());
  }
}

// Paired: the two sides alternate every 64 buffers, each stretch timed in
// thread CPU time, so that a busy spell of a shared machine falls on both.
void BM_ab_paired(benchmark::State& state) {
  voice_scene scene;
  plain_streams plain;
  double a = 0, b = 0;
  long runs = 0;
  for (auto _ : state) {
    for (long done = 0; done < buffers; done += 64) {
      const long n = std::min<long>(64, buffers - done);
      const double t0 = thread_cpu_seconds();
      for (long i = 0; i < n; ++i) scene.mix_one();
      const double t1 = thread_cpu_seconds();
      for (long i = 0; i < n; ++i) plain.mix_one();
      const double t2 = thread_cpu_seconds();
      benchmark::DoNotOptimize(scene.buffer.data());
      benchmark::DoNotOptimize(plain.buffer.data());
      a += t1 - t0;
      b += t2 - t1;
    }
    ++runs;
  }
  state.counters["a_over_b"] = a / b;
  state.counters["a_share_of_audio"] = a / static_cast<double>(runs) / static_cast<double>(seconds);
}

BENCHMARK(BM_a_mixer_60s)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_b_plain_loop_60s)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ab_paired)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Apply(paired);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print("a_share_of_audio", "mixer CPU time / audio duration", "at most 1/500", true);
  reporter.print("a_over_b", "mixer / plain loop (a/b)", "at most 3");
  benchmark::Shutdown();
  return 0;
}
