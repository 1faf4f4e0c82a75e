// The host's floating-card service: it places, shows and hides the small cards shown beside a
// contact or group, and asks a card provider (FloatingCardProvider.h) for a card's content. The
// module's card managers offer the same interface and forward each of its operations unchanged.
#pragma once

#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"
#include "kw/rbutil/FloatingCardProvider.h"

struct IFloatingCardMgr : IUnknown {
  KW_INTERFACE(IUnknown, "{A54D0AD7-3D44-40AC-A5B2-963971937502}");
  virtual HRESULT UpdateCardRect(RECT rect) = 0;  // slot 3
  virtual HRESULT HideCard(BOOL hide) = 0;        // slot 4
  // Slots 5 to 8 are the host's own; the module only forwards them, so they go by their slot.
  virtual HRESULT CardOperation5(DWORD first, DWORD second) = 0;  // slot 5
  virtual HRESULT CardOperation6(DWORD first, DWORD second) = 0;  // slot 6
  virtual HRESULT CardOperation7(DWORD first, DWORD second) = 0;  // slot 7
  virtual HRESULT CardOperation8() = 0;                           // slot 8
};

// Asked of the floating-card service to show a card with a provider of its content.
struct IFloatingCardMgrEx : IUnknown {
  KW_INTERFACE(IUnknown, "{3FF1772C-1AB3-4D95-BD37-70CE728D34B2}");
  virtual HRESULT ShowCard(DWORD param, RECT first, RECT second, IRbFloatingCardProvider* provider) = 0;  // slot 3
};
