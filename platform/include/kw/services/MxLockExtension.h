// The client lock point: event 0 when the client locks, 1 when it unlocks.
#pragma once

#include "kw/com/Unknown.h"

struct IMxLockExtension : IUnknown {
  KW_INTERFACE(IUnknown, "{B29C8448-9381-43FB-9F13-56325CC8156F}");
  virtual HRESULT OnEvent(DWORD eventId, DWORD arg) = 0;  // slot 3
};
