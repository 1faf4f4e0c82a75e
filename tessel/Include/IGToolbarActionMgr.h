// The group tool bar's action service: runs the action of a clicked button or menu item record, and
// hands out the record that opened a side-bar extension tab. Service GUID = IID. Its extension
// point is IGToolbarActionEvt (Include/IGToolbarActionEvt.h).
#pragma once

#include "Include/IGToolbarActionEvt.h"
#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

struct IGToolbarActionMgr : IUnknown {
  KW_INTERFACE(IUnknown, "{0BBEC0BB-4B20-410E-A1E3-122F4CC19F5E}");
  virtual HRESULT DoAction(DWORD dwGroupUin, IKwData* pButton) = 0;  // slot 3
  virtual HRESULT GetExtData(GUID extId, IUnknown** ppData) = 0;     // slot 4
};
