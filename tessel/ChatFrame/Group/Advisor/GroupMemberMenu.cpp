/*
 * Shows the member context menu at the mouse pointer, in one form for groups and one for
 * discussions. Each form has its own long-lived menu object, which is filled with the ids, enabled
 * entries and report ids of the current call and then opened. All settings must be in place before
 * TrackPopupMenu.
 */
#include "ChatFrame/Group/Advisor/GroupMemberMenu.h"

#include "kw/plinth/Cursor.h"
#include "kw/rbutil/ChatSessionCalls.h"
#include "kw/trellis/GroupMemMenuHelper.h"

namespace {

constexpr DWORD kSessionTypeGroup = 1;

// One menu object per kind for the module's life; each keeps its last settings between calls.
CGroupMemMenuHelper& GroupMenu() {
  // Created on first use and then shared by all later calls, so whatever a call does not set keeps
  // its earlier value.
  static CGroupMemMenuHelper helper;
  return helper;
}
CGroupMemMenuHelper& DiscussMenu() {
  // A separate object keeps group settings, such as the enabled remove entry, out of the
  // discussion menu.
  static CGroupMemMenuHelper helper;
  return helper;
}

}  // namespace

BOOL ShowGroupMemberMenu(DWORD groupUin, DWORD memberUin) {
  POINT pt;
  // The pointer position is taken first, before the lookups that follow, and is in screen
  // coordinates.
  GetCursorPos(&pt);
  // The local pointer holds the group's main window until the menu call has returned.
  kw::ComPtr<IVuElement> frame = Util::ChatSession::GetChatSessionMainWnd(groupUin, kSessionTypeGroup);
  CGroupMemMenuHelper& menu = GroupMenu();
  menu.SetSourceFrameType(0);
  menu.SetUin(memberUin);
  menu.SetGid(groupUin);
  menu.SetRemoveEnable(1);
  menu.SetModifyCardInfoEnable(1);
  menu.SetFrame(frame.get());
  menu.SetSendMsgReportId(KwLoadReportId(u"GroupMemMenuItem_SendMsg").GetString());
  menu.SetViewInfoReportId(KwLoadReportId(u"GroupMemMenuItem_ViewInfo").GetString());
  menu.SetAddFriendReportId(KwLoadReportId(u"GroupMemMenuItem_AddFriend").GetString());
  menu.SetRemoveReportId(KwLoadReportId(u"GroupMemMenuItem_Remove").GetString());
  menu.SetSheildReportId(KwLoadReportId(u"GroupMemMenuItem_Sheild").GetString());
  menu.SetModifyCardReportId(KwLoadReportId(u"GroupMemMenuItem_ModifyCardInfo").GetString());
  menu.SetImpeachReportId(KwLoadReportId(u"GroupMemMenuItem_Impeach").GetString());
  menu.TrackPopupMenu(nullptr, pt);
  return TRUE;
}

BOOL ShowDiscussMemberMenu(DWORD discussId, DWORD memberUin) {
  POINT pt;
  GetCursorPos(&pt);
  CGroupMemMenuHelper& menu = DiscussMenu();
  menu.SetDiscuss(1);
  menu.SetUin(memberUin);
  // The group id is cleared because the discussion id set next identifies the target.
  menu.SetGid(0);
  menu.SetDiscussId(discussId);
  // Removing, card editing and the "Sheild" entry are switched off for discussions, which is why
  // no report ids are set for them below.
  menu.SetRemoveEnable(0);
  menu.SetModifyCardInfoEnable(0);
  menu.SetSheildEnable(0);
  menu.SetSendMsgReportId(KwLoadReportId(u"DiscussMemMenuItem_SendMsg").GetString());
  menu.SetViewInfoReportId(KwLoadReportId(u"DiscussMemMenuItem_ViewInfo").GetString());
  menu.SetAddFriendReportId(KwLoadReportId(u"DiscussMemMenuItem_AddFriend").GetString());
  menu.SetImpeachReportId(KwLoadReportId(u"DiscussMemMenuItem_Impeach").GetString());
  menu.TrackPopupMenu(nullptr, pt);
  // The result is TRUE whatever the user picks, so it does not tell whether an entry was chosen.
  return TRUE;
}
