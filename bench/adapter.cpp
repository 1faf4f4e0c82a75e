// The cost of a sink adapter call against a direct virtual call of the same handler work, detached
// (no handler: the call returns at once), attached (the handler runs inside its perf records) and
// attached with perf records off (the recorder keeps nothing). Prints the ratios after the usual
// table.
#include <benchmark/benchmark.h>

#include "RatioReporter.h"


#include "Frame/SinkAdapters.h"
#include "kw/com/ComObject.h"
#include "kw/plinth/Perf.h"
#include "kw/plinth/Platform.h"

namespace {

class CBenchOwner {
 public:
  CSinkHolder<CKwTimerCallback<CBenchOwner>> m_timer{this};
  HRESULT OnTimer(DWORD id) {
    sum += id;
    return S_OK;
  }
  DWORD sum = 0;
};

// The same work, reached by a plain virtual call.
class CDirectTimer : public kw::HostObject<IKwTimerCallback> {
 public:
  HRESULT OnTimer(DWORD id) override {
    sum += id;
    return S_OK;
  }
  DWORD sum = 0;
};

// The perf store keeps every record; emptied now and then so that a long run measures calls, not
// a growing vector.
void TrimPerfStore(benchmark::State& state, DWORD i) {
  if ((i & 0xFFF) == 0) {
    state.PauseTiming();
    kw::Perfs().Clear();
    state.ResumeTiming();
  }
}

void BM_DirectVirtualCall(benchmark::State& state) {
  auto direct = kw::MakeObject<CDirectTimer>();
  IKwTimerCallback* p = direct.get();
  DWORD i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(p->OnTimer(++i));
  }
}
BENCHMARK(BM_DirectVirtualCall);

void BM_AdapterDetached(benchmark::State& state) {
  CBenchOwner owner;  // no handler set: the call returns at the first check
  IKwTimerCallback* p = owner.m_timer.GetInterface();
  DWORD i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(p->OnTimer(++i));
  }
}
BENCHMARK(BM_AdapterDetached);

void BM_AdapterAttached(benchmark::State& state) {
  CBenchOwner owner;
  owner.m_timer->SetOnTimer(&CBenchOwner::OnTimer);
  IKwTimerCallback* p = owner.m_timer.GetInterface();
  DWORD i = 0;
  for (auto _ : state) {
    TrimPerfStore(state, i);
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(p->OnTimer(++i));
  }
  kw::Perfs().Clear();
}
BENCHMARK(BM_AdapterAttached);

void BM_AdapterAttachedRecordsOff(benchmark::State& state) {
  kw::Perfs().Clear();
  kw::Perfs().SetRecording(false);
  CBenchOwner owner;
  owner.m_timer->SetOnTimer(&CBenchOwner::OnTimer);
  IKwTimerCallback* p = owner.m_timer.GetInterface();
  DWORD i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(p->OnTimer(++i));
  }
  if (kw::Perfs().Size() != 0) state.SkipWithError("a record was kept with records off");
  kw::Perfs().SetRecording(true);
}
BENCHMARK(BM_AdapterAttachedRecordsOff);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksWithRatios(argc, argv, [](RatioReporter& r) {
    r.Ratio("detached adapter / direct virtual call", "BM_AdapterDetached", "BM_DirectVirtualCall", 2);
    r.Ratio("attached adapter / direct virtual call", "BM_AdapterAttached", "BM_DirectVirtualCall", 50);
    r.Ratio("attached adapter, perf records off / direct virtual call", "BM_AdapterAttachedRecordsOff",
            "BM_DirectVirtualCall", 10);
  });
}
