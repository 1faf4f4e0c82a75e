/*
 * Counts campus groups for a usage report and encodes the figures. The pre-report handler walks
 * the user's group list and leaves two totals in the report store under field names that the
 * coding step uses again. GetSink hands out both halves: this object as the codec, and a separate
 * member as the event sink.
 */
#include "CampusGroup/CampusGroupCodec.h"

#include "Frame/ObjectMap.h"
#include "Frame/PlatformCore.h"
#include "kw/basalt/Group.h"
#include "kw/com/ComPtr.h"
#include "kw/rbutil/GroupObjects.h"
#include "kw/services/DataReportValues.h"

TESSEL_OBJECT_ENTRY(CLSID_KwCampusGroupCodec, CKwCampusGroupCodec);

CKwCampusGroupCodec::CKwCampusGroupCodec() { m_reportEvent->SetOnPreReport(&CKwCampusGroupCodec::OnPreReport); }

// Once cleared, a sink still referenced elsewhere has no handler leading back into this object.
CKwCampusGroupCodec::~CKwCampusGroupCodec() { m_reportEvent.ClearHandlers(); }

HRESULT CKwCampusGroupCodec::GetSink(REFIID riid, DWORD, DWORD, IUnknown** ppSink) {
  if (!ppSink) return E_POINTER;
  *ppSink = nullptr;
  if (riid == IKwDataReportCodec::iid) {
    IKwDataReportCodec* codec = static_cast<CKwDataReportCodecBase*>(this);
    codec->AddRef();
    *ppSink = codec;
    return S_OK;
  }
  if (riid == IKwDataReportEvent::iid) return m_reportEvent.CopyTo(ppSink);
  return E_NOINTERFACE;
}

// The first two words are refreshed by OnPreReport; the third is not touched there.
void CKwCampusGroupCodec::Code(DWORD) {
  CodeWord(1, u"wCampusGroup_Count");
  CodeWord(2, u"wCampusGroup_DefaultImage");
  CodeWord(3, u"wCampusGroup_ChangeImage");
}

HRESULT CKwCampusGroupCodec::OnPreReport(DWORD) {
  DWORD campus = 0, defaultHead = 0;
  kw::ComPtr<IKwGroupListService> groups;
  kw::ComPtr<IKwArray> uins;
  if (GetPlatformService(IKwGroupListService::iid, groups.put_void()) && groups &&
      SUCCEEDED(groups->GetGroupUinList(uins.put())) && uins) {
    long count = 0;
    uins->GetCount(&count);
    for (long i = 0; i < count; ++i) {
      DWORD uin = 0;
      // An unreadable entry is skipped, so one failure does not end the count.
      if (FAILED(uins->GetDWord(i, &uin))) continue;
      if (!Util::Group::IsCampusGroup(uin)) continue;
      ++campus;
      if (Util::Group::CHead(uin).GetSysHeadIndex() == kCampusDefaultHeadIndex) ++defaultHead;
    }
  }
  // Totals are stored even when no list was obtained, as zeros. The mask keeps the low 16 bits to
  // fit a word: 65537 groups would be stored as 1.
  Util::DataReport::SetDataDWord(kCampusReportId, u"wCampusGroup_Count", campus & 0xFFFF);
  Util::DataReport::SetDataDWord(kCampusReportId, u"wCampusGroup_DefaultImage", defaultHead & 0xFFFF);
  return S_OK;
}
