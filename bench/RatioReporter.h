// The console reporter of the benchmark programs, which also prints the ratios each program is
// about (the module's cost against the raw cost of the same work) once every benchmark has run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kw/plinth/Platform.h"

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::function<void(RatioReporter&)> ratios) : ratios_(std::move(ratios)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && r.iterations > 0 && !r.error_occurred)
        times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    ratios_(*this);
  }

  // Time of benchmark a over time of benchmark b; nothing when either did not run.
  void Ratio(const char* what, const std::string& a, const std::string& b) {
    auto x = times_.find(a), y = times_.find(b);
    if (x == times_.end() || y == times_.end() || y->second <= 0) return;
    std::printf("ratio %-52s %8.2f\n", what, x->second / y->second);
  }
  // Time per item of name/<large> over time per item of name/<small>.
  void PerItem(const char* what, const std::string& name, int small, int large) {
    auto s = times_.find(name + "/" + std::to_string(small)), l = times_.find(name + "/" + std::to_string(large));
    if (s == times_.end() || l == times_.end() || s->second <= 0) return;
    std::printf("ratio %-52s %8.2f\n", what, (l->second / large) / (s->second / small));
  }

 private:
  std::function<void(RatioReporter&)> ratios_;
  std::map<std::string, double> times_;
};

// main() of a benchmark program: runs the benchmarks on a fresh platform, then prints the ratios.
inline int RunBenchmarksWithRatios(int argc, char** argv, std::function<void(RatioReporter&)> ratios) {
  kw::ResetPlatform();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(std::move(ratios));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  kw::ResetPlatform();
  return 0;
}
