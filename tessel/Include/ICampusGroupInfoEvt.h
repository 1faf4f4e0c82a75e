// The campus group info manager's event point.
#pragma once

#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

struct ICampusGroupInfoEvt : IDispatch {
  KW_INTERFACE(IDispatch, "{EF78F99A-BDC6-4477-AD16-C2443FE33033}");
  // info: {"strDynIEPath": the cached page}.
  virtual HRESULT OnCampusGroupDynInfoIEUpdate(DWORD groupId, IKwData* info) = 0;  // slot 7
};
