// The host's member card manager: the floating card of a group member, shown next to the member's
// row of a member list. What the stand-in journals: "cards.member ShowCard(UIN, A, B, anchor
// (l,t,r,b), item (l,t,r,b), EXTRA)", "cards.member HideCard(N)" and "cards.member
// UpdateCardRect(l,t,r,b)".
#pragma once

#include "kw/rbutil/FloatingCardMgr.h"

struct IGroupMemTipMgr : IFloatingCardMgr {
  KW_INTERFACE(IFloatingCardMgr, "{9FB4531C-8BE3-4A2C-B860-733914B84AF7}");
  virtual HRESULT ShowCard(DWORD memberUin, DWORD param, DWORD reserved, RECT anchor, RECT item,
                           IKwData* extra) = 0;  // slot 9
};

namespace kw {

// "(l,t,r,b)", as the card journals write rectangles.
std::string RectText(const RECT& rect);

// Maps the service id to the stand-in (done at load and after every reset).
void RegisterGroupMemTipMgr();

}  // namespace kw
