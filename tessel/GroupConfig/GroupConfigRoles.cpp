// The settings window's member roles: making and cancelling managers, and the member buttons.
#include <algorithm>
#include <vector>

#include "Frame/BundleString.h"
#include "Frame/GroupHelpers.h"
#include "Frame/PathKeys.h"
#include "Frame/PlatformCore.h"
#include "GroupConfig/GroupConfigFrame.h"
#include "kw/basalt/Contact.h"
#include "kw/basalt/Group.h"
#include "kw/basalt/GroupSettings.h"
#include "kw/plinth/FmtString.h"
#include "kw/rbutil/GroupObjects.h"
#include "kw/rbutil/Misc.h"
#include "kw/rbutil/SignFmt.h"
#include "kw/vu/VuNoticeKinds.h"

namespace {

using kw::ComPtr;

// Lets the group owner make or cancel a manager and keeps the member buttons in step with the
// selected rows. SetOrCancelManager checks the roles and the manager limit and sends the request
// with m_managerSink; OnManagerReply then changes the member's row and sorts the list again, or
// shows why it failed. No row changes its picture when the request goes out, only on a success
// reply. UpdateMemberButtons works out the buttons from the selection, the additions not yet saved
// and the roles on both sides.
constexpr DWORD kResultSuccess = static_cast<DWORD>(-2);
constexpr DWORD kResultRefused = static_cast<DWORD>(-4);
constexpr DWORD kResultTimeout = static_cast<DWORD>(-5);
constexpr UINT kStyleWarning = 0x30;
constexpr DWORD kEventMsgBoxLink = 0x65;

template <class I>
void Enable(I* element, BOOL enabled) {
  if (element) element->SetEnabled(enabled);
}

}  // namespace

// Pending additions wait in m_pendingAdditions until SaveMemberChanges has sent them, so the group
// object cannot yet be asked for their role.
bool CGroupConfigFrame::IsPendingAddition(DWORD uin) const {
  return std::find(m_pendingAdditions.begin(), m_pendingAdditions.end(), uin) != m_pendingAdditions.end();
}

// Works as a toggle on exactly one selected row. The direction comes from the role read from the
// group here, not from the button's label, so a label that is out of date cannot turn the request
// round.
void CGroupConfigFrame::SetOrCancelManager() {
  long selected = 0;
  if (!m_memList || FAILED(m_memList->GetSelectedCount(&selected)) || selected != 1) return;
  ComPtr<IKwGroup> group = GetGroup();
  if (!group) return;
  BOOL selfManager = FALSE, selfOwner = FALSE;
  group->GetMemberRole(Util::Contact::GetSelfUin(), &selfManager, &selfOwner);
  if (!selfOwner) {
    RefreshMemberButtons();
    return;
  }
  std::vector<DWORD> uins;
  GetSelectedMemberUins(uins);
  if (uins.empty()) return;
  const DWORD uin = uins.front();
  BOOL isManager = FALSE, isOwner = FALSE;
  group->GetMemberRole(uin, &isManager, &isOwner);
  if (isOwner) return;
  // The limit applies only when adding. With a maximum of 5, a group of 4 managers passes (4 + 1 >
  // 5 is false), while one of 5 gets the box (5 + 1 > 5). Cancelling skips the test.
  if (!isManager && GetAdminCount(m_groupUin) + 1 > GetAdminMaxNum(m_groupUin)) {
    ShowManagerLimitBox();
    return;
  }
  // A request that cannot go out gets no reply to tell it: say so as a failed reply would.
  const HRESULT hr = m_managerSink ? group->SetManager(uin, isManager ? 0 : 1, m_managerSink.GetInterface()) : S_OK;
  RefreshMemberButtons();
  if (FAILED(hr))
    MessageBox(LoadBundleString(isManager ? u"IDS_GROUP_CONFIG_CANEL_MANAGER_FAILED" : u"IDS_GROUP_CONFIG_SET_MANAGER_FAILED"),
               LoadBundleString(u"IDS_GROUP_CONFIG_TIP_TITLE"), kStyleWarning);
}

void CGroupConfigFrame::ShowManagerLimitBox() {
  ComPtr<IUnknown> object;
  ComPtr<IMsgBoxEx> box;
  if (!CreateMessageBoxExObject(object.put()) || !object ||
      FAILED(object->QueryInterface(IMsgBoxEx::iid, box.put_void())) || !box)
    return;
  box->Create(nullptr, 0);
  box->SetStyleName(CKwBSTR(u"MsgBoxEx"));
  box->SetTitle(CKwBSTR(LoadBundleString(u"CF_MESSAGE_TITLE")));
  box->SetText(CKwBSTR(LoadBundleString(u"IDS_GROUP_CONFIG_SET_MANAGER_TOOMANY")));
  box->SetIcon(kStyleWarning);
  box->SetButtons(2);
  CFmtString fmt;
  Util::URL::GetSignFmt(fmt);
  // The link markup is put in through properties, so the bundle text need only name link_begin and
  // link_end around the words to click.
  fmt.PropertyStr(u"link_begin", u"<link config=\"RSLinkTextHandNode\">");
  fmt.PropertyStr(u"link_end", u"</link>");
  box->SetLinkText(CKwBSTR(fmt.DoFormat(LoadBundleString(u"IDS_GROUP_CONFIG_SET_MANAGER_DEVELOPGROUP"))));
  // The listener is added before Show so that a click on the link can reach this window. A box
  // without an event source is still shown.
  ComPtr<IVuEventSource> source;
  if (SUCCEEDED(box->QueryInterface(IVuEventSource::iid, source.put_void())) && source)
    source->AddEventListener(kEventMsgBoxLink, this);
  box->Show(m_frame.get(), 0, 0);
}

HRESULT CGroupConfigFrame::OnManagerReply(DWORD result, DWORD, IKwData* data) {
  // Holds a reference until the method returns: CloseIfPending may close the window, and m_memList
  // is still used after it.
  ComPtr<IGroupConfigFrame> self(this);
  DWORD uin = 0;
  BYTE setType = 0;
  // Data lacking either field is rejected whatever the result says. Null data is let through; set
  // is then false, so the cancel texts are chosen.
  if (data && (FAILED(data->GetDWord(u"dwMemUin", &uin)) || FAILED(data->GetByte(u"cSetType", &setType))))
    return E_FAIL;
  const bool set = data && setType == 1;
  const char16_t* failed = set ? u"IDS_GROUP_CONFIG_SET_MANAGER_FAILED" : u"IDS_GROUP_CONFIG_CANEL_MANAGER_FAILED";
  const char16_t* timeout = set ? u"IDS_GROUP_CONFIG_SET_MANAGER_TIMEOUT" : u"IDS_GROUP_CONFIG_CANEL_MANAGER_TIMEOUT";
  if (result == kResultSuccess) {
    CloseIfPending();
    if (set)
      SetMemberRoleIcon(uin, Util::Group::GetManagerHeadFile(m_groupUin), 5);
    else
      SetMemberRoleIcon(uin, CKwStringW(), 0);
    // Sorted only after the row has its new picture and nMgrFlag, so that a comparison reading
    // them sees the new role.
    if (m_memList) m_memList->Sort(static_cast<IKwIUnknownSort*>(this), 0, 2);
    return S_OK;
  }
  if (result == kResultTimeout) {
    MessageBox(LoadBundleString(timeout), LoadBundleString(u"IDS_GROUP_CONFIG_TIP_TITLE"), kStyleWarning);
  } else if (result == kResultRefused) {
    CKwBSTR prompt;
    if (data) data->GetStr(u"strFailPrompt", prompt.put());
    const CKwStringW text = LoadBundleString(u"IDS_GROUP_CONFIG_SET_MANAGER_FAILED_New") + CKwStringW(prompt.View());
    MessageBox(text.GetString(), LoadBundleString(u"IDS_GROUP_CONFIG_TIP_TIP"), kStyleWarning);
  } else {
    MessageBox(LoadBundleString(failed), LoadBundleString(u"IDS_GROUP_CONFIG_TIP_TITLE"), kStyleWarning);
  }
  CloseIfPending();
  return E_FAIL;
}

// Finds the row by its dwUin and stops at the first match. Rows whose record cannot be read are
// passed over, and a member who is not in the list changes nothing.
void CGroupConfigFrame::SetMemberRoleIcon(DWORD uin, const CKwStringW& iconFile, int flag) {
  long count = 0;
  if (!m_memList || FAILED(m_memList->GetRowCount(&count))) return;
  for (long row = 0; row < count; ++row) {
    ComPtr<IKwData> record;
    DWORD rowUin = 0;
    if (FAILED(m_memList->GetRowData(row, 0, record.put())) || !record) continue;
    if (FAILED(record->GetDWord(u"dwUin", &rowUin)) || rowUin != uin) continue;
    SetCellImage(row, 0, iconFile, false);
    record->SetInt(u"nMgrFlag", flag);
    return;
  }
}

// Clearing the selection first makes UpdateMemberButtons take its empty path, which disables both
// buttons.
void CGroupConfigFrame::RefreshMemberButtons() {
  long selected = 0;
  if (m_memList && SUCCEEDED(m_memList->GetSelectedCount(&selected)) && selected > 0) m_memList->ClearSelection();
  UpdateMemberButtons();
}

// Later Enable calls overrule earlier ones, so the order of the tests decides the outcome. Without
// a group, or for a viewer with no role in it, the buttons keep their present state.
void CGroupConfigFrame::UpdateMemberButtons() {
  std::vector<DWORD> uins;
  GetSelectedMemberUins(uins);
  if (uins.empty()) {
    Enable(m_btnDelMem.get(), FALSE);
    Enable(m_btnSetMgr.get(), FALSE);
    return;
  }
  ComPtr<IKwGroup> group = GetGroup();
  if (!group) return;
  const DWORD selfUin = Util::Contact::GetSelfUin();
  BOOL selfManager = FALSE, selfOwner = FALSE;
  group->GetMemberRole(selfUin, &selfManager, &selfOwner);
  const BOOL selfShareHolder = Util::Group::IsUinShareHolder(m_groupUin, selfUin);
  if (!selfManager && !selfOwner && !selfShareHolder) return;

  if (uins.size() == 1) {
    const DWORD target = uins.front();
    Enable(m_btnDelMem.get(), TRUE);
    Enable(m_btnSetMgr.get(), TRUE);
    if (IsPendingAddition(target)) {
      // A share holder who is not the owner may not take out a pending member; an owner or a plain
      // manager may.
      Enable(m_btnDelMem.get(), selfShareHolder && !selfOwner ? FALSE : TRUE);
      Enable(m_btnSetMgr.get(), FALSE);
      return;
    }
    BOOL isManager = FALSE, isOwner = FALSE;
    group->GetMemberRole(target, &isManager, &isOwner);
    if (target == selfUin || isOwner) {
      Enable(m_btnDelMem.get(), FALSE);
      Enable(m_btnSetMgr.get(), FALSE);
      return;
    }
    // Managers can be removed only by the owner, ordinary members by a manager or the owner. A
    // viewer who is only a share holder gets FALSE either way.
    if (isManager)
      Enable(m_btnDelMem.get(), selfOwner);
    else
      Enable(m_btnDelMem.get(), selfManager || selfOwner ? TRUE : FALSE);
    if (m_btnSetMgr) {
      // Follows the same role test as SetOrCancelManager, so the label names what a click would
      // do. It is set even when the button is disabled below.
      const char16_t* text = isManager ? u"Group_DelMgr" : u"Group_SetMgr";
      const CKwStringW label = LoadBundleString(text);
      m_btnSetMgr->SetText(CKwBSTR(label));
      m_btnSetMgr->SetTip(CKwBSTR(label));
      m_btnSetMgr->SetIcon(
          CKwBSTR(PathKeyPlatformRes() + (isManager ? u"GroupConfig\\DelMgr.png" : u"GroupConfig\\AddMgr.png")));
    }
    Enable(m_btnSetMgr.get(),
           selfOwner && target != selfUin && !Util::Group::IsUinShareHolder(m_groupUin, target) ? TRUE : FALSE);
    return;
  }

  // SetOrCancelManager acts on a single row only, so the button stays off for several.
  Enable(m_btnSetMgr.get(), FALSE);
  for (DWORD uin : uins) {
    if (!IsPendingAddition(uin)) continue;
    Enable(m_btnDelMem.get(), TRUE);
    Enable(m_btnSetMgr.get(), FALSE);
  }
  // The viewer's own row in the selection blocks removal even for the owner, so this test must
  // come first. After it the owner may remove the rest, while a manager may not if a manager or
  // owner is among them: two ordinary members enable the button, one ordinary member and one
  // manager disable it.
  if (std::find(uins.begin(), uins.end(), selfUin) != uins.end()) {
    Enable(m_btnDelMem.get(), FALSE);
  } else if (selfOwner) {
    Enable(m_btnDelMem.get(), TRUE);
  } else if (selfManager) {
    bool anyManager = false;
    for (DWORD uin : uins) {
      BOOL isManager = FALSE, isOwner = FALSE;
      group->GetMemberRole(uin, &isManager, &isOwner);
      if (isManager || isOwner) anyManager = true;
    }
    Enable(m_btnDelMem.get(), anyManager || selfShareHolder ? FALSE : TRUE);
  }
}
