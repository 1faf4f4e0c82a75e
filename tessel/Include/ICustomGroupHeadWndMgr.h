// The custom group head chooser's service: one chooser window per group, and the head change the
// window asks for. A platform service (GetPlatformService with its IID).
#pragma once

#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

struct IVuFrame;

struct ICustomGroupHeadWndMgr : IUnknown {
  KW_INTERFACE(IUnknown, "{C4FBC567-36E9-47B2-90B2-BE77A0B978A5}");
  // Shows the group's chooser, making it once per group: a new window is shown owned by parent
  // (may be null), an open one is restored and brought to the front. S_OK always.
  virtual HRESULT ShowWnd(DWORD dwGroupUin, IVuFrame* parent) = 0;  // slot 3
  // The group's chooser has closed: the service forgets it. S_OK always.
  virtual HRESULT OnWndClosed(DWORD dwGroupUin) = 0;  // slot 4
  // Sends the head the user chose (a head record) to the server; the chooser waits for the
  // result. The request's result, or E_FAIL when the head change service is missing.
  virtual HRESULT ChangeHead(DWORD dwGroupUin, IKwData* head) = 0;  // slot 5
};
