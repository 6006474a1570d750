#pragma once
// Paired benchmark runs: a benchmark runs both sides alternately and reports
// their ratio as a counter; this reporter keeps the counters of the repeated
// runs' aggregates (median, min) so main can print them with their target.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <string>
#include <vector>

inline double minimum(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

class ratio_reporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs)
      if (run.run_type == Run::RT_Aggregate)
        for (const auto& [counter, value] : run.counters) ratios_[counter][run.aggregate_name] = value;
  }
  // 0 when the counter was not reported (its benchmark was filtered out).
  double ratio(const std::string& counter, const std::string& statistic) const {
    auto found = ratios_.find(counter);
    if (found == ratios_.end() || !found->second.count(statistic)) return 0;
    return found->second.at(statistic);
  }

  // One line per aggregate: "<label>, median of 5 paired runs: <r> (target <target>)";
  // a share also shows as 1/x.
  void print(const std::string& counter, const std::string& label, const std::string& target,
             bool as_share = false) const {
    for (const char* statistic : {"median", "min"}) {
      const double r = ratio(counter, statistic);
      if (!r) continue;
      std::cout << label << ", " << statistic << " of 5 paired runs: " << r;
      if (as_share) std::cout << " (1/" << 1 / r << ")";
      std::cout << " (target " << target << ")\n";
    }
  }

 private:
  std::map<std::string, std::map<std::string, double>> ratios_;
};
