// The text box parsing and laying out a text (no drawing; no delay and no
// page limit, so neither the reveal nor full pages gate the run) against
// the floor of measuring the same words with the font's text width alone.
//   (a) one parse step over the whole text, queued as one line;
//   (b) text_width over the text's words, split beforehand.
// Paired runs print a/b (target at most 2); the parse over lengths of 10 KB
// to 1 MB shows whether it grows linearly.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <lua.hpp>
#include <memory>
#include <string>
#include <vector>

#include "lui/context.h"
#include "lui/element_textbox.h"
#include "lui/font.h"
#include "lui/ui_table.h"
#include "paired_ratio.h"
#include "screen.h"
#include "util/rngen.h"

namespace {

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Words of 1 to 12 letters, some with punctuation, each ended by a blank.
std::vector<std::string> make_words(size_t bytes) {
  rngen rn;
  rn.seed(7);
  std::vector<std::string> words;
  size_t total = 0;
  while (total < bytes) {
    std::string w;
    const int letters = 1 + static_cast<int>(rn.uniform() * 12);
    for (int i = 0; i < letters; ++i) w += static_cast<char>('a' + static_cast<int>(rn.uniform() * 26));
    const double p = rn.uniform();
    if (p < 0.1)
      w += ',';
    else if (p < 0.15)
      w += '.';
    w += ' ';
    total += w.size();
    words.push_back(w);
  }
  return words;
}

std::string join(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) text += w;
  return text;
}

struct scene {
  lua_State* L = nullptr;
  std::unique_ptr<lui::context> ctx;
  lui::element_textbox* box = nullptr;
  ref<lui::element> keep;

  scene() {
    L = luaL_newstate();
    luaL_openlibs(L);
    lui::register_functions(L, "ui");
    ctx = std::make_unique<lui::context>();
    ctx->init(L, "bench_dt", {800, 600, 0});
    // Built in place of the factory, with the font the factory cannot name.
    keep = ref<lui::element>(new lui::element_textbox);
    box = static_cast<lui::element_textbox*>(keep.get());
    box->bind(ctx.get(), "t", {640, 480, 0});
    box->text_scale = {16, 16, 0};
    box->default_delay = 0;
    box->page_lines = -1;
    box->reset();
    ref<lui::font> f(new lui::font);
    f->pixelsize = 1;
    for (int code = 32; code < 127; ++code) {
      lui::font::glyph g;
      g.advance = 0.4 + (code % 5) * 0.1;
      f->define_glyph(static_cast<unsigned char>(code), g);
    }
    box->font = f;
  }
  ~scene() {
    keep.release();
    ctx.reset();
    lua_close(L);
  }
  // Parses and lays out the whole text; the seconds it took.
  double parse(const std::string& text) {
    box->control({{"type", "reset"}});
    box->queue.push_back(text);
    const double t0 = now();
    box->parse_step(0.02);
    const double t1 = now();
    if (!box->queue.empty()) std::fprintf(stderr, "bench_textbox: the text was not parsed in one step\n");
    return t1 - t0;
  }
};

double measure(const lui::font& f, const std::vector<std::string>& words) {
  const rpos scale{16, 16, 0};
  double sum = 0;
  for (const std::string& w : words) sum += f.text_width(scale, w);
  return sum;
}

void BM_parse(benchmark::State& state) {
  scene s;
  const std::string text = join(make_words(static_cast<size_t>(state.range(0))));
  for (auto _ : state) state.SetIterationTime(s.parse(text));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
  state.SetComplexityN(state.range(0));
}

void BM_measure_words(benchmark::State& state) {
  scene s;
  const std::vector<std::string> words = make_words(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(measure(*s.box->font, words));
  state.SetComplexityN(state.range(0));
}

// Paired: the two sides alternate over the same 100 KB of words.
void BM_paired(benchmark::State& state) {
  scene s;
  const std::vector<std::string> words = make_words(100000);
  const std::string text = join(words);
  double a = 0, b = 0;
  for (auto _ : state) {
    a += s.parse(text);
    const double t0 = now();
    benchmark::DoNotOptimize(measure(*s.box->font, words));
    b += now() - t0;
  }
  state.counters["parse_over_measure"] = a / b;
}

BENCHMARK(BM_parse)->RangeMultiplier(10)->Range(10000, 1000000)->UseManualTime()->Complexity(benchmark::oN)->Apply(unpaired);
BENCHMARK(BM_measure_words)->RangeMultiplier(10)->Range(10000, 1000000)->Complexity(benchmark::oN)->Apply(unpaired);
BENCHMARK(BM_paired)->Unit(benchmark::kMillisecond)->Apply(paired);

}  // namespace

int main(int argc, char** argv) {
  if (!benchmark_init(argc, argv)) return 1;
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print("parse_over_measure", "text box parse and layout of 100 KB / text width of its words (a/b)",
                 "at most 2");
  benchmark::Shutdown();
  return reporter.exit_code();
}
