// The module's own event point of group home-page refreshes. The group space message service and
// the home-page service fire it; the side bar listens.
#pragma once

#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

struct IGroupMiniportalEvt : IUnknown {
  KW_INTERFACE(IUnknown, "{B0DD1CB7-DD1C-45DC-9BE5-EC19A1228E45}");
  // type 1 with a MiniportalRefreshData record ("dwFreshType" 1: space message, 2: home-page push).
  virtual HRESULT OnRefreshWebEvt(DWORD groupUin, DWORD type, IKwData* data) = 0;  // slot 3
};
