// Contact status events. Type 1 with the own uin: the own account's online status changed.
#pragma once

#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

struct IKwContactIMStatusEvt : IUnknown {
  KW_INTERFACE(IUnknown, "{65FDDA98-1AF6-4A28-BBA4-D6C668F0514E}");
  virtual HRESULT OnContactIMStatusEvt(DWORD type, DWORD uin, IKwData* data) = 0;  // slot 3
  virtual HRESULT OnContactIMStatusListEvt(DWORD type, IKwArray* uins) = 0;        // slot 4
};
