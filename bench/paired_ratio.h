#pragma once
// Paired benchmark runs. A paired benchmark times both sides alternately in
// one loop, so that a busy spell of a shared machine falls on both alike,
// and sets the ratio of their times as a counter. Registered with
// ->Apply(paired), it runs `paired_runs` times; the reporter keeps each run's
// ratio and prints their median and spread (lowest to highest).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <iostream>
#include <map>
#include <string>
#include <vector>

constexpr int paired_runs = 9;

// A quick run, asked for with --quick (the benchmarks' tests run so): every
// benchmark runs a handful of iterations, at most twice, to show that it
// starts, passes its own checks and ends. Its figures mean nothing. A
// benchmark takes part when it is registered with ->Apply(paired), or with
// ->Apply(unpaired), or, when it fixes its iterations, ->Apply(counted).
// A benchmark may also make a smaller scene (quick_run::active()).
namespace quick_run {

enum class kind { paired, unpaired, counted };
struct registration {
  benchmark::internal::Benchmark* benchmark;
  kind how;
};
// Filled while the benchmarks register, before main runs.
inline std::vector<registration>& registered() {
  static std::vector<registration> list;
  return list;
}
// Long enough for the first iteration of each, short enough for a test.
constexpr double min_time = 0.01;
// Set by benchmark_init: a benchmark whose scene takes long to make may make
// a smaller one.
inline bool& active() {
  static bool on = false;
  return on;
}

}  // namespace quick_run

inline void paired(benchmark::internal::Benchmark* b) {
  b->Repetitions(paired_runs);
  quick_run::registered().push_back({b, quick_run::kind::paired});
}
inline void unpaired(benchmark::internal::Benchmark* b) {
  quick_run::registered().push_back({b, quick_run::kind::unpaired});
}
inline void counted(benchmark::internal::Benchmark* b) {
  quick_run::registered().push_back({b, quick_run::kind::counted});
}

// Takes the benchmark's own switch --quick out of the arguments, then hands
// the rest to Google Benchmark; false when an argument is not understood.
inline bool benchmark_init(int& argc, char** argv) {
  bool quick = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--quick")
      quick = true;
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  quick_run::active() = quick;
  if (quick) {
    std::cout << "quick run: a handful of iterations of each benchmark; no figure below is a measurement\n";
    for (const quick_run::registration& r : quick_run::registered()) {
      if (r.how == quick_run::kind::counted) {
        r.benchmark->Repetitions(1);
        continue;
      }
      r.benchmark->MinTime(quick_run::min_time);
      if (r.how == quick_run::kind::paired) r.benchmark->Repetitions(2);
    }
  }
  benchmark::Initialize(&argc, argv);
  return !benchmark::ReportUnrecognizedArguments(argc, argv);
}

// One stretch of a paired run: `times` calls of a, then as many of b, each
// side timed on the wall clock (a GL driver draws on threads of its own) and
// added to its total.
template <typename A, typename B>
void time_stretch(int times, A&& a, B&& b, double& a_seconds, double& b_seconds) {
  using clock = std::chrono::steady_clock;
  const clock::time_point t0 = clock::now();
  for (int i = 0; i < times; ++i) a();
  const clock::time_point t1 = clock::now();
  for (int i = 0; i < times; ++i) b();
  const clock::time_point t2 = clock::now();
  a_seconds += std::chrono::duration<double>(t1 - t0).count();
  b_seconds += std::chrono::duration<double>(t2 - t1).count();
}

struct ratio_summary {
  double median = 0, low = 0, high = 0;
  size_t count = 0;
};

inline ratio_summary summarize(std::vector<double> ratios) {
  ratio_summary s;
  if (ratios.empty()) return s;
  std::sort(ratios.begin(), ratios.end());
  const size_t n = ratios.size();
  s.median = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
  s.low = ratios.front();
  s.high = ratios.back();
  s.count = n;
  return s;
}

// "<label>: median <r> of <n> paired runs, spread <low> to <high> (target <target>)";
// a share of real time also shows as 1/x. Nothing when there were no runs
// (the benchmark was filtered out). An empty target prints none.
inline void print_ratio(const ratio_summary& s, const std::string& label, const std::string& target,
                        bool as_share = false) {
  if (!s.count) return;
  auto show = [&](double r) {
    std::cout << r;
    if (as_share && r > 0) std::cout << " (1/" << 1 / r << ")";
  };
  std::cout << label << ": median ";
  show(s.median);
  std::cout << " of " << s.count << " paired runs, spread ";
  show(s.low);
  std::cout << " to ";
  show(s.high);
  if (!target.empty()) std::cout << " (target " << target << ")";
  std::cout << "\n";
}

// Shows each repeated benchmark by its aggregates only and keeps the
// counters of its runs, one value a run, by counter and benchmark.
class ratio_reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown;
    for (const Run& run : runs) {
      if (run.error_occurred) failed_ = true;
      // A run that failed has no aggregate to show it: it shows itself.
      if (run.run_type == Run::RT_Iteration && run.repetitions > 1 && !run.error_occurred) {
        std::string name = run.run_name.function_name;
        if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
        for (const auto& [counter, value] : run.counters) ratios_[counter][name].push_back(value);
      } else {
        shown.push_back(run);
      }
    }
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
  }

  // Whether a benchmark stopped with an error, as one that found its
  // scene or its result wrong does: the program then exits with 1.
  int exit_code() const { return failed_ ? 1 : 0; }

  // The counter's runs; when several benchmarks report a counter of that
  // name, each gets its own line, named.
  void print(const std::string& counter, const std::string& label, const std::string& target,
             bool as_share = false) const {
    auto found = ratios_.find(counter);
    if (found == ratios_.end()) return;
    for (const auto& [name, values] : found->second)
      print_ratio(summarize(values), found->second.size() > 1 ? label + " [" + name + "]" : label, target, as_share);
  }

 private:
  std::map<std::string, std::map<std::string, std::vector<double>>> ratios_;
  bool failed_ = false;
};
