// Changes of the user's value-added signatures (the sign properties of web requests).
#pragma once

#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

struct IKwSignatureEvent : IUnknown {
  KW_INTERFACE(IUnknown, "{E9D4366A-E0EE-4E40-A49B-FE841F6C55EB}");
  virtual HRESULT OnSignatureChange(DWORD uin, DWORD type, IKwData* data, DWORD flags) = 0;  // slot 3
};
