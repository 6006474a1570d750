// Mixer speed, each path beside its floor in one paired run:
//   vector    aurex_mixer::mix of 20 playing voices (rates 0.6 to 1.55, pans
//             0 to 0.95, a volume change every buffer so that the gains are
//             always ramping, master volume 1.25) on the AVX2 path, 60 s of
//             44100 Hz stereo in device buffers of 1024 frames
//   scalar    the same with the vector unit off (a processor without AVX2)
//   filtered  the same with every voice's low-pass filter on (AVX2)
//   filtered scalar  both: for the record, no target
// against
//   add floor     an AVX2 saturating-add loop of the same 20 tones as stereo
//                 16-bit streams into the same buffers
//   filter floor  the same filter recursion with the voices' coefficients on
//                 the same 20 tones, eight streams side by side in AVX2 lanes,
//                 each result added with saturation into both channels
// Prints each path's CPU time as a share of the audio's duration (target at
// most 1/500), vector / add floor (at most 2) and filtered / filter floor (at
// most 1.5): the medians of the paired runs' ratios, with their spread.
#include <benchmark/benchmark.h>
#include <immintrin.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "aurex_lanes.h"
#include "aurex_mixer.h"
#include "paired_ratio.h"

namespace {

constexpr int voice_count = 20;
constexpr int buffer_frames = 1024;
constexpr long seconds = 60;
constexpr long total_frames = seconds * audio_rate;
constexpr long buffers = (total_frames + buffer_frames - 1) / buffer_frames;
constexpr int source_frames = 5 * audio_rate;
// Lanes of the filter floor: 20 streams in three groups of eight.
constexpr int floor_lanes = 24;

#define AVX2 __attribute__((target("avx2")))

bool has_avx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}

double thread_cpu_seconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

std::vector<int16_t> tone(int voice) {
  std::vector<int16_t> d(static_cast<size_t>(source_frames));
  const double frequency = 110.0 * (1 + voice % 7), amplitude = 4000 + 500 * voice;
  for (int i = 0; i < source_frames; ++i)
    d[static_cast<size_t>(i)] = static_cast<int16_t>(amplitude * std::sin(2 * M_PI * frequency * i / audio_rate));
  return d;
}

// 20 looping voices of 5 s tones.
struct voice_scene {
  aurex_mixer mixer;
  std::vector<ref<aurex_voice>> voices;
  std::vector<int16_t> buffer = std::vector<int16_t>(2 * buffer_frames);
  long buffer_index = 0;
  bool vector;

  voice_scene(bool filtered, bool vector_on) : vector(vector_on) {
    mixer.init(voice_count);
    // The game's master volume at the default sound volume.
    mixer.set_volume(1.25f);
    for (int i = 0; i < voice_count; ++i) {
      ref<sample> s(new sample);
      s->data = tone(i);
      s->loop = true;
      s->loop_start = 0;
      s->loop_end = source_frames;
      ref<aurex_voice> v = mixer.allocate_voice();
      v->set_sample(s);
      v->set_params(false, 0.6f + 0.05f * i, 0.5f, 0.05f * i);
      if (filtered) v->set_filter(true, 1.2f + 0.1f * i, 0.02f * i);
      v->ready();
      voices.push_back(v);
    }
  }
  void mix_one() {
    set_aurex_vector_mix(vector);
    // The main thread's side of a frame: every voice gets a new volume.
    for (int i = 0; i < voice_count; ++i)
      voices[static_cast<size_t>(i)]->set_volume(0.4f + 0.3f * static_cast<float>((buffer_index + i) % 3));
    std::fill(buffer.begin(), buffer.end(), 0);
    mixer.mix(buffer.data(), buffer_frames);
    ++buffer_index;
  }
};

// The 20 tones as stereo streams, added in turn with saturation.
struct add_floor {
  std::vector<std::vector<int16_t>> streams;
  std::vector<int16_t> buffer = std::vector<int16_t>(2 * buffer_frames);
  long at = 0;

  add_floor() {
    for (int i = 0; i < voice_count; ++i) {
      const std::vector<int16_t> mono = tone(i);
      std::vector<int16_t> stereo(2 * mono.size());
      for (size_t f = 0; f < mono.size(); ++f) stereo[2 * f] = stereo[2 * f + 1] = mono[f];
      streams.push_back(stereo);
    }
  }
  AVX2 void mix_one() {
    std::fill(buffer.begin(), buffer.end(), 0);
    if (at + buffer_frames > source_frames) at = 0;
    __m256i* out = reinterpret_cast<__m256i*>(buffer.data());
    for (const std::vector<int16_t>& stream : streams) {
      const __m256i* in = reinterpret_cast<const __m256i*>(stream.data() + 2 * at);
      for (int i = 0; i < 2 * buffer_frames / 16; ++i)
        _mm256_storeu_si256(out + i, _mm256_adds_epi16(_mm256_loadu_si256(out + i), _mm256_loadu_si256(in + i)));
    }
    at += buffer_frames;
  }
};

// The 20 tones through the voices' filter recursion, y = clamp16((a0 x +
// a1 y1 + a2 y2) >> 11), eight streams a register, then each result added
// in turn with saturation into both channels.
struct filter_floor {
  std::vector<std::vector<int16_t>> streams;
  std::vector<int16_t> silence = std::vector<int16_t>(static_cast<size_t>(source_frames), 0);
  alignas(32) int32_t a0[floor_lanes] = {}, feed[floor_lanes] = {}, state[floor_lanes] = {};
  alignas(32) int32_t y[floor_lanes][buffer_frames];
  std::vector<int16_t> buffer = std::vector<int16_t>(2 * buffer_frames);
  long at = 0;

  explicit filter_floor(const std::vector<ref<aurex_voice>>& voices) {
    for (int i = 0; i < voice_count; ++i) {
      streams.push_back(tone(i));
      const aurex_voice& v = *voices[static_cast<size_t>(i)];
      a0[i] = v.filter_a0;
      feed[i] = static_cast<int32_t>((uint32_t(v.filter_a1) & 0xffff) | (uint32_t(v.filter_a2) << 16));
    }
  }
  AVX2 void mix_one() {
    std::fill(buffer.begin(), buffer.end(), 0);
    if (at + buffer_frames > source_frames) at = 0;
    // Each lane's stretch of its stream, asked of the cache first as the
    // mixer does: eight streams read side by side are too short for the
    // processor to see.
    const int16_t* in[floor_lanes];
    for (int lane = 0; lane < floor_lanes; ++lane) {
      in[lane] = (lane < voice_count ? streams[static_cast<size_t>(lane)] : silence).data() + at;
      for (int f = 0; f < buffer_frames; f += 32) __builtin_prefetch(in[lane] + f, 0, 2);
    }
    const __m256i low = _mm256_set1_epi32(-32768), high = _mm256_set1_epi32(32767);
    // A block of each group in turn, so that the groups' recursions overlap.
    for (int f = 0; f < buffer_frames; f += 8)
      for (int g = 0; g < floor_lanes; g += 8) {
        const __m256i input = _mm256_load_si256(reinterpret_cast<const __m256i*>(a0 + g));
        const __m256i coefficients = _mm256_load_si256(reinterpret_cast<const __m256i*>(feed + g));
        __m256i s = _mm256_load_si256(reinterpret_cast<const __m256i*>(state + g));
        __m256i r[8];
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i)
          r[i] = _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in[g + i] + f)));
        transpose8x8_epi32(r);
#pragma GCC unroll 8
        for (int k = 0; k < 8; ++k) {
          const __m256i sum = _mm256_add_epi32(_mm256_mullo_epi32(r[k], input), _mm256_madd_epi16(s, coefficients));
          r[k] = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(sum, 11), low), high);
          s = _mm256_blend_epi16(r[k], _mm256_slli_epi32(s, 16), 0xaa);
        }
        transpose8x8_epi32(r);
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) _mm256_store_si256(reinterpret_cast<__m256i*>(y[g + i] + f), r[i]);
        _mm256_store_si256(reinterpret_cast<__m256i*>(state + g), s);
      }
    __m256i* out = reinterpret_cast<__m256i*>(buffer.data());
    for (int i = 0; i < voice_count; ++i)
      for (int f = 0; f < buffer_frames; f += 8) {
        const __m256i v = _mm256_load_si256(reinterpret_cast<const __m256i*>(y[i] + f));
        const __m256i packed = _mm256_packs_epi32(v, v);
        const __m256i both = _mm256_unpacklo_epi16(packed, packed);
        _mm256_storeu_si256(out + f / 8, _mm256_adds_epi16(_mm256_loadu_si256(out + f / 8), both));
      }
    at += buffer_frames;
  }
};

// The two sides alternate every 64 buffers, each stretch timed in thread
// CPU time, so that a busy spell of a shared machine falls on both.
template <typename A, typename B>
void paired_run(benchmark::State& state, A& a, B& b, const std::string& name) {
  double ta = 0, tb = 0;
  long runs = 0;
  for (auto _ : state) {
    for (long done = 0; done < buffers; done += 64) {
      const long n = std::min<long>(64, buffers - done);
      const double t0 = thread_cpu_seconds();
      for (long i = 0; i < n; ++i) a.mix_one();
      const double t1 = thread_cpu_seconds();
      for (long i = 0; i < n; ++i) b.mix_one();
      const double t2 = thread_cpu_seconds();
      benchmark::DoNotOptimize(a.buffer.data());
      benchmark::DoNotOptimize(b.buffer.data());
      ta += t1 - t0;
      tb += t2 - t1;
    }
    ++runs;
  }
  state.counters[name + "_share"] = ta / static_cast<double>(runs) / static_cast<double>(seconds);
  state.counters[name + "_over_floor"] = ta / tb;
}

void BM_vector(benchmark::State& state) {
  voice_scene scene(false, true);
  add_floor floor;
  paired_run(state, scene, floor, "vector");
}

void BM_scalar(benchmark::State& state) {
  voice_scene scene(false, false);
  add_floor floor;
  paired_run(state, scene, floor, "scalar");
}

void BM_filtered(benchmark::State& state) {
  voice_scene scene(true, true);
  filter_floor floor(scene.voices);
  paired_run(state, scene, floor, "filtered");
}

void BM_filtered_scalar(benchmark::State& state) {
  voice_scene scene(true, false);
  filter_floor floor(scene.voices);
  paired_run(state, scene, floor, "filtered_scalar");
}

BENCHMARK(BM_vector)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Apply(paired);
BENCHMARK(BM_scalar)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Apply(paired);
BENCHMARK(BM_filtered)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Apply(paired);
BENCHMARK(BM_filtered_scalar)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Apply(paired);

}  // namespace

int main(int argc, char** argv) {
  if (!has_avx2()) {
    std::cout << "bench_mixer: the processor has no AVX2, which the floors and the vector path need\n";
    return 0;
  }
  if (!benchmark_init(argc, argv)) return 1;
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print("vector_share", "vector path CPU time / audio duration", "at most 1/500", true);
  reporter.print("scalar_share", "scalar path CPU time / audio duration", "at most 1/500", true);
  reporter.print("filtered_share", "filtered path CPU time / audio duration", "at most 1/500", true);
  reporter.print("filtered_scalar_share", "filtered scalar path CPU time / audio duration", "", true);
  reporter.print("vector_over_floor", "vector path / AVX2 saturating-add loop", "at most 2");
  reporter.print("scalar_over_floor", "scalar path / AVX2 saturating-add loop", "");
  reporter.print("filtered_over_floor", "filtered path / AVX2 filter loop", "at most 1.5");
  reporter.print("filtered_scalar_over_floor", "filtered scalar path / AVX2 filter loop", "");
  benchmark::Shutdown();
  return reporter.exit_code();
}
