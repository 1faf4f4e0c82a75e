// The reporter of the benchmark programs: the usual console or JSON output (--benchmark_format),
// followed by the ratios each program is about (the module's cost against the raw cost of the same
// work, its floor) once every benchmark has run. A ratio is taken between medians: of the
// repetitions a program runs by default (interleaved in random order, so that a slow moment of the
// machine does not land on one side only), or of the median aggregates when only aggregates are
// reported (--benchmark_report_aggregates_only).
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "kw/plinth/Platform.h"

class RatioReporter : public benchmark::BenchmarkReporter {
 public:
  RatioReporter(bool json, bool color, std::function<void(RatioReporter&)> ratios)
      : json_(json), ratios_(std::move(ratios)) {
    if (json)
      display_ = std::make_unique<benchmark::JSONReporter>();
    else
      display_ = std::make_unique<benchmark::ConsoleReporter>(
          color ? benchmark::ConsoleReporter::OO_ColorTabular : benchmark::ConsoleReporter::OO_Tabular);
  }

  bool ReportContext(const Context& context) override {
    display_->SetOutputStream(&GetOutputStream());
    display_->SetErrorStream(&GetErrorStream());
    return display_->ReportContext(context);
  }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const double seconds = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
      // Named by function and arguments only, whatever run options a benchmark sets.
      const std::string name = r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args);
      if (r.run_type == Run::RT_Iteration && r.iterations > 0)
        samples_[name].push_back(seconds);
      else if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        medians_[name] = seconds;
    }
    display_->ReportRuns(runs);
  }
  void Finalize() override {
    ratios_(*this);
    if (json_) {
      // The JSON reporter's own end, with the ratios as one more member of the top-level object.
      std::ostream& out = GetOutputStream();
      out << "\n  ],\n  \"ratios\": [";
      for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& l = lines_[i];
        out << (i ? "," : "") << "\n    {\"name\": \"" << l.what << "\"";
        if (l.unit.empty())
          out << ", \"tessel_seconds\": " << l.tessel << ", \"floor_seconds\": " << l.floor << ", \"ratio\": " << l.ratio;
        else
          out << ", \"value\": " << l.ratio << ", \"unit\": \"" << l.unit << "\"";
        if (l.goal) out << ", \"goal\": " << *l.goal << ", \"reached\": " << (l.ratio <= *l.goal ? "true" : "false");
        out << "}";
      }
      out << "\n  ]\n}\n";
    } else {
      display_->Finalize();
      for (const Line& l : lines_) {
        char text[256];
        if (l.unit.empty())
          std::snprintf(text, sizeof text, "ratio %-56s %9.2f   (%s / %s)%s\n", l.what.c_str(), l.ratio,
                        Duration(l.tessel).c_str(), Duration(l.floor).c_str(), Goal(l).c_str());
        else
          std::snprintf(text, sizeof text, "value %-56s %9.1f %s%s\n", l.what.c_str(), l.ratio, l.unit.c_str(),
                        Goal(l).c_str());
        GetOutputStream() << text;
      }
    }
    GetOutputStream().flush();
  }

  // The median time of benchmark a over that of benchmark b; nothing when either did not run.
  void Ratio(const char* what, const std::string& a, const std::string& b, std::optional<double> goal = {}) {
    const auto x = Median(a), y = Median(b);
    if (!x || !y || *y <= 0) return;
    lines_.push_back({what, *x, *y, *x / *y, goal, {}});
  }
  // Time per item of name/<large> over time per item of name/<small> (1 when nothing grows).
  void PerItem(const char* what, const std::string& name, int small, int large, std::optional<double> goal = {}) {
    const auto s = Median(name + "/" + std::to_string(small)), l = Median(name + "/" + std::to_string(large));
    if (!s || !l || *s <= 0) return;
    lines_.push_back({what, *l / large, *s / small, (*l / large) / (*s / small), goal, {}});
  }
  // A measured amount that is not a time (bytes per record, say), with its goal.
  void Value(const char* what, double value, const char* unit, std::optional<double> goal = {}) {
    lines_.push_back({what, value, 1, value, goal, unit});
  }
  // The median time of one benchmark in seconds.
  std::optional<double> Median(const std::string& name) const {
    if (auto m = medians_.find(name); m != medians_.end()) return m->second;
    auto it = samples_.find(name);
    if (it == samples_.end() || it->second.empty()) return std::nullopt;
    std::vector<double> v = it->second;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }

 private:
  struct Line {
    std::string what;
    double tessel, floor, ratio;
    std::optional<double> goal;
    std::string unit;  // empty for a ratio of times
  };

  static std::string Duration(double seconds) {
    char text[32];
    if (seconds >= 1e-3)
      std::snprintf(text, sizeof text, "%.3f ms", seconds * 1e3);
    else if (seconds >= 1e-6)
      std::snprintf(text, sizeof text, "%.3f us", seconds * 1e6);
    else
      std::snprintf(text, sizeof text, "%.2f ns", seconds * 1e9);
    return text;
  }
  static std::string Goal(const Line& l) {
    if (!l.goal) return "";
    char text[64];
    std::snprintf(text, sizeof text, "  goal <= %.2f: %s", *l.goal, l.ratio <= *l.goal ? "reached" : "NOT reached");
    return text;
  }

  const bool json_;
  std::function<void(RatioReporter&)> ratios_;
  std::unique_ptr<benchmark::BenchmarkReporter> display_;
  std::map<std::string, std::vector<double>> samples_;
  std::map<std::string, double> medians_;
  std::vector<Line> lines_;
};

// main() of a benchmark program: runs the benchmarks on a fresh platform, then prints the ratios.
// Unless told otherwise it runs 5 repetitions of each benchmark, interleaved in random order.
inline int RunBenchmarksWithRatios(int argc, char** argv, std::function<void(RatioReporter&)> ratios) {
  std::vector<char*> args(argv, argv + argc);
  bool json = false, repetitions = false, interleaving = false;
  bool color = isatty(STDOUT_FILENO) != 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--benchmark_format=json") json = true;
    if (a.rfind("--benchmark_color=", 0) == 0) {
      const std::string v = a.substr(18);
      color = v == "true" || v == "yes" || v == "1" || (v == "auto" && color);
    }
    if (a.rfind("--benchmark_repetitions", 0) == 0) repetitions = true;
    if (a.rfind("--benchmark_enable_random_interleaving", 0) == 0) interleaving = true;
  }
  static char kRepetitions[] = "--benchmark_repetitions=5";
  static char kInterleaving[] = "--benchmark_enable_random_interleaving=true";
  if (!repetitions) args.push_back(kRepetitions);
  if (!interleaving) args.push_back(kInterleaving);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);

  kw::ResetPlatform();
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  RatioReporter reporter(json, color, std::move(ratios));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  kw::ResetPlatform();
  return 0;
}
