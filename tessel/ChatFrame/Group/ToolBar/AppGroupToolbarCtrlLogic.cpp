/*
 * Builds a group window's top tool bar and answers the events around it. The constructor binds the
 * handlers and registers the sinks, Create loads the bar and arms a timer, and the remaining work
 * is driven by clicks, timer and platform events. Handlers that receive a group uin compare it
 * with GetGroupUin first, because the sinks are not registered for one group. Side-bar tabs live
 * in m_sideBarCtrls: enabling adds a browser object, and a later control request creates its
 * window and navigates it. A new discussion runs from the button action through the member
 * selector to OnSelectContactData, which raises chat-frame event 191.
 */
#include "ChatFrame/Group/ToolBar/AppGroupToolbarCtrlLogic.h"

#include <algorithm>
#include <vector>

#include "Frame/ObjectMap.h"
#include "Frame/PathKeys.h"
#include "Frame/PlatformCore.h"
#include "Frame/ServerAddress.h"
#include "Frame/VuElementHelpers.h"
#include "Include/IGToolbarActionEvt.h"
#include "Include/IGToolbarIconEvt.h"
#include "Include/IGToolbarInfoMgr.h"
#include "Include/IGToolbarMgr.h"
#include "Include/IGroupConfigFrameMgr.h"
#include "Include/IGroupToolbarReport.h"
#include "Frame/PlatformServices.h"
#include "kw/basalt/Contact.h"
#include "kw/basalt/Group.h"
#include "kw/basalt/GroupEvent.h"
#include "kw/chatframe/ChatFrameType.h"
#include "kw/chatframe/SubCtrls.h"
#include "kw/com/Bstr.h"
#include "kw/plinth/ComUtil.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/TextConvert.h"
#include "kw/rbutil/ChatSessionCalls.h"
#include "kw/rbutil/GroupObjects.h"
#include "kw/rbutil/GroupUrl.h"
#include "kw/rbutil/SelectContact.h"

TESSEL_OBJECT_ENTRY(CLSID_AppGroupToolbarCtrlLogic, CAppGroupToolbarCtrlLogic);

namespace {

using kw::ComPtr;

constexpr DWORD kToolbarTimerId = 0;
constexpr DWORD kToolbarTimerMs = 1500;
constexpr DWORD kEventSettingClick = 322;
constexpr DWORD kEventSettingDropDown = 321;
constexpr DWORD kGroupEventInfoChanged = 3;
constexpr DWORD kChatFrameEventSelectDiscussMembers = 191;
constexpr DWORD kChatViewCommand = 13;
constexpr DWORD kSelectContactMode = 3;
constexpr BYTE kClickGroupSetting = 9;
constexpr const char16_t* kSettingButton = u"GroupSetting";
constexpr const char16_t* kSideBarReportId = u"{CA194603-5B5D-47a1-9A15-5E6BFA146886}";

// An element that loads but is no tool bar gives E_NOINTERFACE and leaves the out pointer null. A
// success code without an element is turned into E_FAIL, so S_OK guarantees a usable bar.
HRESULT CreateToolbarFromDuml(const CKwStringW& path, ComPtr<IVuToolBar>* toolbar, IVuElement* parent) {
  ComPtr<IVuElement> element;
  const HRESULT hr = CreateVuElementByDumlEx(path.GetString(), element.put(), parent, nullptr);
  if (FAILED(hr) || !element) return FAILED(hr) ? hr : E_FAIL;
  *toolbar = element.query<IVuToolBar>();
  return *toolbar ? S_OK : E_NOINTERFACE;
}

// The members the selector chose for a new discussion: the others only, each once, and only uins
// the client knows as a member of the group or a friend.
ComPtr<IKwArray> DiscussInvitees(DWORD groupUin, IKwArray* chosen) {
  ComPtr<IKwArray> invited;
  // A null list yields a null result, which the caller counts as zero invitees.
  if (!chosen || !Util::Data::CreateKwArray(invited.put()) || !invited) return nullptr;
  ComPtr<IKwGroupListService> service;
  ComPtr<IKwGroup> group;
  // Without the service or the group, group stays null and only the friend test below can admit a
  // uin.
  if (GetPlatformService(IKwGroupListService::iid, service.put()) && service) service->GetGroup(groupUin, group.put());
  const DWORD self = Util::Contact::GetSelfUin();
  std::vector<DWORD> taken;
  long count = 0;
  chosen->GetCount(&count);
  for (long i = 0; i < count; ++i) {
    DWORD uin = 0;
    if (FAILED(chosen->GetDWord(i, &uin)) || uin == 0 || uin == self) continue;
    // Duplicates are dropped before the lookups. With self = 5 and chosen = {5, 7, 7, 9}, where 9
    // is neither member nor friend, the result is {7}.
    if (std::find(taken.begin(), taken.end(), uin) != taken.end()) continue;
    ComPtr<IKwData> member;
    // The friend lookup runs only when the member lookup has failed.
    const bool known = (group && SUCCEEDED(group->GetMemberInfo(uin, member.put())) && member) ||
                       Util::Contact::GetRTypeByUin(uin) == 1;
    if (!known) continue;
    taken.push_back(uin);
    invited->AppendDWord(uin);
  }
  return invited;
}

// The value 0 is returned both for a real class of 0 and for a failed read; only the read flag
// tells them apart, so callers must test it before using the value.
DWORD ReadGroupClassEx(DWORD groupUin, bool* read) {
  *read = false;
  ComPtr<IKwData> info;
  if (!Util::Group::GetGroupBasicInfo(groupUin, info.put()) || !info) return 0;
  DWORD value = 0;
  if (FAILED(info->GetDWord(u"dwGroupClassEx", &value))) return 0;
  *read = true;
  return value;
}

}  // namespace

// Handlers are bound before the sinks are registered, so an event arriving straight after
// registration already finds its method.
CAppGroupToolbarCtrlLogic::CAppGroupToolbarCtrlLogic() : CVuDelegatingBase(IAppGroupToolbarCtrlLogic::iid) {
  m_actionEvt->SetOnSetGroupSidebarEnable(&CAppGroupToolbarCtrlLogic::OnGroupSidebarEnableSet);
  m_actionEvt->SetOnGetGroupSidebarEnable(&CAppGroupToolbarCtrlLogic::OnGroupSidebarEnableGet);
  m_actionEvt->SetOnGetGroupSidebarCtrl(&CAppGroupToolbarCtrlLogic::OnGroupSidebarCtrlGet);
  m_actionEvt->SetOnGToolbarButtonAction(&CAppGroupToolbarCtrlLogic::OnToolbarButtonAction);
  m_iconEvt->SetOnButtonIconUpdated(&CAppGroupToolbarCtrlLogic::OnToolbarIconUpdated);
  m_selectSink->SetOnSetData(&CAppGroupToolbarCtrlLogic::OnSelectContactData);
  m_timer->SetOnTimer(&CAppGroupToolbarCtrlLogic::OnToolbarTimer);
  m_groupEvent->SetOnGroupEvent(&CAppGroupToolbarCtrlLogic::OnToolbarGroupEvent);

  // Only the buttons naming one of our two actions come to this sink.
  ComPtr<IKwData> filter;
  ComPtr<IKwArray> info;
  // The filter only narrows what is delivered. OnToolbarButtonAction compares the id itself, so
  // its choice of action does not depend on the filter having been built.
  if (Util::Data::CreateKwData(filter.put()) && filter && Util::Data::CreateKwArray(info.put()) && info) {
    for (const GUID& id : {kToolbarActionCallChatView, kToolbarActionSelectDiscussMembers}) {
      ComPtr<IKwData> entry;
      if (!Util::Data::CreateKwData(entry.put()) || !entry) continue;
      entry->SetStr(u"type", Util::Com::GuidToString(id).GetString());
      info->AppendData(entry.get());
    }
    filter->SetArray(u"info", info.get());
  }
  RegisterPlatformSink(IGToolbarActionEvt::iid, GUID_NULL, filter.get(), m_actionEvt.GetInterface());
  RegisterPlatformSink(IGToolbarIconEvt::iid, GUID_NULL, nullptr, m_iconEvt.GetInterface());
  // Icon and group events are registered without filter data, hence the group comparison in
  // OnToolbarGroupEvent.
  RegisterPlatformSink(IKwGroupEvent::iid, GUID_NULL, nullptr, m_groupEvent.GetInterface());
}

// Each platform sink is unregistered before its handlers are cleared, so the registration ends
// while the sink can still dispatch. The sinks are detached only after the controls are closed and
// the listeners removed.
CAppGroupToolbarCtrlLogic::~CAppGroupToolbarCtrlLogic() {
  m_settingAdvisor.reset();
  UnregisterPlatformSink(IGToolbarActionEvt::iid, m_actionEvt.GetInterface());
  m_actionEvt.ClearHandlers();
  UnregisterPlatformSink(IGToolbarIconEvt::iid, m_iconEvt.GetInterface());
  m_iconEvt.ClearHandlers();
  UnregisterPlatformSink(IKwGroupEvent::iid, m_groupEvent.GetInterface());
  m_groupEvent.ClearHandlers();
  // The window may close within the 1.5 s after Create, with the timer still pending.
  KwTimer::EraseTimerCallback(m_timer.GetInterface(), kToolbarTimerId);
  m_selectSink.ClearHandlers();
  // Only tabs that are still enabled are left here; a disabled one was closed and erased in
  // OnGroupSidebarEnableSet.
  for (auto& [id, web] : m_sideBarCtrls)
    if (web) web->Close();
  m_vuEvents.RemoveAll();
  m_toolbar = nullptr;
  m_actionEvt.Detach();
  m_iconEvt.Detach();
  m_selectSink.Detach();
  m_timer.Detach();
  m_groupEvent.Detach();
  m_sideBarCtrls.clear();
}

// The uin is read from the chat-frame type at each call and not cached. It is 0 when there is no
// type, the type is no group type or the read fails.
DWORD CAppGroupToolbarCtrlLogic::GetGroupUin() {
  ComPtr<IUnknown> type;
  if (FAILED(GetChatFrameType(type.put())) || !type) return 0;
  auto groupType = type.query<IRbGroupChatFrameType>();
  DWORD uin = 0;
  if (!groupType || FAILED(groupType->GetUin(&uin))) return 0;
  return uin;
}

ComPtr<IUnknown> CAppGroupToolbarCtrlLogic::ChatView() {
  ComPtr<IUnknown> view;
  if (FAILED(GetChatView(view.put()))) return nullptr;
  return view;
}

// The bar is placed inside the chat view's own tool bar control, so Create needs a view that
// offers one and fails with E_FAIL otherwise. Once the bar is loaded, a missing manager, setting
// button or group record does not make it fail.
HRESULT CAppGroupToolbarCtrlLogic::Create() {
  ComPtr<IVuElement> container;
  if (ComPtr<IUnknown> view = ChatView()) {
    if (auto ctrl = view.query<IAppChatFrameToolbarCtrl>()) container = ctrl.query<IVuElement>();
  }
  if (!container) return E_FAIL;

  const CKwStringW path = PathKeySysDuml() + u"ChatFrame\\RbChatFrameToolbarCtrl.xml|GroupTopToolBar";
  if (FAILED(CreateToolbarFromDuml(path, &m_toolbar, container.get())) || !m_toolbar) return E_FAIL;

  const DWORD groupUin = GetGroupUin();
  ComPtr<IGToolbarMgr> mgr = GetService<IGToolbarMgr>();
  if (mgr) mgr->CreateGroupToolbar(groupUin, m_toolbar.get());

  ComPtr<IVuDropDownButton> setting;
  // The button is looked up by name in the loaded bar; without it the bar works but has no setting
  // click or menu.
  if (GetElementByName<IVuDropDownButton>(m_toolbar.get(), CKwBSTR(kSettingButton), setting.put()) && setting) {
    m_vuEvents.AddListener(setting.get(), kEventSettingClick, &CAppGroupToolbarCtrlLogic::OnGroupSettingClick);
    m_vuEvents.AddListener(setting.get(), kEventSettingDropDown, &CAppGroupToolbarCtrlLogic::OnGroupSettingDropDown);
  }

  bool read = false;
  const DWORD classEx = ReadGroupClassEx(groupUin, &read);
  // This is the baseline for IsGroupClassExChanged. If the read fails it stays 0, and the first
  // later read of another value counts as a change.
  if (read) m_dwGroupClassEx = classEx;

  KwTimer::SetTimeout(kToolbarTimerMs, m_timer.GetInterface(), kToolbarTimerId);
  return S_OK;
}

HRESULT CAppGroupToolbarCtrlLogic::OnToolbarTimer(DWORD id) {
  if (id != kToolbarTimerId) return S_OK;
  ComPtr<IGToolbarInfoMgr> info = GetService<IGToolbarInfoMgr>();
  if (info) info->UpdateToolbarInfo(GetGroupUin());
  return S_OK;
}

HRESULT CAppGroupToolbarCtrlLogic::OnToolbarIconUpdated(WORD buttonId) {
  ComPtr<IGToolbarMgr> mgr = GetService<IGToolbarMgr>();
  if (!mgr) return E_FAIL;
  return mgr->UpdateButtonIcon(m_toolbar.get(), buttonId);
}

HRESULT CAppGroupToolbarCtrlLogic::OnToolbarGroupEvent(DWORD eventId, DWORD groupUin, IKwData*) {
  if (groupUin != GetGroupUin()) return E_FAIL;
  // The event id is tested first because IsGroupClassExChanged also stores the new class; calling
  // it for another event would use up the change without a refresh.
  if (eventId == kGroupEventInfoChanged && IsGroupClassExChanged()) {
    ComPtr<IGToolbarInfoMgr> info = GetService<IGToolbarInfoMgr>();
    if (info) info->RefreshToolbarInfo(groupUin);
  }
  return S_OK;
}

// The test has a side effect: a change is reported once. With 0 stored and 5 read it stores 5 and
// returns TRUE, and the next read of 5 returns FALSE. A failed read returns FALSE and keeps the
// stored value.
BOOL CAppGroupToolbarCtrlLogic::IsGroupClassExChanged() {
  bool read = false;
  const DWORD classEx = ReadGroupClassEx(GetGroupUin(), &read);
  if (!read || classEx == m_dwGroupClassEx) return FALSE;
  m_dwGroupClassEx = classEx;
  return TRUE;
}

// The report counts by group code, so the uin is converted first. Without the report service the
// click simply goes uncounted.
void CAppGroupToolbarCtrlLogic::ReportGroupToolbarClick(BYTE type) {
  ComPtr<IGroupToolbarReport> report;
  if (GetPlatformService(SID_GroupToolbarReport, report.put()) && report)
    report->AddGroupButtonCount(Util::Group::GetCodeByUin(GetGroupUin()), type);
}

HRESULT CAppGroupToolbarCtrlLogic::OnGroupSettingClick(IKwData*) {
  // Reported before the manager is looked up, so the click counts even when the configuration
  // window cannot be opened.
  ReportGroupToolbarClick(kClickGroupSetting);
  ComPtr<IGroupConfigFrameMgr> mgr = GetService<IGroupConfigFrameMgr>();
  if (!mgr) return 0;
  ComPtr<IKwData> request;
  if (!Util::Data::CreateKwData(request.put()) || !request) return 0;
  request->SetDWord(u"dwGroupSvrID", GetGroupUin());
  request->SetInt(u"nPage", 1);
  request->SetInt(u"nMode", 1);
  mgr->ShowGroupConfigFrame(request.get());
  return 0;
}

void CAppGroupToolbarCtrlLogic::CreateSettingMenuAdvisor() {
  // Chosen once for the bar's life: a later role change keeps this advisor, whose items check the
  // role again when they run.
  m_settingAdvisor = MakeGroupSettingMenuAdvisor(GetGroupUin());
}

HRESULT CAppGroupToolbarCtrlLogic::OnGroupSettingDropDown(IKwData*) {
  // The advisor is made at the first drop-down and reused, while the menu itself is built anew
  // each time.
  if (!m_settingAdvisor) CreateSettingMenuAdvisor();
  if (!m_settingAdvisor || !m_toolbar) return 0;
  ComPtr<IVuDropDownButton> button;
  if (!GetElementByName<IVuDropDownButton>(m_toolbar.get(), CKwBSTR(kSettingButton), button.put()) || !button)
    return 0;
  ComPtr<IVuMenu> menu;
  if (!CreatePlatformObject(IVuMenu::iid, IVuMenu::iid, menu.put()) || !menu) return 0;
  if (FAILED(menu->Create(nullptr, 0))) return 0;
  m_settingAdvisor->BuildMenu(menu.get());
  RECT rect{};
  button->GetScreenRect(&rect);
  // The menu hangs from the button's lower left corner: a button with left 100 and bottom 74 opens
  // it at (100, 74).
  menu->TrackPopup(button.get(), rect.left, rect.bottom);
  button->SetState(0);
  button->Redraw(0);
  return 0;
}

// Another group or a null id gives E_FAIL; an unknown id for this group is ignored with S_OK.
HRESULT CAppGroupToolbarCtrlLogic::OnToolbarButtonAction(DWORD groupUin, GUID extId) {
  if (groupUin != GetGroupUin() || extId == GUID_NULL) return E_FAIL;
  if (extId == kToolbarActionCallChatView)
    CallChatViewService();
  else if (extId == kToolbarActionSelectDiscussMembers)
    SelectDiscussMembers();
  return S_OK;
}

void CAppGroupToolbarCtrlLogic::CallChatViewService() {
  ComPtr<IChatViewHostService> service = GetService<IChatViewHostService>();
  if (!service) return;
  ComPtr<IUnknown> view = ChatView();
  if (view) service->CallChatView(view.get(), kChatViewCommand, GetGroupUin(), 0);
}

void CAppGroupToolbarCtrlLogic::SelectDiscussMembers() {
  ComPtr<ISelectContact> selector;
  if (!CreatePlatformObject(ISelectContact::iid, ISelectContact::iid, selector.put()) || !selector) return;
  ComPtr<IKwData> request;
  ComPtr<IKwArray> uins;
  if (Util::Data::CreateKwData(request.put()) && request) {
    if (Util::Data::CreateKwArray(uins.put()) && uins) {
      // The own uin goes into the request's list; should it come back among the chosen,
      // DiscussInvitees removes it.
      uins->AppendDWord(Util::Contact::GetSelfUin());
      request->SetArray(u"arUins", uins.get());
    }
    request->SetInt(u"nMaxMemberCount", 20);
    request->SetDWord(u"dwGroupUin", GetGroupUin());
  }
  ComPtr<IUnknown> view = ChatView();
  if (!view) return;
  // The sink is set before the selector is shown, so that a choice has a receiver. The answer
  // arrives in OnSelectContactData.
  selector->SetSink(m_selectSink.GetInterface());
  selector->Show(view.get(), kSelectContactMode, request.get());
}

// The selector's data holds the chosen uins under the group uin written in decimal, so group 12345
// is read from the key "12345". A missing array leaves chosen null and ends in the zero count
// below.
HRESULT CAppGroupToolbarCtrlLogic::OnSelectContactData(IKwData* data) {
  if (!data) return E_INVALIDARG;
  const DWORD groupUin = GetGroupUin();
  CKwStringW key;
  key.Format(u"%lu", groupUin);
  ComPtr<IKwArray> chosen;
  if (FAILED(data->GetArray(key.GetString(), chosen.put()))) chosen = nullptr;
  ComPtr<IKwArray> invited = DiscussInvitees(groupUin, chosen.get());
  long count = 0;
  if (invited) invited->GetCount(&count);
  // Nobody else chosen: there is no discussion to start.
  if (count == 0) return S_OK;
  ComPtr<IKwData> request;
  // The invitees are written into a copy: the other fields travel on with the event, and the data
  // passed in keeps its original list.
  if (!Util::Data::CreateKwData(request.put()) || !request || FAILED(data->CopyTo(request.get()))) return E_FAIL;
  request->SetArray(key.GetString(), invited.get());
  ComPtr<IUnknown> type;
  GetChatFrameType(type.put());
  return SUCCEEDED(Util::RbChatSession::ChatFrameEvent(type.get(), kChatFrameEventSelectDiscussMembers, request.get()))
             ? S_OK
             : E_FAIL;
}

// Enabling only creates the browser object; its window comes with OnGroupSidebarCtrlGet. Repeating
// either state changes nothing. If the object cannot be created no entry is added, and
// OnGroupSidebarEnableGet goes on reporting FALSE.
HRESULT CAppGroupToolbarCtrlLogic::OnGroupSidebarEnableSet(DWORD groupUin, GUID extId, BOOL enable) {
  if (groupUin != GetGroupUin() || extId == GUID_NULL) return S_OK;
  auto it = m_sideBarCtrls.find(extId);
  if (enable) {
    if (it != m_sideBarCtrls.end()) return S_OK;
    ComPtr<IVuWebBrowser> web;
    if (CreatePlatformObject(IVuWebBrowser::iid, IVuWebBrowser::iid, web.put()) && web) m_sideBarCtrls[extId] = web;
  } else if (it != m_sideBarCtrls.end()) {
    if (it->second) {
      it->second->SetHidden(TRUE);
      it->second->Close();
    }
    m_sideBarCtrls.erase(it);
  }
  return S_OK;
}

HRESULT CAppGroupToolbarCtrlLogic::OnGroupSidebarEnableGet(DWORD groupUin, GUID extId, BOOL* enable) {
  if (groupUin != GetGroupUin() || extId == GUID_NULL) return E_FAIL;
  if (!enable) return E_POINTER;
  *enable = m_sideBarCtrls.contains(extId) ? TRUE : FALSE;
  return S_OK;
}

HRESULT CAppGroupToolbarCtrlLogic::OnGroupSidebarCtrlGet(DWORD groupUin, GUID extId, IUnknown* parent, BSTR url,
                                                         LONG width, IUnknown** control) {
  // Cleared first so that each early return leaves a null control. A request for another group
  // returns S_OK as well, so the caller has to look at the pointer and not only at the result.
  if (control) *control = nullptr;
  const DWORD ownUin = GetGroupUin();
  if (groupUin != ownUin || extId == GUID_NULL) return S_OK;
  auto it = m_sideBarCtrls.find(extId);
  if (it == m_sideBarCtrls.end() || !it->second) return E_FAIL;
  auto web = it->second.query<IVuWebBrowser>();
  if (!web) return E_FAIL;
  ComPtr<IVuElement> parentElement;
  if (parent) parentElement = ComPtr<IUnknown>(parent).query<IVuElement>();
  web->Create(parentElement.get(), 0);
  web->SetReportId(CKwBSTR(kSideBarReportId));
  web->SetAutoWidth(TRUE);
  web->SetStyleName(CKwBSTR(u"ie"));
  web->SetAutoHeight(TRUE);
  // The tab address comes from the server configuration.
  NavigateServerAddress(web.get(), Util::Group::URL::GetFormatedURL(ownUin, CKwStringW(url ? url : u"")), 0);
  if (width != 0) {
    SIZE size{};
    web->GetSize(&size);
    // Only the width is replaced: a control of 300 by 200 asked for width 180 becomes 180 by 200.
    // The same number is also stored as text in strMinWidth.
    web->SetSize(SIZE{width, size.cy});
    ComPtr<IKwData> data;
    if (Util::Data::CreateKwData(data.put()) && data) {
      data->SetStr(u"strMinWidth", Util::Convert::DWordToStr(static_cast<DWORD>(width)).GetString());
      web->SetItemData(data.get());
    }
  }
  if (!control) return E_POINTER;
  *control = web.get();
  // The caller receives its own reference and must release it; the map keeps another until the tab
  // is disabled or the logic is destroyed.
  web->AddRef();
  return S_OK;
}
