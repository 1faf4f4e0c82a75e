/*
 * Fills the message-setting menu from the group's stored settings and carries out the user's
 * choice. BuildMenu reads the receive type and the picture flag afresh on each call, so the check
 * marks show the state at opening time. A receive-type item has its number as its name, and
 * OnReceiveTypeItem turns that name back into a type, stores it and writes a tip in the chat
 * window. The picture item flips the stored flag, and the attend-content item opens its own
 * settings window.
 */
#include "ChatFrame/Group/Advisor/GroupMsgConfigMenuAdvisor.h"

#include <string>

#include "Frame/BundleString.h"
#include "Frame/PlatformServices.h"
#include "kw/basalt/MsgPrevent.h"
#include "kw/com/Bstr.h"
#include "kw/plinth/TextConvert.h"
#include "kw/rbutil/AttendContent.h"
#include "kw/rbutil/GroupMsgSetting.h"
#include "kw/rbutil/GroupObjects.h"

namespace {

constexpr DWORD kSessionTypeGroup = 1;
constexpr BYTE kClickForbidPic = 0x15;

// Null when the service is missing or gives no object for the number, so callers must test the
// result.
kw::ComPtr<IKwGroup> GroupObjectOf(DWORD groupUin) {
  kw::ComPtr<IKwGroupListService> service;
  kw::ComPtr<IKwGroup> group;
  if (GetGroupListService(service.put()) && service) service->GetGroup(groupUin, group.put());
  return group;
}

void WriteTip(DWORD groupUin, LPCWSTR text) {
  Util::ChatSession::WriteMsgTipInChatSession(groupUin, kSessionTypeGroup, 0, text ? text : u"", 0);
}

HRESULT AppendSeparator(IVuMenu* menu) {
  kw::ComPtr<IVuMenuItem> item;
  if (FAILED(menu->CreateItem(item.put())) || !item) return E_FAIL;
  item->SetText(CKwBSTR(u""));
  item->SetSeparator(TRUE);
  return menu->AppendItem(item.get());
}

}  // namespace

// Types 0 and 1 both count as receiving, and the tip depends on whether the old type was one of
// them. Going from 1 to 3 gives CF_GROUPSETTYPEFORBIDALLMSG_TIP, going from 2 to 3 gives the TIP2
// text. A change to 0 or 1 has no tip.
LPCWSTR ReceiveTypeTipKey(DWORD newType, DWORD oldType) {
  const bool wasReceiving = oldType <= 1;
  switch (newType) {
    case 2: return wasReceiving ? u"CF_GROUPSETTYPENOTIP_TIP" : u"CF_GROUPSETTYPENOTIP_TIP2";
    case 3: return wasReceiving ? u"CF_GROUPSETTYPEFORBIDALLMSG_TIP" : u"CF_GROUPSETTYPEFORBIDALLMSG_TIP2";
    case 4: return wasReceiving ? u"CF_GROUPSETTYPESHOWMSGCOUNT_TIP" : u"CF_GROUPSETTYPESHOWMSGCOUNT_TIP2";
    default: return u"";
  }
}

HRESULT CGroupMsgConfigMenuAdvisor::BuildMenu(IVuMenu* menu) {
  if (!menu) return S_OK;
  if (m_dwGroupUin == 0) return E_FAIL;
  // The failure makes AppendSubMenu leave the whole submenu out, so a group that cannot be
  // resolved gets no items.
  if (!GroupObjectOf(m_dwGroupUin)) return E_FAIL;
  const Util::Group::CMsgPrevent prevent(m_dwGroupUin);
  const DWORD receiveType = prevent.GetSelfConfigType();
  const BOOL forbidPic = prevent.IsForbidPic();

  struct Row {
    long number;
    LPCWSTR textKey;
  };
  // The array order is the display order, not the order of the types. ReceiveTypeOfItem keeps the
  // low byte of number + 97: 415 gives 512, so 0; 416 gives 513, so 1; 419 gives 516, so 4.
  static constexpr Row kReceiveRows[] = {{416, u"MainPanel_Menu_T"}, {415, u"MainPanel_Menu_S"},
                                         {417, u"MainPanel_Menu_V"}, {419, u"MainPanel_Menu_U"},
                                         {418, u"MainPanel_Menu_X"}};
  for (const Row& row : kReceiveRows) {
    const CKwStringW name = Util::Convert::IntToStr(row.number);
    auto item = CreateMenuItem(menu, {name.GetString(), row.textKey});
    if (!item) continue;
    item->SetCheck(ReceiveTypeOfItem(row.number) == receiveType);
    m_vuEvents.AddListener(item.get(), kMenuItemChosenEvent, &CGroupMsgConfigMenuAdvisor::OnReceiveTypeItem);
    menu->AppendItem(item.get());
  }
  AppendSeparator(menu);
  if (auto item = CreateMenuItem(menu, {nullptr, u"Menu_GroupPage_ForbidPic"})) {
    item->SetCheck(forbidPic);
    m_vuEvents.AddListener(item.get(), kMenuItemChosenEvent, &CGroupMsgConfigMenuAdvisor::OnForbidPic);
    menu->AppendItem(item.get());
  }
  AppendSeparator(menu);
  if (auto item = CreateMenuItem(menu, {nullptr, u"Menu_GroupPage_AttendContent"})) {
    item->SetCheck(FALSE);
    // The disabled item gets no listener, so OnAttendContent is bound only while the current
    // receive type allows it.
    if (Util::Group::CAttendContent::IsEnableAttendContentMenu(receiveType)) {
      item->SetEnabled(TRUE);
      m_vuEvents.AddListener(item.get(), kMenuItemChosenEvent, &CGroupMsgConfigMenuAdvisor::OnAttendContent);
    } else {
      item->SetEnabled(FALSE);
    }
    menu->AppendItem(item.get());
  }
  return S_OK;
}

DWORD CGroupMsgConfigMenuAdvisor::GetReceiveType() {
  if (!GroupObjectOf(m_dwGroupUin)) return 0;
  return Util::Group::CMsgPrevent(m_dwGroupUin).GetSelfConfigType();
}

void CGroupMsgConfigMenuAdvisor::SetReceiveType(long number) {
  const DWORD type = ReceiveTypeOfItem(number);
  auto group = GroupObjectOf(m_dwGroupUin);
  if (!group) return;
  // The setting itself decides where the new type goes: to the server or only to the group object.
  if (Util::Group::CMsgPrevent(m_dwGroupUin).IsSaveToServer())
    group->SaveMsgRecvTypeToServer(type, 0);
  else
    group->SetMsgRecvType(type);
}

HRESULT CGroupMsgConfigMenuAdvisor::OnReceiveTypeItem(IKwData* param) {
  if (!param) return 0;
  const std::u16string name = Util::Data::GetKwDataStr(param, u"name");
  // Only this menu's five items carry a receive type; any other name would set one outside 0 to 4.
  long number = 0;
  // Reads the decimal name by hand, "417" becoming 4, 41, 417. The test against 1000 stops long
  // digit strings before they can overflow, and an empty name leaves 0, which the range test below
  // rejects.
  for (char16_t c : name) {
    if (c < u'0' || c > u'9' || number > 1000) return 0;
    number = number * 10 + (c - u'0');
  }
  if (number < 415 || number > 419) return 0;
  const DWORD newType = ReceiveTypeOfItem(number);
  // The old type must be read before SetReceiveType, because both the no-change test and the
  // choice of tip need it.
  const DWORD oldType = GetReceiveType();
  if (newType == oldType) return 0;
  SetReceiveType(number);
  const LPCWSTR tipKey = ReceiveTypeTipKey(newType, oldType);
  if (!tipKey[0]) return 0;
  const LPCWSTR text = LoadBundleString(tipKey);
  if (text && text[0]) WriteTip(m_dwGroupUin, text);
  return 0;
}

HRESULT CGroupMsgConfigMenuAdvisor::OnForbidPic(IKwData*) {
  ReportGroupSettingMenuClick(m_dwGroupUin, kClickForbidPic);
  // Read once before the write: the new value is its opposite, and the tip is chosen from the old
  // one.
  const BOOL wasForbidden = Util::Group::IsGroupForbidPic(m_dwGroupUin);
  Util::Group::SetGroupForbidPic(m_dwGroupUin, !wasForbidden);
  WriteTip(m_dwGroupUin, LoadBundleString(wasForbidden ? u"CF_NOTGROUPFORBIDPIC_TIP" : u"CF_GROUPFORBIDPIC_TIP"));
  return 0;
}

HRESULT CGroupMsgConfigMenuAdvisor::OnAttendContent(IKwData*) {
  Util::Group::CAttendContent::ShowConfigFrame(m_dwGroupUin);
  return 0;
}
