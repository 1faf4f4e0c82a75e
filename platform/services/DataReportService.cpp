/*
 * Packs report records into bytes and journals them as hex. SubmitReport has the caller's codec
 * pack a record, then journals either the packed bytes or a refusal, depending on the result last
 * set by SetDataReportSubmitResult. The Fire functions and CodeDataReport go the other way: they
 * walk the component sinks and call those that answer the wanted interface. The preset result is
 * one value for the whole process, and the reset hook puts it back to S_OK and maps the service
 * again.
 */
#include "kw/services/DataReport.h"

#include <cstdio>
#include <string>

#include "kw/basalt/DataReportCodec.h"
#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/CmdCodec.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/Platform.h"
#include "kw/services/DataReportEvent.h"

namespace kw {
namespace {

// Held outside the service class, so a result set once applies to every service object until it is
// changed or reset.
HRESULT g_submitResult = S_OK;

// Two uppercase digits per byte, high half first, so the bytes 0x0A 0xFF give "0AFF". A null
// buffer, a failed getter and an empty buffer all give the same empty text.
std::string Hex(IKwBuffer* buffer) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  if (!buffer) return text;
  BYTE* data = nullptr;
  DWORD length = 0;
  if (FAILED(buffer->GetData(&data)) || FAILED(buffer->GetLength(&length)) || !data) return text;
  for (DWORD i = 0; i < length; ++i) {
    text.push_back(digits[data[i] >> 4]);
    text.push_back(digits[data[i] & 0x0F]);
  }
  return text;
}

std::string Code(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

class CDataReportService : public HostObject<IDataReport> {
 public:
  HRESULT SubmitReport(DWORD reportType, IKwData* record, IUnknown* codec) override {
    if (!record || !codec) return E_INVALIDARG;
    ComPtr<ICmdCodec> packer;
    if (FAILED(codec->QueryInterface(ICmdCodec::iid, packer.put_void())) || !packer) return E_NOINTERFACE;
    ComPtr<IKwBuffer> packed;
    // Packing comes before the preset result is looked at, so a codec's own failure wins over a
    // preset refusal and leaves no journal entry.
    const HRESULT hr = packer->CodeKwData(record, packed.put());
    if (FAILED(hr)) return hr;
    if (FAILED(g_submitResult)) {
      JournalAppend("report.refused", std::to_string(reportType) + " " + Code(g_submitResult));
      return g_submitResult;
    }
    JournalAppend("report.submit", std::to_string(reportType) + " " + Hex(packed.get()));
    return g_submitResult;
  }
};

void Reset() {
  g_submitResult = S_OK;
  RegisterDataReportService();
}

const bool registered = [] {
  RegisterDataReportService();
  RegisterResetHook(Reset);
  return true;
}();

template <class I, class Call>
size_t ForEachSink(Call&& call) {
  size_t count = 0;
  for (const auto& sink : GetComponentSinks(I::iid)) {
    ComPtr<I> typed;
    if (!sink || FAILED(sink->QueryInterface(I::iid, typed.put_void())) || !typed) continue;
    call(typed.get());
    ++count;
  }
  return count;
}

}  // namespace

void RegisterDataReportService() {
  MapService(IDataReport::iid, [](REFIID riid, void** ppv) {
    auto service = MakeObject<CDataReportService>();
    if (!service) return E_OUTOFMEMORY;
    return service->QueryInterface(riid, ppv);
  });
}

void SetDataReportSubmitResult(HRESULT result) { g_submitResult = result; }

size_t FireDataReportPreReport(DWORD value) {
  return ForEachSink<IKwDataReportEvent>([&](IKwDataReportEvent* sink) { sink->OnPreReport(value); });
}

size_t FireDataReportStrategy(BOOL success, IKwData* strategy) {
  return ForEachSink<IKwDataReportEvent>(
      [&](IKwDataReportEvent* sink) { sink->OnDownloadStrategyFinish(success, strategy); });
}

// Keeps its own count because ForEachSink also counts codecs whose CodecTLV failed. A codec that
// succeeds but gives no bytes is still counted, and is journaled as "none".
size_t CodeDataReport(DWORD reportId, IKwData* record) {
  size_t coded = 0;
  ForEachSink<IKwDataReportCodec>([&](IKwDataReportCodec* codec) {
    ComPtr<IKwBuffer> entries;
    if (FAILED(codec->CodecTLV(reportId, record, entries.put()))) return;
    const std::string hex = Hex(entries.get());
    JournalAppend("report.code", std::to_string(reportId) + " " + (hex.empty() ? std::string("none") : hex));
    ++coded;
  });
  return coded;
}

}  // namespace kw
