// The scenario host playing a scenario of many download commands (each URL queued with a sink, then
// the loop runs every download to its end, all from a fixture folder that has none of them). The
// time per download command must be the same at 1,000 and at 10,000 commands; the ratio of the two
// is printed after the usual table (about 1 when nothing grows with the scenario).
#include <benchmark/benchmark.h>

#include "RatioReporter.h"

#include <filesystem>
#include <string>

#include "Scenario.h"

namespace {

std::string DownloadScenario(size_t urls) {
  std::string text = "dl-enable\nload\ndl-fixtures empty-fixtures\ndl-center center \"GlobalSysTemp:\\\\many\"\ndl-sink s\n";
  for (size_t i = 0; i < urls; ++i) text += "dl-download center http://127.0.0.1/u" + std::to_string(i) + " s\n";
  return text + "dl-run\n";
}

void BM_HostDownloadCommands(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const std::string text = DownloadScenario(n);
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tessel-bench-host";
  std::filesystem::create_directories(folder / "empty-fixtures");
  for (auto _ : state) {
    const host::ScenarioResult r = host::RunScenarioText(text, "bench.scn", folder, TESSEL_MODULE_PATH);
    if (!r.ran) {
      state.SkipWithError(r.error.c_str());
      break;
    }
    benchmark::DoNotOptimize(r.transcript.size());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(BM_HostDownloadCommands)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksWithRatios(argc, argv, [](RatioReporter& r) {
    r.PerItem("host: per download command at 10000 / at 1000", "BM_HostDownloadCommands", 1000, 10000, 1.5);
  });
}
