// The custom group head chooser's service: one chooser window per group. A platform service
// (GetPlatformService with its IID).
#pragma once

#include "kw/com/Unknown.h"

struct ICustomGroupHeadWndMgr : IUnknown {
  KW_INTERFACE(IUnknown, "{C4FBC567-36E9-47B2-90B2-BE77A0B978A5}");
  // Shows the group's chooser, making it once per group: a new window gets show, an open one is
  // shown with 0. S_OK.
  virtual HRESULT ShowWnd(DWORD groupUin, DWORD show) = 0;  // slot 3
};
