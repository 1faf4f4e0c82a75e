/*
 * Keeps one record per report id, made on first request, and lets callers set DWORD values in it.
 * SetDataDWord gets its record through GetDataReportValues, so both work on the same stored
 * records, which live until the reset hook clears the map.
 */
#include "kw/services/DataReportValues.h"

#include <map>
#include <string>

#include "kw/com/ComPtr.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"

namespace {

// Allocated once and never freed, so no destructor runs on it at process exit.
std::map<DWORD, kw::ComPtr<IKwData>>& Records() {
  static auto* records = new std::map<DWORD, kw::ComPtr<IKwData>>();
  return *records;
}

const bool registered = (kw::RegisterResetHook([] { Records().clear(); }), true);

}  // namespace

namespace kw {

HRESULT GetDataReportValues(DWORD reportId, IKwData** record) {
  if (!record) return E_POINTER;
  *record = nullptr;
  // The lookup itself inserts an empty slot for a new id, which is why a failed creation has to
  // erase it again.
  kw::ComPtr<IKwData>& held = Records()[reportId];
  if (!held && !Util::Data::CreateKwData(held.put())) {
    Records().erase(reportId);
    return E_OUTOFMEMORY;
  }
  return held.CopyTo(record);
}

}  // namespace kw

namespace Util::DataReport {

BOOL SetDataDWord(DWORD reportId, LPCWSTR key, DWORD value) {
  if (!key || !*key) return FALSE;
  kw::ComPtr<IKwData> record;
  if (FAILED(kw::GetDataReportValues(reportId, record.put()))) return FALSE;
  if (FAILED(record->SetDWord(key, value))) return FALSE;
  kw::JournalAppend("report.value", std::to_string(reportId) + " " + Util::Convert::WSToUtf8(key) + " " +
                                        std::to_string(value));
  return TRUE;
}

}  // namespace Util::DataReport
