/*
 * Builds the group setting menu and runs its commands. BuildSettingMenu fixes the order of the
 * rows and calls virtual hooks where the owner, manager and member variants differ.
 * MakeGroupSettingMenuAdvisor picks the variant from the own account's role and gives it the group
 * number, which the handlers and both submenus depend on. That role can change while the advisor
 * lives, so the handlers tied to a role read it again before acting. Quitting is asynchronous: the
 * request passes the sink to the group, and the outcome comes back through OnExitGroupResult.
 */
#include "ChatFrame/Group/Advisor/GroupSettingMenuAdvisor.h"

#include "Frame/BundleString.h"
#include "Frame/DataReport.h"
#include "Frame/PathKeys.h"
#include "Frame/PlatformCore.h"
#include "Frame/PlatformServices.h"
#include "Frame/ServerAddress.h"
#include "Include/ICustomGroupHeadWndMgr.h"
#include "Include/IGroupConfigFrameMgr.h"
#include "kw/basalt/Contact.h"
#include "kw/basalt/Group.h"
#include "kw/basalt/GroupGrade.h"
#include "kw/plinth/FmtString.h"
#include "kw/rbutil/ChatSessionCalls.h"
#include "kw/rbutil/GroupObjects.h"
#include "kw/rbutil/GroupSettingCalls.h"
#include "kw/rbutil/SignFmt.h"
#include "kw/rbutil/GroupUrl.h"
#include "kw/rbutil/Misc.h"

namespace {

constexpr DWORD kSessionTypeGroup = 1;
constexpr LPCWSTR kPerfSource = u"App/Tessel/ChatFrame/Group/Advisor/GroupSettingMenuAdvisor";
constexpr int kPerfLineExitConfirmed = 376;
constexpr int kPerfLineExitCancelled = 398;
// 0x41 is the 0x40 of kBoxInfo plus 0x01 for the OK and Cancel buttons. Only kAnswerOk lets the
// quit go on; any other answer counts as a cancel.
constexpr UINT kBoxOkCancelInfo = 0x41;
constexpr UINT kBoxInfo = 0x40;
constexpr UINT kBoxWarning = 0x30;
constexpr int kAnswerOk = 1;

kw::ComPtr<IKwGroup> GroupObjectOf(DWORD groupUin) {
  kw::ComPtr<IKwGroupListService> service;
  kw::ComPtr<IKwGroup> group;
  if (GetGroupListService(service.put()) && service) service->GetGroup(groupUin, group.put());
  return group;
}

// The own account's roles now; both false when they cannot be read.
void SelfRole(DWORD groupUin, bool* isManager, bool* isOwner) {
  *isManager = *isOwner = false;
  auto group = GroupObjectOf(groupUin);
  BOOL manager = FALSE, owner = FALSE;
  // The roles reach the caller only after a successful call. A failed read therefore looks like a
  // plain member, and the handlers that need a manager or owner do nothing.
  if (group && SUCCEEDED(group->GetMemberRole(Util::Contact::GetSelfUin(), &manager, &owner))) {
    *isManager = manager != FALSE;
    *isOwner = owner != FALSE;
  }
}

kw::ComPtr<IVuElement> MainWindowOf(DWORD groupUin) {
  return Util::ChatSession::GetChatSessionMainWnd(groupUin, kSessionTypeGroup);
}

}  // namespace

CGroupSettingMenuAdvisor::CGroupSettingMenuAdvisor() {
  // Must be in place before QuitGroup receives the sink, since this is the route by which the
  // later result reaches this object.
  m_groupSink->SetOnCallback(&CGroupSettingMenuAdvisor::OnExitGroupResult);
}

CGroupSettingMenuAdvisor::~CGroupSettingMenuAdvisor() {
  // A quit result arriving later finds an adapter without owner and handler.
  m_groupSink.ClearHandlers();
  m_groupSink.Detach();
}

// The handler is a pointer to a base class member, so all three variants can use it for their own
// rows. The listener is attached before the item enters the menu, and the result is that of
// AppendItem.
HRESULT CGroupSettingMenuAdvisor::AddItem(IVuMenu* menu, const MenuItemRow& row,
                                          HRESULT (CGroupSettingMenuAdvisor::*handler)(IKwData*)) {
  auto item = CreateMenuItem(menu, row);
  if (!item) return E_FAIL;
  m_vuEvents.AddListener(item.get(), kMenuItemChosenEvent, handler);
  return menu->AppendItem(item.get());
}

DWORD CGroupSettingMenuAdvisor::GradeType() const {
  // Computed on every call and not kept, so each menu build follows the group's present level
  // flags.
  return Util::Group::CGroupGrade::GetGradeType(Util::Group::CBasicInfo::GetLevelFlags(m_dwGroupUin));
}

// The results of the single rows are dropped on purpose of the flow here: a row that cannot be
// made is missing from the menu, and the rows after it are still added.
HRESULT CGroupSettingMenuAdvisor::BuildSettingMenu(IVuMenu* menu) {
  if (!menu) return S_OK;
  CKwBSTR viewText;
  GetViewInfoText(viewText.put());
  const CKwStringW viewIcon = PathKeyPlatformRes() + u"\\ChatFrame\\Group\\Icons\\TopToolbar\\toolbar_setting_ViewInfo.png";
  // This row has no text key because its wording depends on the variant. The text from
  // GetViewInfoText is set on the item by hand, which is why the row does not go through AddItem.
  if (auto item = CreateMenuItem(menu, {u"IDM_TOPTOOLBAR_GROUPSETTING_VIEWGROUPINFO", nullptr, viewIcon.GetString(),
                                        u"GroupToolbarMenuItem_ViewGroupInfo"})) {
    item->SetText(viewText);
    m_vuEvents.AddListener(item.get(), kMenuItemChosenEvent, &CGroupSettingMenuAdvisor::OnViewGroupInfo);
    menu->AppendItem(item.get());
  }
  AddItem(menu,
          {u"IDM_TOPTOOLBAR_GROUPSETTING_UPDATEGROUPINFO", u"CF_GROUPTOPTOOLBAR_SETTING_SUBUPDATE", nullptr,
           u"GroupToolbarMenuItem_UpdateGroupInfo"},
          &CGroupSettingMenuAdvisor::OnUpdateGroupInfo);
  AppendMenuSeparator(menu);
  AddItem(menu,
          {u"IDM_TOPTOOLBAR_GROUPSETTING_MODIFYCARDINFO", u"CF_GROUPTOPTOOLBAR_SETTING_SUBMODIFYCARD", nullptr,
           u"GroupToolbarMenuItem_ModifyCardInfo"},
          &CGroupSettingMenuAdvisor::OnModifyCardInfo);
  // Decided by the variant alone, without reading the role again; OnChangeGroupHead does that when
  // the item is chosen.
  if (CanChangeGroupHead())
    AddItem(menu, {u"IDM_TOPTOOLBAR_GROUPSETTING_CHANGEGROUPHEAD", u"CF_GROUPTOPTOOLBAR_SETTING_CHANGEGROUPHEAD_ADM"},
            &CGroupSettingMenuAdvisor::OnChangeGroupHead);
  // The number has to be set before AppendSubMenu, which calls the advisor's BuildMenu at once.
  // With the number still 0 that call fails and the submenu is left out.
  m_msgConfigAdvisor.SetGroupUin(m_dwGroupUin);
  AppendSubMenu(menu, {nullptr, u"CF_GROUPTOPTOOLBAR_SETTING_SUBMSGSETTING"}, m_msgConfigAdvisor);
  m_viewSettingAdvisor.SetGroupUin(m_dwGroupUin);
  AppendSubMenu(menu, {nullptr, u"CF_GROUPTOPTOOLBAR_VIEWSETTING"}, m_viewSettingAdvisor);
  AppendMenuSeparator(menu);
  // The last three rows come from the variant. An owner gets member management, the transfer row,
  // perhaps the development row, and dismissing; a member gets no management row and an exit row
  // instead of dismissing.
  AddMemberManagerItem(menu);
  AddDevelopItems(menu);
  AddLeaveItem(menu);
  return S_OK;
}

// The handlers here use page 1 for the group information, 2 for member management and 3 for the
// card. Without the manager service or a record nothing opens.
void CGroupSettingMenuAdvisor::ShowConfigPage(int page) {
  kw::ComPtr<IGroupConfigFrameMgr> mgr = GetService<IGroupConfigFrameMgr>();
  if (!mgr) return;
  kw::ComPtr<IKwData> request;
  if (!Util::Data::CreateKwData(request.put()) || !request) return;
  request->SetDWord(u"dwGroupSvrID", m_dwGroupUin);
  request->SetInt(u"nPage", page);
  request->SetInt(u"nMode", 1);
  mgr->ShowGroupConfigFrame(request.get());
}

HRESULT CGroupSettingMenuAdvisor::OnViewGroupInfo(IKwData*) {
  if (m_dwGroupUin == 0) return 0;
  ReportGroupSettingMenuClick(m_dwGroupUin, 0x0B);
  ShowConfigPage(1);
  return 0;
}

HRESULT CGroupSettingMenuAdvisor::OnUpdateGroupInfo(IKwData*) {
  if (m_dwGroupUin == 0) return 0;
  ReportGroupSettingMenuClick(m_dwGroupUin, 0x0C);
  kw::ComPtr<IKwGroupListService> service;
  if (!GetGroupListService(service.put()) || !service) return 0;
  // Asks for the list to be refreshed first, then for the details of this one group. The second
  // step is skipped when the group cannot be found, but the list refresh has been requested by
  // then.
  service->Refresh(0);
  kw::ComPtr<IKwGroup> group;
  if (SUCCEEDED(service->GetGroup(m_dwGroupUin, group.put())) && group) group->UpdateInfo(0);
  return 0;
}

HRESULT CGroupSettingMenuAdvisor::OnModifyCardInfo(IKwData*) {
  ReportGroupSettingMenuClick(m_dwGroupUin, 0x0D);
  ShowConfigPage(3);
  return 0;
}

HRESULT CGroupSettingMenuAdvisor::OnChangeGroupHead(IKwData*) {
  // The menu may have been built for an earlier role.
  bool manager = false, owner = false;
  SelfRole(m_dwGroupUin, &manager, &owner);
  if (!manager && !owner) return 0;
  ReportGroupSettingMenuClick(m_dwGroupUin, 0x0D);
  kw::ComPtr<ICustomGroupHeadWndMgr> mgr = GetService<ICustomGroupHeadWndMgr>();
  if (mgr) mgr->ShowWnd(m_dwGroupUin, nullptr);
  return 0;
}

HRESULT CGroupSettingMenuAdvisor::OnMemberManager(IKwData*) {
  bool manager = false, owner = false;
  // The row is offered to owners and managers, and either role still suffices here; an account
  // that has lost both gets no page and no click is counted.
  SelfRole(m_dwGroupUin, &manager, &owner);
  if (!manager && !owner) return 0;
  ReportGroupSettingMenuClick(m_dwGroupUin, 0x0E);
  ShowConfigPage(2);
  return 0;
}

HRESULT CGroupSettingMenuAdvisor::OnDevelopGroup(IKwData*) {
  // Serves both the owner's development row and the how-to row of the other variants. The page
  // differs only through WHERE, which GetVipPageWhere supplies: 516 or 522 for an owner, 541
  // otherwise.
  if (!GroupObjectOf(m_dwGroupUin)) return 0;
  CFmtString fmt;
  Util::URL::GetSignFmt(fmt);
  fmt.PropertyDWord(u"WHERE", GetVipPageWhere(), u"%lu");
  // PARA takes the group code looked up from the number, not the number itself. Both values are
  // DWORDs, hence the unsigned format.
  fmt.PropertyDWord(u"PARA", Util::Group::GetCodeByUin(m_dwGroupUin), u"%lu");
  const CKwStringW url = fmt.DoFormat(LoadBundleString(u"MxVip_VipURL_Para"));
  const CKwStringW icon = PathKeySysres() + u"vip\\vip_head.png";
  OpenServerAddressWithWnd(url, 7, u"", 640, 525, LoadBundleString(u"VipIeWnd_Title"), nullptr, 0, icon.GetString(), 5,
                           nullptr, AddressCarries::Sign);
  return 0;
}

HRESULT CGroupSettingMenuAdvisor::OnShiftGroup(IKwData*) {
  bool manager = false, owner = false;
  SelfRole(m_dwGroupUin, &manager, &owner);
  // Only a present owner gets the page; a former owner's menu does nothing here. OnDismissGroup
  // follows the same rule with page 9.
  if (owner) Util::Group::URL::JumpGroupUrl(m_dwGroupUin, 8);
  return 0;
}

HRESULT CGroupSettingMenuAdvisor::OnDismissGroup(IKwData*) {
  bool manager = false, owner = false;
  SelfRole(m_dwGroupUin, &manager, &owner);
  if (owner) Util::Group::URL::JumpGroupUrl(m_dwGroupUin, 9);
  return 0;
}

HRESULT CGroupSettingMenuAdvisor::OnGroupEixt(IKwData*) {
  if (m_dwGroupUin == 0) return 0;
  // An owner leaves only by dismissing the group; the menu may have been built before the change.
  bool manager = false, owner = false;
  SelfRole(m_dwGroupUin, &manager, &owner);
  if (owner) return 0;
  // Counted before the question is asked, so cancelled attempts are included in the click count.
  ReportGroupSettingMenuClick(m_dwGroupUin, 0x0F);
  kw::ComPtr<IVuElement> window = MainWindowOf(m_dwGroupUin);
  const int answer = Util::Misc::MessageBoxW(window.get(), LoadBundleString(u"CF_EXITGROUP_TIPS"),
                                             LoadBundleString(u"CF_MESSAGE_TITLE"), kBoxOkCancelInfo);
  if (answer != kAnswerOk) {
    OnReportLiteral(kPerfSource, kPerfLineExitCancelled, u"CGroupSettingMenuAdvisor::OnGroupEixt",
                    u"C1AFED0B-DF78-4992-BD05-13B0C7665CE3");
    return 0;
  }
  OnReportLiteral(kPerfSource, kPerfLineExitConfirmed, u"CGroupSettingMenuAdvisor::OnGroupEixt",
                  u"F5AEBBA3-9593-4E97-BFF1-5FB08EEE6C68");
  // Fetched only after the message box has closed, so the request goes to the group object as it
  // is then, not as it was when the item was chosen.
  auto group = GroupObjectOf(m_dwGroupUin);
  if (!group) return 0;
  // Covers a request that fails at once. A request that was accepted reports its outcome later
  // through the sink, so success here shows nothing yet.
  if (FAILED(group->QuitGroup(m_groupSink.GetInterface())))
    ShowExitGroupFailed(Util::Group::CBasicInfo::GetName(m_dwGroupUin, 0));
  return 0;
}

HRESULT CGroupSettingMenuAdvisor::OnExitGroupResult(DWORD result, DWORD groupUin, IKwData*) {
  // The number comes from the result, not from this object, and must still be valid because the
  // name and the code for the message are looked up from it.
  if (!Util::Group::CBasicInfo::IsValidate(groupUin)) return E_FAIL;
  const CKwStringW name = Util::Group::CBasicInfo::GetName(groupUin, 0);
  if (result != 0xFFFFFFFE) {
    ShowExitGroupFailed(name);
    return S_OK;
  }
  // The message shows the group code, not the internal number. It starts at 0 so that the text has
  // a defined value if GetIds writes nothing.
  DWORD code = 0;
  Util::Group::CBasicInfo::GetIds(groupUin, nullptr, &code);
  CFmtString fmt;
  fmt.PropertyDWord(u"GROUPUIN", code, u"%lu");
  fmt.PropertyStr(u"GROUPNAME", name.GetString());
  const CKwStringW text = fmt.DoFormat(LoadBundleString(u"MainPanel_Menu_E7"));
  kw::ComPtr<IVuElement> window = MainWindowOf(m_dwGroupUin);
  Util::Misc::MessageBoxW(window.get(), text.GetString(), LoadBundleString(u"CF_MESSAGE_TITLE"), kBoxInfo);
  return S_OK;
}

void CGroupSettingMenuAdvisor::ShowExitGroupFailed(const CKwStringW& groupName) {
  CFmtString fmt;
  fmt.PropertyStr(u"GROUPNAME", groupName.GetString());
  const CKwStringW text = fmt.DoFormat(LoadBundleString(u"CF_EXITGROUP_FAIL"));
  // The box needs the chat window of this advisor's group as its parent. When that window is gone
  // the failure is not shown.
  kw::ComPtr<IVuElement> window = MainWindowOf(m_dwGroupUin);
  if (!window) return;
  Util::Misc::MessageBoxW(window.get(), text.GetString(), LoadBundleString(u"CF_MESSAGE_TITLE"), kBoxWarning);
}

// ---- the three roles ------------------------------------------------------------------------

namespace {

// Detach passes ownership of the string to the caller, who must free it; BuildSettingMenu does so
// by receiving it in a CKwBSTR.
HRESULT CopyBundleText(LPCWSTR key, BSTR* text) {
  if (!text) return E_POINTER;
  *text = CKwBSTR(LoadBundleString(key)).Detach();
  return S_OK;
}

}  // namespace

HRESULT CGroupOwnerSettingMenuAdvisor::AddMemberManagerItem(IVuMenu* menu) { return AddMemberManagerRow(menu); }

HRESULT CGroupOwnerSettingMenuAdvisor::AddDevelopItems(IVuMenu* menu) {
  AddItem(menu,
          {u"IDM_TOPTOOLBAR_GROUPSETTING_SHIFTGROUP", u"CF_GROUPTOPTOOLBAR_SETTING_SHIFTGROUP", nullptr,
           u"GroupToolbarMenuItem_ShiftGroup"},
          &CGroupSettingMenuAdvisor::OnShiftGroup);
  // The transfer row is already in the menu at this point, so a grade type of 3 or more loses only
  // the development row. Types 0, 1 and 2 get both.
  if (GradeType() > 2) return S_FALSE;
  // A row that cannot be made becomes S_FALSE, which is a success code, so a missing development
  // row does not count as an error.
  return AddItem(menu,
                 {u"IDM_TOPTOOLBAR_GROUPSETTING_DEVELOPGROUP", u"CF_GROUPTOPTOOLBAR_SETTING_DEVELOPGROUP", nullptr,
                  u"GroupToolbarMenuItem_DevelopGroup"},
                 &CGroupSettingMenuAdvisor::OnDevelopGroup) == E_FAIL
             ? S_FALSE
             : S_OK;
}

// Takes the place of the exit row: an owner is offered no way to quit, and OnGroupEixt refuses one
// as well.
HRESULT CGroupOwnerSettingMenuAdvisor::AddLeaveItem(IVuMenu* menu) {
  AddItem(menu,
          {u"IDM_TOPTOOLBAR_GROUPSETTING_DISMISSGROUP", u"CF_GROUPTOPTOOLBAR_SETTING_DISMISSGROUP", nullptr,
           u"GroupToolbarMenuItem_DismissGroup"},
          &CGroupSettingMenuAdvisor::OnDismissGroup);
  return S_OK;
}

HRESULT CGroupOwnerSettingMenuAdvisor::GetViewInfoText(BSTR* text) {
  return CopyBundleText(u"CF_GROUPTOPTOOLBAR_SETTING_SUBVIEW_ADM", text);
}

DWORD CGroupOwnerSettingMenuAdvisor::GetVipPageWhere() {
  // The number depends on flag 4 of the own account, read when the page is opened and not when the
  // menu is built.
  return Util::Contact::IsFlagValid(Util::Contact::GetSelfUin(), 4) ? 516 : 522;
}

HRESULT CGroupSettingMenuAdvisor::AddHowToDevelopItem(IVuMenu* menu) {
  // Stricter than the owner's limit of 2: managers and members see this row only at grade type 0.
  // It shares the item name and handler of the owner's development row but has its own text and
  // report key.
  if (GradeType() != 0) return S_FALSE;
  return AddItem(menu,
                 {u"IDM_TOPTOOLBAR_GROUPSETTING_DEVELOPGROUP", u"CF_GROUPTOPTOOLBAR_SETTING_HOWTODEVELOP", nullptr,
                  u"GroupToolbarMenuItem_HowToDevelopGroup"},
                 &CGroupSettingMenuAdvisor::OnDevelopGroup) == E_FAIL
             ? S_FALSE
             : S_OK;
}

HRESULT CGroupSettingMenuAdvisor::AddExitItem(IVuMenu* menu) {
  return AddItem(menu,
                 {u"IDM_TOPTOOLBAR_GROUPSETTING_EXITGROUP", u"MainPanel_Menu_AC", nullptr,
                  u"GroupToolbarMenuItem_ExitGroup"},
                 &CGroupSettingMenuAdvisor::OnGroupEixt) == E_FAIL
             ? E_FAIL
             : S_OK;
}

// Shared by the owner and manager variants. The member variant overrides the hook with an empty
// one, so it never gets here.
HRESULT CGroupSettingMenuAdvisor::AddMemberManagerRow(IVuMenu* menu) {
  return AddItem(menu,
                 {u"IDM_TOPTOOLBAR_GROUPSETTING_MEMBERMANGER", u"MainPanel_Menu_AD", nullptr,
                  u"GroupToolbarMenuItem_MemberManger"},
                 &CGroupSettingMenuAdvisor::OnMemberManager) == E_FAIL
             ? E_FAIL
             : S_OK;
}

HRESULT CGroupAdminSettingMenuAdvisor::AddMemberManagerItem(IVuMenu* menu) { return AddMemberManagerRow(menu); }
HRESULT CGroupAdminSettingMenuAdvisor::AddDevelopItems(IVuMenu* menu) { return AddHowToDevelopItem(menu); }
HRESULT CGroupAdminSettingMenuAdvisor::AddLeaveItem(IVuMenu* menu) { return AddExitItem(menu); }
HRESULT CGroupAdminSettingMenuAdvisor::GetViewInfoText(BSTR* text) {
  return CopyBundleText(u"CF_GROUPTOPTOOLBAR_SETTING_SUBVIEW_ADM", text);
}

// The same rows as the manager variant for development and leaving; what a member lacks is the
// management row and the group head row.
HRESULT CGroupMemberSettingMenuAdvisor::AddDevelopItems(IVuMenu* menu) { return AddHowToDevelopItem(menu); }
HRESULT CGroupMemberSettingMenuAdvisor::AddLeaveItem(IVuMenu* menu) { return AddExitItem(menu); }
HRESULT CGroupMemberSettingMenuAdvisor::GetViewInfoText(BSTR* text) {
  return CopyBundleText(u"CF_GROUPTOPTOOLBAR_SETTING_SUBVIEW", text);
}

std::unique_ptr<CGroupSettingMenuAdvisor> MakeGroupSettingMenuAdvisor(DWORD groupUin) {
  kw::ComPtr<IKwGroupListService> service;
  if (!GetGroupListService(service.put()) || !service) return nullptr;
  kw::ComPtr<IKwGroup> group;
  // Only a failed call gives null. If the call succeeds without an object, both roles stay FALSE
  // and the member variant is made.
  if (FAILED(service->GetGroup(groupUin, group.put()))) return nullptr;
  BOOL manager = FALSE, owner = FALSE;
  if (group) group->GetMemberRole(Util::Contact::GetSelfUin(), &manager, &owner);
  std::unique_ptr<CGroupSettingMenuAdvisor> advisor;
  // Owner is tested first, so an account reported as both owner and manager gets the owner's menu.
  if (owner)
    advisor = std::make_unique<CGroupOwnerSettingMenuAdvisor>();
  else if (manager)
    advisor = std::make_unique<CGroupAdminSettingMenuAdvisor>();
  else
    advisor = std::make_unique<CGroupMemberSettingMenuAdvisor>();
  // Needed before the advisor is used: with the number at 0 several handlers return at once and
  // both submenus fail to build.
  advisor->SetGroupUin(groupUin);
  return advisor;
}
