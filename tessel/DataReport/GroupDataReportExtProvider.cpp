/*
 * Writes the fields of two group reports, one per subtype: message counts go out under their own
 * names, while chat-frame seconds are first turned into minutes stored in the same record. GetSink
 * hands out the codec, and Code picks the path by report id, writing nothing for other ids.
 */
#include "DataReport/GroupDataReportExtProvider.h"

#include "Frame/KwLog.h"
#include "Frame/ObjectMap.h"
#include "kw/rbutil/DataReport.h"

TESSEL_OBJECT_ENTRY(CLSID_GroupDataReportExtProvider, CGroupDataReportExtProvider);

namespace {

using Util::Group::CDataReport;

constexpr BYTE kSubTypes[] = {1, 2, 3, 4};

}  // namespace

HRESULT CGroupDataReportExtProvider::GetSink(REFIID riid, DWORD, DWORD, IUnknown** ppSink) {
  if (!ppSink) return E_POINTER;
  *ppSink = nullptr;
  if (riid != IKwDataReportCodec::iid) return E_NOINTERFACE;
  // The cast fixes which base's pointer leaves here; the reference added next belongs to the
  // caller.
  IKwDataReportCodec* codec = static_cast<CKwDataReportCodecBase*>(this);
  codec->AddRef();
  *ppSink = codec;
  return S_OK;
}

void CGroupDataReportExtProvider::Code(DWORD reportId) {
  if (reportId == CDataReport::dwRId_Msg) {
    for (BYTE sub : kSubTypes) {
      CKwStringW name;
      CDataReport::InitSubTypeName(name, CDataReport::dwRId_Msg, sub);
      CodeWord(sub, name);
    }
  } else if (reportId == CDataReport::dwRId_ChatFrame) {
    for (BYTE sub : kSubTypes) CodeSecondToMin(sub);
  }
}

void CGroupDataReportExtProvider::CodeSecondToMin(BYTE subType) {
  IKwData* record = GetReportData();
  if (!record) return;
  CKwStringW name;
  CDataReport::InitSubTypeName(name, CDataReport::dwRId_ChatFrame, subType);
  DWORD seconds = 0;
  // A missing time counts as 0, so the field is still written.
  if (FAILED(record->GetDWord(name, &seconds))) seconds = 0;
  CKwStringW key;
  // Report id and subtype in hex; subtype 3 ends the key with ":03".
  key.Format(u"%0.8x:%0.2x", CDataReport::dwRId_ChatFrame, static_cast<UINT>(subType));
  // Whole minutes only: 119 seconds give 1, 59 give 0.
  const DWORD minutes = seconds / 60;
  record->SetDWord(key, minutes);
  KW_LOG_FORMAT(u"CGroupDataReportExtProvider::CodeSecondToMin", LogLevel::Info, LogTag::Tessel,
                u"%s 最终上报时长为 %u 分", name, minutes);
  CodeWord(subType, key);
}
