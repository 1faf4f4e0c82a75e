// The download queue of the file center with many distinct URLs: queue them all, ask for each one
// whether it is queued (and for as many that are not), then let every download end. Every download
// ends with a transport error, so no reply body is saved: this is the center's own work (cache
// check, queue, log lines, sink calls), not the file system's. Each step must cost the same per URL
// however long the queue is, so the time per URL at 100,000 URLs over the time per URL at 10 is
// printed after the usual table (about 1 when nothing grows with the queue), beside the center's
// cost over the bare container work (a deque and a hash set) for the same URLs.
#include <benchmark/benchmark.h>

#include "RatioReporter.h"

#include <deque>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "Misc/DownloadFileCenter.h"
#include "kw/com/ComObject.h"
#include "kw/plinth/HttpTransports.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Platform.h"

namespace {

using Answer = kw::http::ScriptedTransport::Answer;

class CountingSink : public kw::HostObject<IFileDownloadSink> {
 public:
  HRESULT OnFileDownloadSucc(BSTR, BSTR, BOOL, DWORD, IUnknown*) override {
    ++ended;
    return S_OK;
  }
  HRESULT OnFileDownloadFailed(BSTR, DWORD, DWORD, IUnknown*) override {
    ++ended;
    return S_OK;
  }
  size_t ended = 0;
};

std::vector<std::u16string> Urls(size_t n, const char16_t* path) {
  std::vector<std::u16string> urls;
  urls.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    std::u16string url = u"http://pics.example/";
    url += path;
    for (char c : std::to_string(i)) url += static_cast<char16_t>(c);
    urls.push_back(std::move(url));
  }
  return urls;
}

void BM_CenterQueueCheckComplete(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const auto queued = Urls(n, u"q/");
  const auto absent = Urls(n, u"absent/");
  for (auto _ : state) {
    state.PauseTiming();
    kw::ResetPlatform();
    auto net = std::make_shared<kw::http::ScriptedTransport>();
    // Every download ends at once without a reply, so nothing is written to disk.
    net->SetDefaultAnswer(Answer::Error());
    kw::http::SetTransport(net);
    auto sink = kw::MakeObject<CountingSink>();
    state.ResumeTiming();

    CDownloadFileCenter center(u"GlobalSysTemp:\\bench");
    for (const auto& url : queued) center.DownloadFile(url.c_str(), FALSE, FALSE, sink.get(), nullptr);
    size_t members = 0;
    for (const auto& url : queued) members += center.IsInDownloadQueue(url.c_str()) ? 1 : 0;
    for (const auto& url : absent) members += center.IsInDownloadQueue(url.c_str()) ? 1 : 0;
    kw::Scheduler::RunUntilQuiet(4 * n + 16);

    if (members != n || sink->ended != n || center.GetWaitingCount() != 0) {
      state.SkipWithError("the center lost or invented items");
      break;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(BM_CenterQueueCheckComplete)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

// The bare container work for the same URLs: append, look up, pop.
void BM_RawQueueCheckPop(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const auto queued = Urls(n, u"q/");
  const auto absent = Urls(n, u"absent/");
  for (auto _ : state) {
    std::deque<std::u16string> fifo;
    std::unordered_set<std::u16string> members;
    for (const auto& url : queued) {
      if (members.count(url)) continue;
      fifo.push_back(url);
      members.insert(url);
    }
    size_t found = 0;
    for (const auto& url : queued) found += members.count(url);
    for (const auto& url : absent) found += members.count(url);
    while (!fifo.empty()) {
      members.erase(fifo.front());
      fifo.pop_front();
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(BM_RawQueueCheckPop)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksWithRatios(argc, argv, [](RatioReporter& r) {
    for (const char* n : {"10", "1000", "100000"}) {
      const std::string what = std::string("queue and drain / raw containers, ") + n + " URLs";
      r.Ratio(what.c_str(), std::string("BM_CenterQueueCheckComplete/") + n, std::string("BM_RawQueueCheckPop/") + n, 5);
    }
    r.PerItem("center: per URL at 100000 / per URL at 10", "BM_CenterQueueCheckComplete", 10, 100000, 1.5);
    r.PerItem("raw containers: per URL at 100000 / per URL at 10", "BM_RawQueueCheckPop", 10, 100000);
  });
}
