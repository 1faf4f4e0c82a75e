/*
 * Sends a group's head change to the host's change service and steers that group's chooser window
 * by the answer. ChangeHead picks the service call by the kind of head, notes the change in
 * m_pending and puts the window in its waiting state. The answer comes back later through one of
 * two sinks to OnChangeHeadResult, which ends the waiting and then closes the window or shows the
 * timeout box. The group number ties request, pending entry and window together, so changes of
 * several groups may run at once.
 */
#include "CustomGroupHead/CustomGroupHeadWndMgr.h"

#include "CustomGroupHead/GroupHeadRecord.h"
#include "Frame/BundleString.h"
#include "Frame/DataReport.h"
#include "Frame/GroupHelpers.h"
#include "Frame/ObjectMap.h"
#include "Frame/PlatformCore.h"
#include "Frame/PlatformServices.h"
#include "kw/basalt/Group.h"
#include "kw/plinth/KwString.h"
#include "kw/rbutil/DataReportCount.h"
#include "kw/rbutil/GroupHeadChangeService.h"
#include "kw/rbutil/Misc.h"
#include "kw/vu/VuElement.h"

TESSEL_OBJECT_ENTRY(CLSID_CustomGroupHeadWndMgr, CCustomGroupHeadWndMgr);

namespace {

// Must stay equal to CLSID_CustomGroupHeadWndLogic in the window's header, which is not included
// here. With a different value MakeDefaultWindow finds no creator and answers
// CLASS_E_CLASSNOTAVAILABLE.
constexpr CLSID kClsidCustomGroupHeadWndLogic = "{484B591B-B8ED-433B-B242-B62137D73EB1}"_guid;
constexpr UINT kWarningBox = 0x30;
constexpr DWORD kCampusCountReport = 0x20007004;
// The server's results of a change that was made.
constexpr LONG kResultDone = -2;
constexpr LONG kResultDoneToo = -6;

}  // namespace

// Both sinks lead to one handler: a result is matched to its change by the group key, not by the
// kind of head that was sent.
CCustomGroupHeadWndMgr::CCustomGroupHeadWndMgr() {
  if (m_customImageSink) m_customImageSink->SetOnCallback(&CCustomGroupHeadWndMgr::OnChangeHeadResult);
  if (m_sysHeadSink) m_sysHeadSink->SetOnCallback(&CCustomGroupHeadWndMgr::OnChangeHeadResult);
}

// The holders zero their adapters' owner and handler and release them; the map releases the
// windows.
CCustomGroupHeadWndMgr::~CCustomGroupHeadWndMgr() = default;

HRESULT CCustomGroupHeadWndMgr::MakeDefaultWindow(ICustomGroupHeadWndLogic** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  const ObjectMapEntry* entry = CObjectMap::Find(kClsidCustomGroupHeadWndLogic);
  if (!entry || !entry->pfnCreateInstance) return CLASS_E_CLASSNOTAVAILABLE;
  return entry->pfnCreateInstance(nullptr, ICustomGroupHeadWndLogic::iid, reinterpret_cast<void**>(out));
}

HRESULT CCustomGroupHeadWndMgr::ShowWnd(DWORD dwGroupUin, IVuFrame* parent) {
  // A new window is shown owned by the caller's frame; an open one is only brought up again.
  ShowOrMake(
      dwGroupUin, [&](ICustomGroupHeadWndLogic* wnd) { return wnd->Show(dwGroupUin, this); },
      [parent](ICustomGroupHeadWndLogic* wnd) { wnd->Activate(parent); },
      [](ICustomGroupHeadWndLogic* wnd) { wnd->Activate(nullptr); });
  // S_OK is returned even when the window could not be made or shown; ShowOrMake's outcome is not
  // passed on.
  return S_OK;
}

HRESULT CCustomGroupHeadWndMgr::ForwardGroupEvent(ICustomGroupHeadWndLogic* wnd, DWORD eventId, DWORD groupUin,
                                                  IKwData*) {
  return wnd->OnGroupEvent(eventId, groupUin);
}

// The box is owned by the chooser's own frame, so without a frame nothing is shown.
void CCustomGroupHeadWndMgr::ShowNetTimeoutBox(ICustomGroupHeadWndLogic* wnd) {
  kw::ComPtr<IVuFrame> frame;
  if (FAILED(wnd->GetWindow(frame.put())) || !frame) return;
  Util::Misc::MessageBoxW(frame.get(), LoadBundleString(u"CustomGroupHead_NetTimeout"),
                          LoadBundleString(u"IDS_GROUP_CONFIG_TIP_TITLE"), kWarningBox);
}

// S_OK means only that the request was handed over; whether the head changed is known when
// OnChangeHeadResult runs.
HRESULT CCustomGroupHeadWndMgr::ChangeHead(DWORD dwGroupUin, IKwData* head) {
  // Without a record the change would go out as system head 0, a head nobody chose.
  if (!head) return E_POINTER;
  kw::ComPtr<ICustomGroupHeadWndMgr> self(this);  // a window's box or close may release us
  // Read before the request goes out, because the campus count depends on the head the group had
  // before the change.
  const BOOL sysHead4 = IsSysHeadIndex4(dwGroupUin);
  kw::ComPtr<IGroupHeadChangeService> service = GetService<IGroupHeadChangeService>();
  if (!service) return E_FAIL;

  GroupHeadRecord record(head);
  HRESULT hr;
  if (record.IsCustomHead()) {
    CKwStringW path;
    record.GetImagePath(path);  // sent whether or not the file is there
    CKwBSTR file(path);
    hr = service->ChangeCustomHead(dwGroupUin, file, m_customImageSink.GetInterface());
  } else {
    hr = service->ChangeSysHead(dwGroupUin, record.GetGroupFace(), m_sysHeadSink.GetInterface());
  }

  kw::ComPtr<ICustomGroupHeadWndLogic> wnd = m_windows.Find(dwGroupUin);
  // A request that could not be sent leaves no pending entry and no waiting window: no result
  // would come to clear either.
  if (FAILED(hr)) {
    if (wnd) ShowNetTimeoutBox(wnd.get());
    return hr;
  }
  // There is one entry per group, so a second change of the same group overwrites the note of the
  // first.
  m_pending[dwGroupUin] = sysHead4;
  if (wnd) wnd->SetWaiting(TRUE);
  switch (record.GetHeadType()) {
    case kHeadTypeSystem:
      OnReportLiteral(u"" __FILE__, __LINE__, u"CCustomGroupHeadWndMgr::ChangeHead",
                      u"B7A41440-F606-48d0-AED6-6423C7D3830A");
      break;
    case kHeadTypeListed:
      OnReportLiteral(u"" __FILE__, __LINE__, u"CCustomGroupHeadWndMgr::ChangeHead",
                      u"5D01B819-0588-4591-8CF3-EABE6B064053");
      break;
    case kHeadTypeLocal:
      OnReportLiteral(u"" __FILE__, __LINE__, u"CCustomGroupHeadWndMgr::ChangeHead",
                      u"6575667F-A9E4-4eb2-9480-2D3C565EC26F");
      break;
    default:
      break;
  }
  return hr;
}

// Takes the result for group key. For example, -2 or -6 closes the window, while -1 leaves it open
// behind the timeout box so that the user can try again.
HRESULT CCustomGroupHeadWndMgr::OnChangeHeadResult(LONG result, DWORD key, IKwData*) {
  kw::ComPtr<ICustomGroupHeadWndMgr> self(this);
  const bool done = result == kResultDone || result == kResultDoneToo;
  // The campus counter counts changes that were made, for the group the result is about.
  if (auto it = m_pending.find(key); it != m_pending.end()) {
    const BOOL sysHead4 = it->second;
    // Erased whatever the result, so that a failed change leaves no old note behind for a later
    // one. Only a change that was made, by a campus group that had system head 4, is counted.
    m_pending.erase(it);
    if (done && sysHead4 && Util::Group::IsCampusGroup(key))
      Util::DataReport::IncHelper(kCampusCountReport, u"wCampusGroup_ChangeImage", 1);
  }
  kw::ComPtr<ICustomGroupHeadWndLogic> wnd = m_windows.Find(key);
  // The window may be gone by now; the count above is made all the same.
  if (!wnd) return S_OK;
  // Waiting ends before the close or the box, so a window that stays open can be used again.
  wnd->SetWaiting(FALSE);
  if (done) {
    DWORD arg = 0;
    wnd->Close(&arg);
  } else {
    ShowNetTimeoutBox(wnd.get());
  }
  return S_OK;
}
