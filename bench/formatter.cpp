// The typed formatter (Windows wide printf semantics) against snprintf of the same pattern widened
// to UTF-16, for a log-line pattern with a text, two numbers and a float, and for integers alone.
// ({fmt} is not on this machine, so snprintf is the only floor.) Prints the ratios after the usual
// table.
#include <benchmark/benchmark.h>

#include "RatioReporter.h"

#include <cstdio>
#include <string>

#include "kw/plinth/FmtArg.h"
#include "kw/plinth/KwString.h"

namespace {

const CKwStringW kText(u"CGroupPanelLogic");

void BM_SnprintfLine(benchmark::State& state) {
  const std::string text = "CGroupPanelLogic";
  DWORD n = 0;
  for (auto _ : state) {
    char buf[256];
    const int len = std::snprintf(buf, sizeof buf, "[%s] group %u took %.3f s, %d%%", text.c_str(), 5001u + (n & 7),
                                  0.25 * (n & 3), -12);
    std::u16string out(buf, buf + len);
    benchmark::DoNotOptimize(out.data());
    ++n;
  }
}
BENCHMARK(BM_SnprintfLine);

void BM_TypedFormatterLine(benchmark::State& state) {
  DWORD n = 0;
  for (auto _ : state) {
    const auto args = kw::TagArgs(kText, DWORD{5001u + (n & 7)}, 0.25 * (n & 3), -12);
    std::u16string out;
    kw::FormatInto(out, u"[%s] group %lu took %.3f s, %d%%", kw::FmtArgs(args.data(), args.size()));
    benchmark::DoNotOptimize(out.data());
    ++n;
  }
}
BENCHMARK(BM_TypedFormatterLine);

void BM_SnprintfNumbers(benchmark::State& state) {
  DWORD n = 0;
  for (auto _ : state) {
    char buf[128];
    const int len = std::snprintf(buf, sizeof buf, "%u:%d:%08X", 5001u + n, -int(n & 0xFF), n * 2654435761u);
    std::u16string out(buf, buf + len);
    benchmark::DoNotOptimize(out.data());
    ++n;
  }
}
BENCHMARK(BM_SnprintfNumbers);

void BM_TypedFormatterNumbers(benchmark::State& state) {
  DWORD n = 0;
  for (auto _ : state) {
    const auto args = kw::TagArgs(DWORD{5001u + n}, -int(n & 0xFF), DWORD{n * 2654435761u});
    std::u16string out;
    kw::FormatInto(out, u"%lu:%d:%08X", kw::FmtArgs(args.data(), args.size()));
    benchmark::DoNotOptimize(out.data());
    ++n;
  }
}
BENCHMARK(BM_TypedFormatterNumbers);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksWithRatios(argc, argv, [](RatioReporter& r) {
    r.Ratio("typed formatter / snprintf, log line with a float", "BM_TypedFormatterLine", "BM_SnprintfLine", 1.5);
    r.Ratio("typed formatter / snprintf, integers", "BM_TypedFormatterNumbers", "BM_SnprintfNumbers", 1.5);
  });
}
