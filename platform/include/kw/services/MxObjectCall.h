// A named object call from the client's web content to an extension.
#pragma once

#include "kw/com/Unknown.h"
#include "kw/com/Variant.h"

struct IKwMxObjectCall : IUnknown {
  KW_INTERFACE(IUnknown, "{328491C6-5BFC-4B9F-92C1-7EBD616A3581}");
  virtual HRESULT Call(LPCWSTR objectName, DWORD callId, VARIANT arg, VARIANT* result) = 0;  // slot 3
};
