// The window interface of a top-level window element (a chat window's "ChatFrame"): whether it stays
// on top of other windows. Setting it is journaled as "vu.window topmost \"ChatFrame\" 1".
#pragma once

#include "kw/vu/VuElement.h"

struct IVuWindow : IUnknown {
  KW_INTERFACE(IUnknown, "{070D8469-C7A1-489A-ADCD-B234CE528731}");
  virtual HRESULT GetTopMost(BOOL* topMost) = 0;  // stand-in slot 3
  virtual HRESULT SetTopMost(BOOL topMost) = 0;   // stand-in slot 4
};
