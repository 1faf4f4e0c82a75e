/*
 * Collects button clicks and setting statuses per group in m_groups and submits them as one record
 * to the data report service. Clicks add up and statuses overwrite, both through Entry. Report
 * runs on the timer, on a pre-report event and after each group that UpdateGroupsStatusData reads.
 * It empties m_groups only when the submission succeeds, so after a failure the next attempt
 * carries the old entries along with the newer ones.
 */
#include "DataReport/GroupToolbarReport.h"

#include "DataReport/GroupToolbarReportCodec.h"
#include "Frame/KwLog.h"
#include "Frame/ObjectMap.h"
#include "Frame/PlatformCore.h"
#include "Frame/PlatformServices.h"
#include "Frame/Result.h"
#include "kw/basalt/Group.h"
#include "kw/basalt/MsgPrevent.h"
#include "kw/com/ComPtr.h"
#include "kw/rbutil/AttendContent.h"
#include "kw/rbutil/GroupObjects.h"
#include "kw/services/DataReport.h"

TESSEL_OBJECT_ENTRY(CLSID_KwGroupToolbarReport, CKwGroupToolbarReport);

namespace {

using kw::ComPtr;

// Status types of UpdateGroupsStatusData.
constexpr BYTE kStatusReceive1 = 0x10;
// These codes do not follow the order of the setting's values: setting 0 is 0x11 and 1 is 0x10, 3
// is 0x14 and 4 is 0x13. The switch in UpdateGroupsStatusData therefore maps each value by hand.
constexpr BYTE kStatusReceive0 = 0x11;
constexpr BYTE kStatusReceive2 = 0x12;
constexpr BYTE kStatusReceive4 = 0x13;
constexpr BYTE kStatusReceive3 = 0x14;
constexpr BYTE kStatusForbidPic = 0x15;
constexpr BYTE kStatusAttendUins = 0x16;
constexpr BYTE kStatusAttendTexts = 0x17;
constexpr BYTE kStatusSaveToServer = 0x18;

constexpr DWORD kMsPerMinute = 60000;

}  // namespace

// Only hooks up the handlers. The report timer gets its interval later, in
// OnDownloadStrategyFinish.
HRESULT CKwGroupToolbarReport::Connect() {
  m_timer->SetOnTimer(&CKwGroupToolbarReport::OnTimer);
  m_reportEvent->SetOnPreReport(&CKwGroupToolbarReport::OnPreReport);
  m_reportEvent->SetOnDownloadStrategyFinish(&CKwGroupToolbarReport::OnDownloadStrategyFinish);
  return S_OK;
}

// Stops the timer and the events without a last Report; entries not yet sent stay in m_groups.
HRESULT CKwGroupToolbarReport::Disconnect() {
  KwTimer::EraseTimerCallback(m_timer.GetInterface(), kReportTimerId);
  m_reportEvent.ClearHandlers();
  return S_OK;
}

HRESULT CKwGroupToolbarReport::GetSink(REFIID riid, DWORD, DWORD, IUnknown** ppSink) {
  if (!ppSink) return E_POINTER;
  *ppSink = nullptr;
  if (riid == IKwDataReportEvent::iid) return m_reportEvent.CopyTo(ppSink);
  return E_NOINTERFACE;
}

// Finds or adds the entry, so a group and type pair has just one. The reference points into
// m_groups: use it at once, because a later addition or the clearing in Report can invalidate it.
ButtonCount& CKwGroupToolbarReport::Entry(DWORD dwGroupCode, BYTE cType, bool* created) {
  *created = false;
  GroupToolbarCounts* group = nullptr;
  for (auto& g : m_groups)
    if (g.dwGroupCode == dwGroupCode) group = &g;
  if (!group) {
    m_groups.push_back(GroupToolbarCounts{dwGroupCode, {}});
    group = &m_groups.back();
  }
  for (auto& b : group->buttons)
    if (b.cButtonType == cType) return b;
  *created = true;
  group->buttons.push_back(ButtonCount{cType, 0});
  return group->buttons.back();
}

HRESULT CKwGroupToolbarReport::AddGroupButtonCount(DWORD dwGroupCode, BYTE cType) {
  KW_LOG_FORMAT(u"CKwGroupToolbarReport::AddGroupButtonCount", LogLevel::Info, LogTag::GroupDataReport,
                u"[GroupToolbarReport]GroupCode:%lu,cType=%u", dwGroupCode, static_cast<UINT>(cType));
  bool created = false;
  // A new entry starts at 0, so the first click makes it 1.
  ++Entry(dwGroupCode, cType, &created).dwCount;
  return S_OK;
}

HRESULT CKwGroupToolbarReport::SetGroupButtonStatus(DWORD dwGroupCode, BYTE cType, DWORD dwStatus) {
  KW_LOG_FORMAT(u"CKwGroupToolbarReport::SetGroupButtonStatus", LogLevel::Info, LogTag::GroupDataReport,
                u"[GroupToolbarReportStatus]GroupCode:%lu,cType=%u, status=%lu", dwGroupCode,
                static_cast<UINT>(cType), dwStatus);
  bool created = false;
  // Replaces the value, so repeating a status does not add up. Clicks and statuses share the
  // entries: a type used for both would lose its clicks here.
  Entry(dwGroupCode, cType, &created).dwCount = dwStatus;
  return S_OK;
}

HRESULT CKwGroupToolbarReport::UpdateGroupsStatusData() {
  KW_LOG_TEXT(u"CKwGroupToolbarReport::UpdateGroupsStatusData", LogLevel::Info, LogTag::GroupDataReport,
              u"[UpdateGroupsStatusData]");
  ComPtr<IKwGroupListService> service;
  if (!GetGroupListService(service.put()) || !service) return E_FAIL;
  ComPtr<IKwArray> uins;
  // Having no group list is not an error, unlike having no service: nothing is gathered and the
  // call succeeds.
  if (FAILED(service->GetGroupUinList(uins.put())) || !uins) return S_OK;
  long count = 0;
  uins->GetCount(&count);
  for (long i = 0; i < count; ++i) {
    DWORD uin = 0;
    if (FAILED(uins->GetDWord(i, &uin))) continue;
    // Settings are looked up by uin, but entries are keyed by group code.
    const DWORD code = Util::Group::GetCodeByUin(uin);
    const Util::Group::CMsgPrevent prevent(uin);
    const DWORD receive = prevent.GetSelfConfigType();
    // At most one receive status is set per group; a value above 4 sets none.
    switch (receive) {
      case 0: SetGroupButtonStatus(code, kStatusReceive0, 1); break;
      case 1: SetGroupButtonStatus(code, kStatusReceive1, 1); break;
      case 2: SetGroupButtonStatus(code, kStatusReceive2, 1); break;
      case 3: SetGroupButtonStatus(code, kStatusReceive3, 1); break;
      case 4: SetGroupButtonStatus(code, kStatusReceive4, 1); break;
      default: break;
    }
    if (prevent.IsForbidPic()) SetGroupButtonStatus(code, kStatusForbidPic, 1);
    if (Util::Group::CAttendContent::IsEnableAttendContentMenu(receive)) {
      const Util::Group::CAttendContent attend(uin);
      ComPtr<IKwArrayRead> attendUins;
      const DWORD n = attend.GetUinArray(attendUins.put());
      // A count of 0 adds no entry, whereas kStatusSaveToServer below is recorded even when it is
      // 0.
      if (n > 0) SetGroupButtonStatus(code, kStatusAttendUins, n);
      ComPtr<IKwArrayRead> texts;
      const DWORD textCount = attend.GetTextArray(texts.put());
      DWORD nonEmpty = 0;
      // Empty texts are left out: three texts with one empty give 2. The null test covers a count
      // that comes without an array.
      for (DWORD t = 0; texts && t < textCount; ++t) {
        CKwBSTR text;
        if (SUCCEEDED(texts->GetStr(static_cast<long>(t), text.put())) && text.Length() > 0) ++nonEmpty;
      }
      if (nonEmpty > 0) SetGroupButtonStatus(code, kStatusAttendTexts, nonEmpty);
    }
    SetGroupButtonStatus(code, kStatusSaveToServer, prevent.IsSaveToServer() ? 1 : 0);
    // Sending inside the loop keeps a record to one group while submissions succeed, though the
    // first also takes any clicks still waiting. The result is ignored because a group that failed
    // to go out stays in m_groups and joins the next record.
    Report();
  }
  return S_OK;
}

// Nests the data as "arrGroups", each group with its code and "arrButtons". *out is written only
// at the end, so a failed allocation leaves it untouched and the partial record is released.
HRESULT CKwGroupToolbarReport::BuildReportRecord(IKwData** out) const {
  ComPtr<IKwData> record;
  ComPtr<IKwArray> groups;
  if (!Util::Data::CreateKwData(record.put()) || !Util::Data::CreateKwArray(groups.put())) return E_OUTOFMEMORY;
  for (const auto& g : m_groups) {
    ComPtr<IKwData> group;
    ComPtr<IKwArray> buttons;
    if (!Util::Data::CreateKwData(group.put()) || !Util::Data::CreateKwArray(buttons.put())) return E_OUTOFMEMORY;
    group->SetDWord(u"dwGroupCode", g.dwGroupCode);
    for (const auto& b : g.buttons) {
      ComPtr<IKwData> button;
      if (!Util::Data::CreateKwData(button.put())) return E_OUTOFMEMORY;
      button->SetByte(u"cButtonType", b.cButtonType);
      button->SetDWord(u"dwCount", b.dwCount);
      buttons->AppendData(button.get());
    }
    group->SetArray(u"arrButtons", buttons.get());
    groups->AppendData(group.get());
  }
  record->SetArray(u"arrGroups", groups.get());
  *out = record.Detach();
  return S_OK;
}

HRESULT CKwGroupToolbarReport::Report() {
  // Nothing collected counts as success, and no empty record is submitted.
  if (m_groups.empty()) return S_OK;
  constexpr const char16_t* kFunction = u"CKwGroupToolbarReport::Report";
  ComPtr<IKwData> record;
  RETURN_IF_FAILED(BuildReportRecord(record.put()));

  ComPtr<IDataReport> service = GetService<IDataReport>();
  if (!service) {
    KW_LOG_TEXT(kFunction, LogLevel::Info, LogTag::GroupDataReport, u"[GroupToolbarReport]上报失败2");
    return E_FAIL;
  }
  ComPtr<CGroupToolbarReportCodec> codec = kw::MakeObject<CGroupToolbarReportCodec>();
  if (!codec) return E_OUTOFMEMORY;
  // The inner cast settles which base of the codec supplies the IUnknown.
  const HRESULT hr =
      service->SubmitReport(kReportType, record.get(), static_cast<IUnknown*>(static_cast<CCmdCodecBase*>(codec.get())));
  if (SUCCEEDED(hr)) {
    KW_LOG_TEXT(kFunction, LogLevel::Info, LogTag::GroupDataReport, u"[GroupToolbarReport]上报成功，删除本地数据");
    m_groups.clear();
    return S_OK;
  }
  KW_LOG_TEXT(kFunction, LogLevel::Info, LogTag::GroupDataReport, u"[GroupToolbarReport]上报失败");
  return E_FAIL;
}

HRESULT CKwGroupToolbarReport::OnDownloadStrategyFinish(BOOL success, IKwData* strategy) {
  DWORD interval = kDefaultInterval;
  WORD minutes = 0;
  // Minutes become milliseconds: 5 gives 300000. Even the largest WORD, 65535, gives 3932100000,
  // which still fits a DWORD. Without a readable value the default interval stays.
  if (success && strategy && SUCCEEDED(strategy->GetWord(u"wGroupInterval", &minutes)))
    interval = static_cast<DWORD>(minutes) * kMsPerMinute;
  KW_LOG_FORMAT(u"CKwGroupToolbarReport::OnDownloadStrategyFinish", LogLevel::Info, LogTag::GroupDataReport,
                u"[GroupToolbarReport]底层上报策略回调,bSuccess = %d,wInterval值:%u,间隔:%ld", success,
                static_cast<UINT>(minutes), static_cast<LONG>(interval));
  // The old timer goes first, so a repeated strategy answer replaces the interval under the same
  // id.
  KwTimer::EraseTimerCallback(m_timer.GetInterface(), kReportTimerId);
  KwTimer::SetInterval(interval, m_timer.GetInterface(), kReportTimerId);
  return S_OK;
}

HRESULT CKwGroupToolbarReport::OnTimer(DWORD id) {
  // The result is dropped: after a failure the entries are still there for the next tick.
  if (id == kReportTimerId) Report();
  return S_OK;
}

HRESULT CKwGroupToolbarReport::OnPreReport(DWORD value) {
  // Any value but 0 sends at once and leaves the timer running as it was.
  if (value != 0) Report();
  return S_OK;
}
