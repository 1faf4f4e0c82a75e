// The UI event-listener helper with 10 and 10,000 watched elements: closing each watched element
// (the helper forgets it) must cost the same per element whatever the count, and a dispatch (the
// event adapter's handler finding the element's handler and calling it) is set against the same
// lookup in a hash table of std::function. Prints the ratios after the usual table.
#include <benchmark/benchmark.h>

#include "RatioReporter.h"

#include <functional>
#include <unordered_map>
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

void BM_HelperDispatch(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  kw::ResetPlatform();
  COwner owner;
  auto elements = Elements(n);
  for (auto& e : elements) owner.events.AddListener(e.get(), kClick, &COwner::OnClick);
  size_t i = 0;
  for (auto _ : state) {
    IVuElement* e = elements[i].get();
    if (++i == n) i = 0;
    owner.events.OnVuEvent(kClick, e, nullptr);
  }
  benchmark::DoNotOptimize(owner.clicks);
  for (auto& e : elements) e->Close();
}
BENCHMARK(BM_HelperDispatch)->Arg(10)->Arg(10000);

// The floor: the same pairs in a hash table of std::function, found and called.
void BM_FunctionDispatch(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  kw::ResetPlatform();
  auto elements = Elements(n);
  struct Hash {
    size_t operator()(const std::pair<DWORD, IUnknown*>& k) const noexcept {
      return std::hash<uintptr_t>{}(reinterpret_cast<uintptr_t>(k.second) ^ (uintptr_t{k.first} * 0x9E3779B97F4A7C15u));
    }
  };
  size_t clicks = 0;
  std::unordered_map<std::pair<DWORD, IUnknown*>, std::function<HRESULT(IKwData*)>, Hash> table;
  for (auto& e : elements) table[{kClick, e.get()}] = [&clicks](IKwData*) {
    ++clicks;
    return S_OK;
  };
  size_t i = 0;
  for (auto _ : state) {
    IUnknown* e = elements[i].get();
    if (++i == n) i = 0;
    benchmark::DoNotOptimize(e);
    auto it = table.find({kClick, e});
    if (it != table.end()) it->second(nullptr);
  }
  benchmark::DoNotOptimize(clicks);
  for (auto& e : elements) e->Close();
}
BENCHMARK(BM_FunctionDispatch)->Arg(10)->Arg(10000);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksWithRatios(argc, argv, [](RatioReporter& r) {
    r.PerItem("closing a watched element: per element at 10000 / at 10", "BM_CloseWatchedElement", 10, 10000, 1.5);
    r.Ratio("dispatch / std::function, 10 elements", "BM_HelperDispatch/10", "BM_FunctionDispatch/10", 3);
    r.Ratio("dispatch / std::function, 10000 elements", "BM_HelperDispatch/10000", "BM_FunctionDispatch/10000", 3);
  });
}
