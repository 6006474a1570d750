// Glob archive speed against bare zlib, in one run:
//   (a) fileglob::read of every entry    vs (b) uncompress of the same blocks in memory
//   (c) fileglob::create of the files    vs (d) compress of the same contents in memory
// over about 64 MB of mixed content (text, smooth image-like bytes, random
// bytes) made once in a mkdtemp folder. Prints the ratios a/b and c/d at the
// end, measured in paired runs (see BM_ab_paired).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "paired_ratio.h"
#include "quiet_stdout.h"
#include "util/fileglob.h"

namespace {

struct corpus {
  std::string dir;
  std::vector<std::string> names;
  std::vector<std::vector<char>> contents;
  std::vector<std::vector<char>> blocks;  // as stored: size word + zlib stream
  size_t total = 0, largest = 0;
};

std::vector<char> text_content(size_t n, std::mt19937& rng) {
  static const char* words[] = {"the ",      "marrow ", "vale ",     "lies ",   "beyond ", "a ",    "river ",
                                "of ",       "glass; ", "lanterns ", "hum ",    "while ",  "old ",  "gates\n",
                                "function ", "local ",  "end\n",     "return ", "= ",      "nil, ", "1234 "};
  std::vector<char> out;
  out.reserve(n);
  while (out.size() < n) {
    const char* w = words[rng() % (sizeof words / sizeof *words)];
    for (const char* p = w; *p && out.size() < n; ++p) out.push_back(*p);
  }
  return out;
}

// RGBA rows of smooth gradients with a little noise, like a photo or a texture.
std::vector<char> image_content(size_t n, std::mt19937& rng) {
  std::vector<char> out(n);
  const size_t width = 1024;
  for (size_t i = 0; i < n; ++i) {
    const size_t pixel = i / 4, x = pixel % width, y = pixel / width, c = i % 4;
    double v = 128 + 60 * std::sin(x * 0.013 + c) + 50 * std::cos(y * 0.021 + x * 0.002) + (rng() % 5);
    out[i] = c == 3 ? char(255) : static_cast<char>(static_cast<int>(v) & 0xff);
  }
  return out;
}

std::vector<char> random_content(size_t n, std::mt19937& rng) {
  std::vector<char> out(n);
  for (auto& c : out) c = static_cast<char>(rng() & 0xff);
  return out;
}

void write_file(const std::string& path, const std::vector<char>& content) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
}

corpus& data() {
  static corpus c = [] {
    corpus c;
    char tmpl[] = "/tmp/bench_fileglob_XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    c.dir = tmpl;
    std::mt19937 rng(2024);
    // 8 files of each kind, 2 MB to 3.4 MB: about 64 MB in all; one of
    // each in a quick run.
    const int files = quick_run::active() ? 3 : 24;
    for (int i = 0; i < files; ++i) {
      const size_t n = (2 << 20) + size_t(i % 8) * (200 << 10);
      std::vector<char> content;
      std::string name;
      switch (i % 3) {
        case 0:
          content = text_content(n, rng);
          name = "game/script" + std::to_string(i) + ".lua";
          break;
        case 1:
          content = image_content(n, rng);
          name = "data/image" + std::to_string(i) + ".raw";
          break;
        default:
          content = random_content(n, rng);
          name = "music/song" + std::to_string(i) + ".ogg";
          break;
      }
      write_file(c.dir + "/" + name, content);
      c.total += content.size();
      c.largest = std::max(c.largest, content.size());
      c.names.push_back(name);
      c.contents.push_back(std::move(content));
    }
    const auto old_cwd = std::filesystem::current_path();
    std::filesystem::current_path(c.dir);
    {
      quiet_stdout quiet;
      if (fileglob::create("bench.glob", c.names) != 0) std::abort();
    }
    std::filesystem::current_path(old_cwd);
    for (const auto& content : c.contents) {
      std::vector<char> block;
      if (fileglob::compress_block(block, content) != 0) std::abort();
      c.blocks.push_back(std::move(block));
    }
    return c;
  }();
  return c;
}

struct remove_corpus_at_exit {
  ~remove_corpus_at_exit() {
    std::error_code ignored;
    if (!data().dir.empty()) std::filesystem::remove_all(data().dir, ignored);
  }
};

// (a) every entry through fileglob::read, into one buffer the caller keeps.
void BM_a_fileglob_read(benchmark::State& state) {
  corpus& c = data();
  fileglob glob;
  if (glob.open(c.dir + "/bench.glob", false) != 0) std::abort();
  std::vector<char> out;
  for (auto _ : state) {
    for (const auto& name : c.names) {
      if (glob.read(out, name) != 0) std::abort();
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.total));
}

// (b) zlib's uncompress of the same blocks, already in memory.
void BM_b_zlib_uncompress(benchmark::State& state) {
  corpus& c = data();
  std::vector<char> out(c.largest);
  for (auto _ : state) {
    for (const auto& block : c.blocks) {
      uLongf len = out.size();
      if (uncompress(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(block.data() + 4),
                     block.size() - 4) != Z_OK)
        std::abort();
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.total));
}

// (c) packing the files with fileglob::create.
void BM_c_fileglob_create(benchmark::State& state) {
  corpus& c = data();
  const auto old_cwd = std::filesystem::current_path();
  std::filesystem::current_path(c.dir);
  {
    quiet_stdout quiet;
    for (auto _ : state) {
      if (fileglob::create("packed.glob", c.names) != 0) std::abort();
    }
  }
  std::filesystem::current_path(old_cwd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.total));
}

// (d) zlib's compress of the same contents, already in memory.
void BM_d_zlib_compress(benchmark::State& state) {
  corpus& c = data();
  std::vector<char> out(compressBound(c.largest));
  for (auto _ : state) {
    for (const auto& content : c.contents) {
      uLongf len = out.size();
      if (compress(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(content.data()),
                   content.size()) != Z_OK)
        std::abort();
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c.total));
}

// Paired runs: the two sides alternate file by file inside one loop (for c,
// each file is packed into an archive of its own), each call timed on its own, so that a busy spell of
// a shared machine falls on both sides alike. Their counters are the ratios.
void BM_ab_paired(benchmark::State& state) {
  corpus& c = data();
  fileglob glob;
  if (glob.open(c.dir + "/bench.glob", false) != 0) std::abort();
  std::vector<char> out, raw(c.largest);
  double a = 0, b = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < c.names.size(); ++i) {
      auto t0 = std::chrono::steady_clock::now();
      if (glob.read(out, c.names[i]) != 0) std::abort();
      auto t1 = std::chrono::steady_clock::now();
      uLongf len = raw.size();
      if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &len, reinterpret_cast<const Bytef*>(c.blocks[i].data() + 4),
                     c.blocks[i].size() - 4) != Z_OK)
        std::abort();
      auto t2 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(out.data());
      benchmark::DoNotOptimize(raw.data());
      a += std::chrono::duration<double>(t1 - t0).count();
      b += std::chrono::duration<double>(t2 - t1).count();
    }
  }
  state.counters["a_over_b"] = a / b;
}

void BM_cd_paired(benchmark::State& state) {
  corpus& c = data();
  const auto old_cwd = std::filesystem::current_path();
  std::filesystem::current_path(c.dir);
  std::vector<char> raw(compressBound(c.largest));
  double cc = 0, d = 0;
  {
    quiet_stdout quiet;
    for (auto _ : state) {
      for (size_t i = 0; i < c.names.size(); ++i) {
        auto t0 = std::chrono::steady_clock::now();
        if (fileglob::create("packed.glob", {c.names[i]}) != 0) std::abort();
        auto t1 = std::chrono::steady_clock::now();
        uLongf len = raw.size();
        if (compress(reinterpret_cast<Bytef*>(raw.data()), &len, reinterpret_cast<const Bytef*>(c.contents[i].data()),
                     c.contents[i].size()) != Z_OK)
          std::abort();
        auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(raw.data());
        cc += std::chrono::duration<double>(t1 - t0).count();
        d += std::chrono::duration<double>(t2 - t1).count();
      }
    }
  }
  std::filesystem::current_path(old_cwd);
  state.counters["c_over_d"] = cc / d;
}

// The four on their own, for the absolute figures, then the paired runs; the
// ratios printed at the end come from the paired runs.
BENCHMARK(BM_a_fileglob_read)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Apply(unpaired);
BENCHMARK(BM_b_zlib_uncompress)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Apply(unpaired);
BENCHMARK(BM_c_fileglob_create)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Apply(unpaired);
BENCHMARK(BM_d_zlib_compress)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Apply(unpaired);
BENCHMARK(BM_ab_paired)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Apply(paired);
BENCHMARK(BM_cd_paired)->Unit(benchmark::kMillisecond)->MinTime(4.0)->Apply(paired);

}  // namespace

int main(int argc, char** argv) {
  if (!benchmark_init(argc, argv)) return 1;
  remove_corpus_at_exit cleanup;
  std::cout << "corpus: " << data().names.size() << " files, " << data().total / (1 << 20) << " MB\n";
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print("a_over_b", "read/uncompress (a/b)", "at most 1.10");
  reporter.print("c_over_d", "create/compress (c/d)", "at most 1.10");
  benchmark::Shutdown();
  return reporter.exit_code();
}
