// The member context menu of the IM libraries: a caller sets who the menu is about and what it may
// offer, then tracks it at a point; the menu shows its items and runs the one the user chooses.
// Properties keep their values between calls (a caller sets what it uses).
//
// Tracking journals the menu as a tree: "memmenu.track X Y {properties}", then one line per item
// ("memmenu   Remove reportId=\"...\""). The items: SendMsg, ViewInfo, AddFriend, Sheild (when
// shield is enabled), ModifyCardInfo and Remove (when enabled; group menus only), Impeach.
//
// An action runs when the user chooses an item (kw::trellis::ChooseMemberMenuItem). It checks the
// caller's rights at that moment, not the menu's: remove needs the own account to be the group's
// owner, or a manager removing a plain member; modify card needs the own account to be that
// member, the owner, or a manager editing a plain member; shield, send, view, add and impeach need
// only that the member is not the own account (send and view: any member). A group action also
// needs the member to be in the group still. Journal: "memmenu.action Remove group 5001 member
// 10002" or "memmenu.refused Remove group 5001 member 10002: <reason>".
#pragma once

#include <string>
#include <string_view>

#include "kw/com/ComPtr.h"
#include "kw/com/Types.h"
#include "kw/plinth/KwString.h"

class CGroupMemMenuHelper {
 public:
  CGroupMemMenuHelper();
  ~CGroupMemMenuHelper();
  CGroupMemMenuHelper(const CGroupMemMenuHelper&) = delete;
  CGroupMemMenuHelper& operator=(const CGroupMemMenuHelper&) = delete;

  void SetSourceFrameType(DWORD type);
  void SetUin(DWORD uin);
  void SetGid(DWORD groupUin);
  void SetDiscuss(BOOL discuss);
  void SetDiscussId(DWORD discussId);
  void SetRemoveEnable(BOOL enable);
  void SetModifyCardInfoEnable(BOOL enable);
  void SetSheildEnable(BOOL enable);
  // The window the menu belongs to (held), null for none.
  void SetFrame(IUnknown* frame);
  void SetSendMsgReportId(LPCWSTR id);
  void SetViewInfoReportId(LPCWSTR id);
  void SetAddFriendReportId(LPCWSTR id);
  void SetRemoveReportId(LPCWSTR id);
  void SetSheildReportId(LPCWSTR id);
  void SetModifyCardReportId(LPCWSTR id);
  void SetImpeachReportId(LPCWSTR id);

  // Shows the menu at pt (control: an anchor element, or null). S_OK.
  HRESULT TrackPopupMenu(IUnknown* control, POINT pt);

  struct State {
    DWORD sourceFrameType = 0;
    DWORD uin = 0;
    DWORD gid = 0;
    BOOL discuss = FALSE;
    DWORD discussId = 0;
    BOOL removeEnable = FALSE;
    BOOL modifyCardEnable = FALSE;
    BOOL sheildEnable = TRUE;
    kw::ComPtr<IUnknown> frame;
    CKwStringW sendMsgReportId, viewInfoReportId, addFriendReportId, removeReportId, sheildReportId,
        modifyCardReportId, impeachReportId;
  };
  const State& GetState() const { return m_state; }

 private:
  State m_state;
};

namespace kw::trellis {

// The user chooses item (its name, "Remove") of the member menu tracked last; the action's journal
// text (see above), or "memmenu.none" when no menu is open or it has no such item. Choosing closes
// the menu.
std::string ChooseMemberMenuItem(std::u16string_view item);

}  // namespace kw::trellis
