// The download queue of the file center with many distinct URLs: queue them all, ask for each one
// whether it is queued (and for as many that are not), then let every download end.
// - Answered 404 without a body: no reply body is saved and no file is touched, so this is the
//   center's own work (cache check, queue, log lines, sink calls) against the bare container work
//   (a deque and a hash set) for the same URLs; the time per URL must also stay the same from 10 to
//   100,000 URLs.
// - The 404 path's log lines and cache check alone, against the same containers (no goal: it shows
//   the share of the 404 budget that work takes).
// - Answered 200 with a 4 KB body: each body lands in the cache folder, against a floor that does
//   the same containers and writes the same bytes to a temporary file renamed into a folder.
#include <benchmark/benchmark.h>

#include "RatioReporter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "Frame/KwLog.h"
#include "Frame/LogMask.h"
#include "Misc/DownloadFileCenter.h"
#include "kw/com/ComObject.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/HttpTransports.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Platform.h"

namespace {

using Answer = kw::http::ScriptedTransport::Answer;

class CountingSink : public kw::HostObject<IFileDownloadSink> {
 public:
  HRESULT OnFileDownloadSucc(BSTR, BSTR, BOOL, DWORD, IUnknown*) override {
    ++ended;
    ++saved;
    return S_OK;
  }
  HRESULT OnFileDownloadFailed(BSTR, DWORD, DWORD, IUnknown*) override {
    ++ended;
    return S_OK;
  }
  size_t ended = 0;
  size_t saved = 0;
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

void CenterQueueCheckComplete(benchmark::State& state, const Answer& answer, bool saves) {
  const size_t n = static_cast<size_t>(state.range(0));
  const auto queued = Urls(n, u"q/");
  const auto absent = Urls(n, u"absent/");
  for (auto _ : state) {
    state.PauseTiming();
    kw::ResetPlatform();
    // The platform's own folder exists before any module runs (the stand-in makes it at first use).
    kw::FileRoot();
    auto net = std::make_shared<kw::http::ScriptedTransport>();
    net->SetDefaultAnswer(answer);
    kw::http::SetTransport(net);
    auto sink = kw::MakeObject<CountingSink>();
    state.ResumeTiming();

    CDownloadFileCenter center(u"GlobalSysTemp:\\bench");
    for (const auto& url : queued) center.DownloadFile(url.c_str(), FALSE, FALSE, sink.get(), nullptr);
    size_t members = 0;
    for (const auto& url : queued) members += center.IsInDownloadQueue(url.c_str()) ? 1 : 0;
    for (const auto& url : absent) members += center.IsInDownloadQueue(url.c_str()) ? 1 : 0;
    kw::Scheduler::RunUntilQuiet(4 * n + 16);

    if (members != n || sink->ended != n || sink->saved != (saves ? n : 0) || center.GetWaitingCount() != 0) {
      state.SkipWithError("the center lost or invented items");
      break;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

const std::string& Body() {
  static const std::string body(4096, 'x');
  return body;
}

// Every download ends with a 404 that brings no body.
void BM_CenterQueueCheckComplete(benchmark::State& state) {
  CenterQueueCheckComplete(state, Answer::Status(404), false);
}
BENCHMARK(BM_CenterQueueCheckComplete)
    ->Arg(10)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

// Every download brings the same 4 KB body, saved into the cache folder.
void BM_CenterDownloadSave(benchmark::State& state) { CenterQueueCheckComplete(state, Answer::Ok(Body()), true); }
BENCHMARK(BM_CenterDownloadSave)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// What the 404 path cannot leave out, alone: per URL its seven log lines (the same texts, four with
// the URL masked) and its cache check (the URL's cache name and one file check), with no queue, no
// downloader and no sink. Set against the same containers, it shows how much of the 404 goal's
// budget the path's own required work takes.
void BM_LogLinesAndCacheCheck(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const auto queued = Urls(n, u"q/");
  const DWORD status = 404;
  const DWORD code = 0;
  for (auto _ : state) {
    state.PauseTiming();
    kw::ResetPlatform();
    kw::FileRoot();
    state.ResumeTiming();

    CDownloadFileCenter center(u"GlobalSysTemp:\\bench");
    size_t cached = 0;
    for (const auto& url : queued) {
      const std::u16string_view address = url;
      KW_LOG_FORMAT(u"CDownloadFileCenter::DownloadFile", LogLevel::Info, LogTag::Tessel,
                    u"CDownloadFileCenter::DownloadFile(%s)", MaskSecretsForLog(address));
      cached += center.IsFileCached(url.c_str()) ? 1 : 0;
      KW_LOG_FORMAT(u"CDownloadFileCenter::Add2DownloadQueue", LogLevel::Info, LogTag::Tessel,
                    u"CDownloadFileCenter::Add2DownloadQueue(%s)", MaskSecretsForLog(address));
      KW_LOG_TEXT(u"CDownloadFileCenter::CheckDownloadQueue", LogLevel::Info, LogTag::Tessel,
                  u"CDownloadFileCenter::CheckDownloadQueue");
      KW_LOG_FORMAT(u"CDownloadFileCenter::IsInDownloadQueue", LogLevel::Info, LogTag::Tessel,
                    u"URL[%s] is already in queue", MaskSecretsForLog(address));
      KW_LOG_FORMAT(u"CDownloadFileCenter::OnDownloadComplete", LogLevel::Info, LogTag::Tessel,
                    u"CDownloadFileCenter::OnDownloadComplete. status=%lu ; errcode=%lu", status, code);
      KW_LOG_TEXT(u"CDownloadFileCenter::CheckDownloadQueue", LogLevel::Info, LogTag::Tessel,
                  u"CDownloadFileCenter::CheckDownloadQueue");
      KW_LOG_FORMAT(u"CDownloadFileCenter::CheckDownloadQueue", LogLevel::Info, LogTag::Tessel,
                    u"Start download File.URL[%s]", MaskSecretsForLog(address));
    }
    if (cached != 0) {
      state.SkipWithError("a URL was found cached");
      break;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(BM_LogLinesAndCacheCheck)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(0.5);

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

// The same containers, and each body written to a temporary file that is renamed into a folder.
void BM_RawQueueWriteRename(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  const auto queued = Urls(n, u"q/");
  const std::filesystem::path folder = std::filesystem::path(kw::FileRoot()) / "bench-floor";
  const std::string& body = Body();
  for (auto _ : state) {
    // Fresh folders, as the center gets a fresh root each time.
    state.PauseTiming();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "temp");
    std::filesystem::create_directories(folder / "cache");
    state.ResumeTiming();
    std::deque<std::u16string> fifo;
    std::unordered_set<std::u16string> members;
    for (const auto& url : queued) {
      if (members.count(url)) continue;
      fifo.push_back(url);
      members.insert(url);
    }
    size_t i = 0;
    while (!fifo.empty()) {
      const std::string temp = (folder / "temp" / (std::to_string(i) + ".tmp")).string();
      const std::string target = (folder / "cache" / std::to_string(i++)).string();
      const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd < 0 || ::write(fd, body.data(), body.size()) != static_cast<ssize_t>(body.size())) {
        state.SkipWithError("cannot write");
        break;
      }
      ::close(fd);
      std::rename(temp.c_str(), target.c_str());
      members.erase(fifo.front());
      fifo.pop_front();
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(BM_RawQueueWriteRename)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksWithRatios(argc, argv, [](RatioReporter& r) {
    for (const char* n : {"10", "1000", "100000"}) {
      const std::string what = std::string("404 queue and drain / raw containers, ") + n + " URLs";
      r.Ratio(what.c_str(), std::string("BM_CenterQueueCheckComplete/") + n, std::string("BM_RawQueueCheckPop/") + n, 5);
    }
    for (const char* n : {"10", "1000", "100000"}) {
      const std::string what =
          std::string("404 path's log lines and cache check alone / raw containers, ") + n + " URLs";
      r.Ratio(what.c_str(), std::string("BM_LogLinesAndCacheCheck/") + n, std::string("BM_RawQueueCheckPop/") + n);
    }
    r.Ratio("4 KB downloads saved / containers, write and rename, 1000 URLs", "BM_CenterDownloadSave/1000",
            "BM_RawQueueWriteRename/1000", 1.5);
    r.PerItem("center: per URL at 100000 / per URL at 10", "BM_CenterQueueCheckComplete", 10, 100000, 1.5);
    r.PerItem("raw containers: per URL at 100000 / per URL at 10", "BM_RawQueueCheckPop", 10, 100000);
  });
}
