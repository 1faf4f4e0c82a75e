// The UI event-listener helper with 10 and 10,000 watched elements: closing each watched element
// (the helper forgets it) must cost the same per element whatever the count, and an event raised on
// an element (the framework calling the helper's event adapter, the adapter's perf records, the
// helper finding the element's handler and calling it) is set against a call of one std::function
// per element, with perf records off and on. Prints the ratios after the usual table.
#include <benchmark/benchmark.h>

#include "RatioReporter.h"

#include <functional>
#include <utility>
#include <vector>

#include "Frame/VuEventListenerHelper.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/Perf.h"
#include "kw/plinth/Platform.h"
#include "kw/vu/VuHost.h"

namespace {

constexpr DWORD kClick = 0x1003;

class COwner {
 public:
  HRESULT OnClick(IKwData*) {
    ++clicks;
    return S_OK;
  }
  size_t clicks = 0;
  CVuEventListenerHelper<COwner> events{this};
};

std::vector<kw::ComPtr<IVuElement>> Elements(size_t n) {
  std::vector<kw::ComPtr<IVuElement>> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out.push_back(kw::vu::CreateElement(IVuButton::iid, u"b"));
  return out;
}

void BM_CloseWatchedElement(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    kw::ResetPlatform();
    auto owner = std::make_unique<COwner>();
    auto elements = Elements(n);
    for (auto& e : elements) owner->events.AddListener(e.get(), kClick, &COwner::OnClick);
    state.ResumeTiming();
    for (auto& e : elements) e->Close();
    state.PauseTiming();
    elements.clear();
    owner.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(BM_CloseWatchedElement)->Arg(10)->Arg(10000)->MinTime(0.5);

// An event raised on one of n watched elements, through the framework: the element's listeners,
// the helper's event adapter and its lookup, to the owner's handler. Arg 1: perf records on (1) or
// off (0).
void BM_RaisedEvent(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  kw::ResetPlatform();
  kw::Perfs().SetRecording(state.range(1) != 0);
  COwner owner;
  auto elements = Elements(n);
  for (auto& e : elements) owner.events.AddListener(e.get(), kClick, &COwner::OnClick);
  size_t i = 0;
  DWORD raised = 0;
  for (auto _ : state) {
    IVuElement* e = elements[i].get();
    if (++i == n) i = 0;
    benchmark::DoNotOptimize(kw::vu::RaiseEvent(e, kClick, nullptr));
    if ((++raised & 0xFFF) == 0) {
      state.PauseTiming();
      kw::Perfs().Clear();
      state.ResumeTiming();
    }
  }
  if (owner.clicks != raised) state.SkipWithError("an event did not reach its handler");
  for (auto& e : elements) e->Close();
  kw::Perfs().Clear();
  kw::Perfs().SetRecording(true);
}
BENCHMARK(BM_RaisedEvent)->ArgsProduct({{10, 10000}, {0, 1}});

// The floor: one std::function per element, the element's called.
void BM_FunctionCall(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  size_t clicks = 0;
  std::vector<std::function<HRESULT(IKwData*)>> handlers;
  handlers.reserve(n);
  for (size_t k = 0; k < n; ++k) handlers.emplace_back([&clicks](IKwData*) {
    ++clicks;
    return S_OK;
  });
  size_t i = 0;
  for (auto _ : state) {
    auto& f = handlers[i];
    if (++i == n) i = 0;
    benchmark::DoNotOptimize(f);
    benchmark::DoNotOptimize(f(nullptr));
  }
  benchmark::DoNotOptimize(clicks);
}
BENCHMARK(BM_FunctionCall)->Arg(10)->Arg(10000);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksWithRatios(argc, argv, [](RatioReporter& r) {
    r.PerItem("closing a watched element: per element at 10000 / at 10", "BM_CloseWatchedElement", 10, 10000, 1.5);
    r.Ratio("raised event, perf records off / std::function, 10 elements", "BM_RaisedEvent/10/0", "BM_FunctionCall/10",
            10);
    r.Ratio("raised event, perf records off / std::function, 10000 elements", "BM_RaisedEvent/10000/0",
            "BM_FunctionCall/10000");
    r.Ratio("raised event, perf records off: per event at 10000 / at 10", "BM_RaisedEvent/10000/0",
            "BM_RaisedEvent/10/0", 1.5);
    r.Ratio("raised event, perf records on / std::function, 10 elements", "BM_RaisedEvent/10/1", "BM_FunctionCall/10");
    r.Ratio("raised event, perf records on / std::function, 10000 elements", "BM_RaisedEvent/10000/1",
            "BM_FunctionCall/10000");
  });
}
