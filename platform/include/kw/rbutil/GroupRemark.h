// The host's group remark service: the own remark (display name) of a group, changed on the server.
// SetRemark queues the request "SetRemark GROUP {cstrRealname: ...}" in the group request queue
// (kw/rbutil/GroupRequests.h); its answer arrives on the key sink with the group uin as key.
#pragma once

#include "kw/com/Unknown.h"
#include "kw/plinth/Callback.h"
#include "kw/plinth/KwData.h"

struct IKwGroupRemarkService : IUnknown {
  KW_INTERFACE(IUnknown, "{F81FCE98-6539-4070-B1EE-7B6BE2ADD1BB}");
  virtual HRESULT SetRemark(DWORD groupUin, IKwData* record, IKwCallbackKey* sink) = 0;
};
