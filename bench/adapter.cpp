// The cost of a sink adapter call against a direct virtual call of the same handler work, detached
// and attached, and of decoding a group push against reading its fields by hand. Prints the ratios
// after the usual table.
#include <benchmark/benchmark.h>

#include "RatioReporter.h"

#include <cstring>
#include <string>
#include <vector>

#include "Frame/GroupSysDataCodec.h"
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

const std::vector<BYTE> kPush = {0x00, 0x01, 0xE2, 0x40, 0x01, 0x00, 0x00, 0x00, 0x07, 0x65, 0x00, 0x00, 0x00, 0x00,
                                 0x00, 0x00, 0x03, 0x01, 0x00, 0x00, 0x27, 0x11, 0x00, 0x06, 0x00, 0x0E, '<',  'm',
                                 '/',  '>'};

// The raw work: the same fields read straight from the bytes into plain variables.
void BM_PushFieldsByHand(benchmark::State& state) {
  auto be32 = [](const BYTE* p) { return DWORD(p[0]) << 24 | DWORD(p[1]) << 16 | DWORD(p[2]) << 8 | p[3]; };
  auto be16 = [](const BYTE* p) { return WORD(p[0] << 8 | p[1]); };
  for (auto _ : state) {
    const BYTE* p = kPush.data();
    benchmark::DoNotOptimize(p);
    if (kPush.size() < 26 || p[17] != 1) continue;
    DWORD code = be32(p), seq = be32(p + 5), time = be32(p + 9), info = be32(p + 13), sender = be32(p + 18);
    WORD length = be16(p + 22), type = be16(p + 24);
    std::vector<BYTE> body(p + 26, p + kPush.size());
    benchmark::DoNotOptimize(code + seq + time + info + sender + length + type + p[4]);
    benchmark::DoNotOptimize(body.data());
  }
}
BENCHMARK(BM_PushFieldsByHand);

void BM_PushDecode(benchmark::State& state) {
  kw::ComPtr<IKwBuffer> packet;
  Util::Data::CreateKwBuffer(packet.put());
  packet->SetData(kPush.data(), DWORD(kPush.size()));
  for (auto _ : state) {
    kw::ComPtr<ICmdCodec> codec;
    CreateGroupSysDataCodec(codec.put());
    kw::ComPtr<IKwData> record;
    codec->DecodeBuffer(packet.get(), record.put(), nullptr);
    WORD type = 0;
    record->GetWord(u"GM_wType", &type);
    benchmark::DoNotOptimize(type);
  }
}
BENCHMARK(BM_PushDecode);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksWithRatios(argc, argv, [](RatioReporter& r) {
    r.Ratio("detached adapter / direct virtual call", "BM_AdapterDetached", "BM_DirectVirtualCall");
    r.Ratio("attached adapter / direct virtual call", "BM_AdapterAttached", "BM_DirectVirtualCall");
    r.Ratio("push decode / fields read by hand", "BM_PushDecode", "BM_PushFieldsByHand");
  });
}
