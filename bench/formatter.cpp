// The typed formatter (Windows wide printf semantics) against snprintf and {fmt} of the same
// pattern widened to UTF-16, for a log-line pattern with a text, two numbers and a float, and for
// integers alone; and a whole log line (KW_LOG_FORMAT: formatting and the log store; masking a
// secret is the caller's, Frame/LogMask.h) against its own formatting. Prints the ratios after the usual table.
#include <benchmark/benchmark.h>

#include "RatioReporter.h"

#include <fmt/format.h>

#include <cstdio>
#include <string>

#include "Frame/KwLog.h"

#include "kw/plinth/FmtArg.h"
#include "kw/plinth/KwString.h"
#include "kw/plinth/Log.h"

namespace {

// Built once at namespace scope, so no timed loop pays for making the string. It holds the same
// characters as the std::string used by the snprintf and {fmt} loops.
const CKwStringW kText(u"CGroupPanelLogic");

void BM_SnprintfLine(benchmark::State& state) {
  const std::string text = "CGroupPanelLogic";
  DWORD n = 0;
  for (auto _ : state) {
    char buf[256];
    // len becomes the end of the range copied below, and snprintf returns the full length even
    // when it truncates, so a changed pattern must still fit buf. With n = 3 the text is
    // "[CGroupPanelLogic] group 5004 took 0.750 s, -12%".
    const int len = std::snprintf(buf, sizeof buf, "[%s] group %u took %.3f s, %d%%", text.c_str(), 5001u + (n & 7),
                                  0.25 * (n & 3), -12);
    // Copies each char into one char16_t, which is a correct widening only while the text is
    // ASCII.
    std::u16string out(buf, buf + len);
    benchmark::DoNotOptimize(out.data());
    ++n;
  }
}
BENCHMARK(BM_SnprintfLine);

void BM_FmtLine(benchmark::State& state) {
  const std::string text = "CGroupPanelLogic";
  DWORD n = 0;
  for (auto _ : state) {
    fmt::memory_buffer buf;
    fmt::format_to(std::back_inserter(buf), "[{}] group {} took {:.3f} s, {}%", text, 5001u + (n & 7), 0.25 * (n & 3),
                   -12);
    // The buffer has no terminating null, so the end of the text comes from size().
    std::u16string out(buf.data(), buf.data() + buf.size());
    benchmark::DoNotOptimize(out.data());
    ++n;
  }
}
BENCHMARK(BM_FmtLine);

// The same line written to the log: formatted and stored.
void BM_LogLine(benchmark::State& state) {
  DWORD n = 0;
  for (auto _ : state) {
    KW_LOG_FORMAT(u"CGroupPanelLogic::Bench", LogLevel::Info, LogTag::Tessel, u"[%s] group %lu took %.3f s, %d%%",
                  kText, DWORD{5001u + (n & 7)}, 0.25 * (n & 3), -12);
    // Every 4096 lines the stored ones are dropped with the clock stopped: the store stays
    // bounded, and the cost of pausing is spread over many iterations.
    if ((++n & 0xFFF) == 0) {
      state.PauseTiming();
      kw::Logs().Clear();
      state.ResumeTiming();
    }
  }
  // Drops the lines left since the last clear, up to 4095, so they don't stay in memory for the
  // benchmarks that run next.
  kw::Logs().Clear();
}
BENCHMARK(BM_LogLine);

void BM_TypedFormatterLine(benchmark::State& state) {
  DWORD n = 0;
  for (auto _ : state) {
    // A named local, so the argument array is still alive while FormatInto reads it through
    // data().
    const auto args = kw::TagArgs(kText, DWORD{5001u + (n & 7)}, 0.25 * (n & 3), -12);
    // A new string on each pass, so growing it is timed here just as the other loops time building
    // theirs.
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
    // n = 1 gives "5002:-1:9E3779B1". The middle number cycles from 0 down to -255, so its length
    // varies between one and four characters.
    const int len = std::snprintf(buf, sizeof buf, "%u:%d:%08X", 5001u + n, -int(n & 0xFF), n * 2654435761u);
    std::u16string out(buf, buf + len);
    benchmark::DoNotOptimize(out.data());
    ++n;
  }
}
BENCHMARK(BM_SnprintfNumbers);

void BM_FmtNumbers(benchmark::State& state) {
  DWORD n = 0;
  for (auto _ : state) {
    fmt::memory_buffer buf;
    fmt::format_to(std::back_inserter(buf), "{}:{}:{:08X}", 5001u + n, -int(n & 0xFF), n * 2654435761u);
    std::u16string out(buf.data(), buf.data() + buf.size());
    benchmark::DoNotOptimize(out.data());
    ++n;
  }
}
BENCHMARK(BM_FmtNumbers);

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
    r.Ratio("typed formatter / {fmt}, log line with a float", "BM_TypedFormatterLine", "BM_FmtLine");
    r.Ratio("typed formatter / {fmt}, integers", "BM_TypedFormatterNumbers", "BM_FmtNumbers");
    // Both sides format the same pattern and arguments, so what lies above 1 is what logging adds.
    r.Ratio("log line (KW_LOG_FORMAT) / its own formatting", "BM_LogLine", "BM_TypedFormatterLine", 1.5);
  });
}
