// Decoding a 30-byte group push with the group codec into its record, against reading the same
// fields from the bytes by hand into the same record (the same ten keys, the same values, the body
// copied once) built in standard containers, and against reading them into plain variables. Prints
// the ratios after the usual table.
#include <benchmark/benchmark.h>

#include "RatioReporter.h"

#include <string>
#include <utility>
#include <vector>

#include "Frame/GroupSysDataCodec.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/KwBuffer.h"
#include "kw/plinth/KwData.h"

namespace {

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

// The same fields by hand into the same record: key and value, in standard containers.
struct Field {
  std::u16string key;
  DWORD number = 0;
  std::vector<BYTE> bytes;
};

void BM_PushRecordByHand(benchmark::State& state) {
  auto be32 = [](const BYTE* at) { return DWORD(at[0]) << 24 | DWORD(at[1]) << 16 | DWORD(at[2]) << 8 | at[3]; };
  auto be16 = [](const BYTE* at) { return WORD(at[0] << 8 | at[1]); };
  for (auto _ : state) {
    const BYTE* p = kPush.data();
    benchmark::DoNotOptimize(p);
    if (kPush.size() < 26 || p[17] != 1) continue;
    std::vector<Field> record;
    record.reserve(10);
    record.push_back({u"CS_GROUP_dwGroupCode", be32(p), {}});
    record.push_back({u"CS_GROUP_cGroupType", p[4], {}});
    record.push_back({u"CS_GROUP_dwMsgSeq", be32(p + 5), {}});
    record.push_back({u"CS_GROUP_dwMsgTime", be32(p + 9), {}});
    record.push_back({u"CS_GROUP_dwGroupInfoSeq", be32(p + 13), {}});
    record.push_back({u"CS_GROUP_cVer", p[17], {}});
    record.push_back({u"CS_GROUP_dwSendUin", be32(p + 18), {}});
    record.push_back({u"CS_GROUP_wWebToClientLen", be16(p + 22), {}});
    record.push_back({u"GM_wType", be16(p + 24), {}});
    record.push_back({u"GM_bufXml", 0, std::vector<BYTE>(p + 26, p + kPush.size())});
    WORD type = 0;
    for (const Field& f : record)
      if (f.key == u"GM_wType") type = static_cast<WORD>(f.number);
    benchmark::DoNotOptimize(type);
    benchmark::DoNotOptimize(record);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PushRecordByHand);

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
    r.Ratio("push decode / the same record built by hand", "BM_PushDecode", "BM_PushRecordByHand", 2);
    r.Ratio("push decode / fields read by hand", "BM_PushDecode", "BM_PushFieldsByHand");
  });
}
