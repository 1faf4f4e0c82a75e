// The group tips manager: the provider of the group card that the host's floating-card service
// shows beside a group. It forwards the generic card operations to the host's service and shows a
// group's card on request. A platform component (IPlatformComponent) and the module's class
// CGroupTipsMgr.
#pragma once

#include "kw/rbutil/FloatingCardMgr.h"

struct IGroupTipsMgr : IFloatingCardMgr {
  KW_INTERFACE(IFloatingCardMgr, "{06D55D7A-FB51-47D7-AB28-A6E01AD8EBAF}");
  // Binds the card to the group and asks the host to show it (param, first and second are passed
  // on; reserved is not read). The card object is held until the next call. Always S_OK.
  virtual HRESULT ShowCard(DWORD dwGroupUin, DWORD param, DWORD reserved, RECT first, RECT second,
                           IUnknown* pCard) = 0;  // slot 9
};

inline constexpr CLSID CLSID_GroupTipsMgr = "{0A4E7078-DAF7-45A2-A816-7559F021BB89}"_guid;
